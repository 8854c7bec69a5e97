// The public-account and group lists and a group's members as the signed-in client shows them:
// the real handlers over a real store and a real TCP connection to a stand-in message server
// that records the requests and sends the replies the tests need.
#include "app/AppTestSupport.h"
#include "connection/StandInServer.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/contacts/QEVGroupDetailViewController.h"
#include "screens/contacts/QEVGroupsListViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;
using falen::test::StandInServer;

namespace {

// The ids also follow the order in which the groups list shows the groups: row 0 is kParents, row
// 1 is kEmpty and row 2 is kFootball. The tests below address groups by these row numbers.
constexpr qint64 kMe = 3001;
constexpr qint64 kParents = 7001;
constexpr qint64 kFootball = 7003;
constexpr qint64 kEmpty = 7002;

// Contact 3010 gets relation 93010. Rename replies carry the relation id and not the contact id,
// so the stored book and the packets both have to go through this function.
qint64 relationOf(qint64 userId)
{
    return userId + 90000;
}

struct Person {
    qint64 id;
    qint8 type;
    const char* name;
    const char* pinyin;
};

// The sort keys are picked to reach each kind of section: a digit and an accented letter for "*",
// a literal "#", and plain letters for A and Z. The public account belongs to no group and is the
// single row the accounts list is expected to show. The names are UTF-8 bytes and must be read
// with QString::fromUtf8().
const Person kBook[] = {
    {3010, ContactType::Parent, "赵雪妈妈", "zhaoxuemama"},
    {3011, ContactType::Parent, "安安爸爸", "ananbaba"},
    {3012, ContactType::Parent, "九号家长", "9haojiazhang"},
    {3013, ContactType::Parent, "Éric", "éric"},
    {3014, ContactType::Parent, "井号", "#jinghao"},
    {3015, ContactType::Parent, "阿波", "abo"},
    {5001, ContactType::PublicAccount, "校园公众号", "xiaoyuangongzhonghao"},
};

//! Sections as "key:name,name".
QStringList shape(const QList<QEVContactSection>& sections)
{
    QStringList out;
    for (const QEVContactSection& section : sections) {
        QStringList names;
        for (const QEVContactBasePtr& item : section.items)
            names << item->displayName();
        // Two members under "*" come out as "*:九号家长,Éric". A section without items would still
        // appear, as "key:", so a stray empty section fails the comparison.
        out << section.sectionName + QLatin1Char(':') + names.join(QLatin1Char(','));
    }
    return out;
}

// Pending events run first, so the grab shows the finished layout. The result of save() is
// returned, so a picture that can't be written fails the caller's expectation.
bool screenshot(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    return window->grab().toImage().save(falen::test::screenshotDirectory() + QLatin1Char('/')
                                         + name);
}

class GroupsScreensTest : public AppTest {
protected:
    // m_server is a member and already has its port when this runs. The address has to be in the
    // configuration before openBook() launches the client, which is what connects to it.
    void SetUp() override
    {
        AppTest::SetUp();
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.port()));
    }

    //! The signed-in parent, connected, on the address book the conversation list opened.
    void openBook()
    {
        storeSignedInParent(kMe);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        // The user's own database is selected before the inserts, so that they land where the
        // client looks after signing in as kMe.
        EXPECT_TRUE(store.setUserDBWithUserId(kMe));
        for (const Person& p : kBook) {
            QEVContactUser c;
            c.contactID = p.id;
            c.contactRelaID = relationOf(p.id);
            c.contactType = p.type;
            c.contactName = QString::fromUtf8(p.name);
            c.pinyinName = QString::fromUtf8(p.pinyin);
            // Only the public account is stored as preset; the parents are ordinary contacts, and
            // all of them are already friends.
            c.isPreset = p.type == ContactType::PublicAccount;
            c.contactFriendState = FriendState::Friend;
            EXPECT_TRUE(store.insertContactWithContact(c));
        }
        EXPECT_TRUE(store.insertGroupWithGroupId(kParents, QStringLiteral("家委会")));
        EXPECT_TRUE(store.insertGroupMemberWithGroupId(
            kParents, QList<qint64>{3010, 3011, 3012, 3013, 3014, 3015}));
        EXPECT_TRUE(store.insertGroupWithGroupId(kEmpty, QStringLiteral("空群")));
        EXPECT_TRUE(store.insertGroupWithGroupId(kFootball, QStringLiteral("足球队")));
        EXPECT_TRUE(store.insertGroupMemberWithGroupId(kFootball, QList<qint64>{3011}));
        // Seeding ends here. `store` refers to the handler from before the reset, so further rows
        // have to be added above this line and `store` left alone below it.
        QEVSQLiteHandler::resetForTesting();
        launch();
        // The connection comes up asynchronously. Waiting for it here keeps the tests from swiping
        // or sending before the client can talk to the server.
        EXPECT_TRUE(QTest::qWaitFor([]() { return QEVMessageHandler::handler()->isConnected(); }));
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        m_nav = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0));
        // The shell's first controller holds the conversation list, and the right-hand button of
        // its bar opens the address book. The same click is used later to open the book a second
        // time.
        QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
        flushDeletes();
        m_book = qobject_cast<QEVContactsViewController*>(m_nav->topViewController());
        ASSERT_NE(m_book, nullptr);
        QCoreApplication::processEvents();
    }

    //! Taps the row and returns the screen it pushed.
    template <typename Screen> Screen* tap(QEVTableView* table, const QEVIndexPath& indexPath)
    {
        QEVTableViewCell* cell = table->cellForRowAtIndexPath(indexPath);
        // ASSERT_NE returns without a value and so can't be used in a function that returns a
        // pointer. The helpers record the failure with EXPECT or ADD_FAILURE and return null, and
        // the caller asserts on that.
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return nullptr;
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(100, 27));
        flushDeletes();
        QCoreApplication::processEvents();
        // The cast yields null when the screen on top is of another type, so a non-null result
        // also proves that the tap led to the expected kind of screen.
        return qobject_cast<Screen*>(m_nav->topViewController());
    }
    //! The address book's entry row of that title ("公众号", "群消息") opens its list.
    QEVGroupsListViewController* openList(const QString& entry)
    {
        // Entries are found by title, so the tests don't depend on where the book places them. The
        // reference into the book's sections is not used again after the tap, because the loop
        // returns at once.
        const QList<QEVContactSection>& sections = m_book->sections();
        for (int s = 0; s < sections.size(); ++s) {
            for (int r = 0; r < sections.at(s).items.size(); ++r) {
                if (sections.at(s).items.at(r)->displayName() == entry)
                    return tap<QEVGroupsListViewController>(m_book->table(), {s, r});
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
        return nullptr;
    }
    QEVGroupDetailViewController* openMembers(QEVGroupsListViewController* list, int row)
    {
        // Both lists keep their rows in section 0, so the row number alone names the group.
        return tap<QEVGroupDetailViewController>(list->table(), {0, row});
    }

    // A row without a cell adds an empty string, so the size of the result still equals the row
    // count. The cast is unchecked: use this on the groups and accounts lists, not on a member
    // table, whose rows are read as another cell type.
    static QStringList rowTexts(QEVTableView* table)
    {
        QStringList texts;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto* cell = static_cast<QEVContactTitleCell*>(table->cellForRowAtIndexPath({0, row}));
            texts << (cell ? cell->nameLabel()->text() : QString());
        }
        return texts;
    }
    // Drags 150 points to the left and asks the table whether the row stayed open. An opened row
    // is closed again without animation, so the next check starts from a resting table.
    static bool swipes(QEVTableView* table, int row)
    {
        falen::test::drag(table->cellForRowAtIndexPath({0, row}), QPoint(300, 27), QPoint(150, 27));
        const bool open = table->indexPathForSwipedRow().isValid();
        if (open)
            table->setEditing(false, false);
        return open;
    }
    // Swipes the row open and presses its delete button, leaving any alert up for the caller.
    // value(0) gives null when no alert appeared, which is what the offline case expects. In the
    // alert, button 0 cancels and button 1 confirms.
    static QEVAlertView* swipeDelete(QEVTableView* table, int row)
    {
        QEVTableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        falen::test::drag(cell, QPoint(300, 27), QPoint(150, 27));
        EXPECT_TRUE(table->indexPathForSwipedRow().isValid());
        QTest::mouseClick(cell->deleteButton(), Qt::LeftButton);
        return QEVAlertView::visibleAlerts().value(0);
    }

    //! The server's answer to a request about `subjectId` that the client made on another
    //! screen, once the client has handled it.
    void serverSends(const QEVMessagePacket& packet, qint64 subjectId)
    {
        const QByteArray& head = packet.data();
        // The command is the first two bytes, high byte first: 0x12 and 0x42 give 0x1242. The
        // casts to quint8 matter because a plain char may be signed, and a byte of 0x80 or more
        // would then spread its sign over the high bits.
        const qint16 command = qint16((quint8(head.at(0)) << 8) | quint8(head.at(1)));
        // The client has to be expecting this reply before it is sent, since the test itself made
        // no matching request. The subject is the group id for a deletion and the relation id for
        // a rename.
        QEVMessageHandler::handler()->awaitReplyForTesting(command, subjectId);
        QList<qint16> handled;
        // The connection lives as long as this object. It is declared after `handled` and so
        // destroyed before it, which means the lambda can't write to the list once the function
        // has ended.
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 c) { handled << c; });
        m_server.send(packet);
        // Waits for this very command, because other packets may be processed in between. The
        // calls that follow let the screens catch up before the caller looks at them.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return handled.contains(command); }));
        QCoreApplication::processEvents();
        flushDeletes();
    }
    // The client asks for a deletion with 0x1241 and the server confirms with 0x1242, whose body
    // here is just the group id.
    void serverDeletesGroup(qint64 groupId)
    {
        QEVMessagePacket confirmed = StandInServer::reply(0x1242);
        confirmed.appendLong(groupId);
        serverSends(confirmed, groupId);
    }
    // Gives one id per recorded request, so a request sent twice would show as a repeated id. The
    // loop takes each packet by value and reads from that copy.
    QList<qint64> deletedGroups() const
    {
        QList<qint64> ids;
        for (QEVMessagePacket request : m_server.requests(0x1241))
            ids << request.readLong();
        return ids;
    }

    // Google Test builds a new fixture for each test, so each one has its own server and its
    // request counts start at zero.
    StandInServer m_server;
    QEVNavigationViewController* m_nav = nullptr;
    // Set by openBook() and valid only while that address book is on the stack. A test that leaves
    // the book and opens it again has to assign the new screen here before calling openList().
    QEVContactsViewController* m_book = nullptr;
};

} // namespace

TEST(GroupMemberSections, FileUnderLettersWithTheCatchAllFirst)
{
    // Keys that are not "A" to "Z" or "#" file under "*", which sorts after "#" and before "A";
    // within a key members sort by plain comparison of their sort keys.
    QList<QEVContactUserPtr> users;
    for (const char* pinyin : {"zhao", "9hao", "ben", "", "éric", "#jing", "Abo", "abo", "_x"}) {
        auto user = std::make_shared<QEVContactUser>();
        user->pinyinName = QString::fromUtf8(pinyin);
        // The displayed name equals the key so that shape() reveals the order; "-" stands in for
        // the empty key. Under "*" the character codes decide: the empty key, then "9" (0x39), "_"
        // (0x5F) and "é" (0xE9). Likewise "Abo" precedes "abo", and the keys run "#" (0x23), "*"
        // (0x2A), "A" (0x41).
        user->contactName = user->pinyinName.isEmpty() ? QStringLiteral("-") : user->pinyinName;
        users << user;
    }
    EXPECT_EQ(shape(QEVGroupDetailViewController::buildSections(users)),
              (QStringList{"#:#jing", "*:-,9hao,_x,éric", "A:Abo,abo", "B:ben", "Z:zhao"}));
    // No members means no sections at all, not an empty catch-all.
    EXPECT_TRUE(QEVGroupDetailViewController::buildSections({}).isEmpty());
}

TEST_F(GroupsScreensTest, ListsShowTheirRowsAndOnlyCustomGroupsSwipe)
{
    openBook();
    QEVGroupsListViewController* groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->title(), QStringLiteral("群消息"));
    // Each row carries the member count in brackets, and a group without members is still listed,
    // with 0.
    EXPECT_EQ(rowTexts(groups->table()),
              (QStringList{"家委会(6人)", "空群(0人)", "足球队(1人)"}));
    EXPECT_TRUE(swipes(groups->table(), 0));

    // Going back with a row swiped open closes it first.
    falen::test::drag(groups->table()->cellForRowAtIndexPath({0, 1}), QPoint(300, 27),
                      QPoint(150, 27));
    ASSERT_TRUE(groups->table()->indexPathForSwipedRow().isValid());
    // Going back may destroy the list and its table. The guarded pointer turns null in that case,
    // so the next check holds whether the table is gone or still there with its row closed.
    QPointer<QEVTableView> table = groups->table();
    groups->goBack();
    EXPECT_TRUE(!table || !table->indexPathForSwipedRow().isValid());
    flushDeletes();
    ASSERT_EQ(m_nav->topViewController(), m_book);

    QEVGroupsListViewController* accounts = openList(QStringLiteral("公众号"));
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(accounts->title(), QStringLiteral("公众号"));
    EXPECT_EQ(rowTexts(accounts->table()), QStringList{"校园公众号"});
    // The same drag that opens a group row must leave a public account shut, so accounts can't be
    // deleted from here.
    EXPECT_FALSE(swipes(accounts->table(), 0));
    auto* profile = tap<QEVContactDetailViewController>(accounts->table(), {0, 0});
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user()->contactID, 5001);
}

TEST_F(GroupsScreensTest, AGroupGoesOnlyWhenTheServerConfirmsItsDeletion)
{
    openBook();
    QEVGroupsListViewController* groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);
    QEVTableView* table = groups->table();

    QEVAlertView* alert = swipeDelete(table, 2);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("您确定要删除此消息吗？"));
    EXPECT_EQ(alert->buttonTitles(), (QStringList{"取消", "确定"}));
    alert->buttonAt(0)->click();
    flushDeletes();
    // A wrongly sent request would need a moment to reach the server, so the zero count is only
    // worth checking after a short wait.
    QTest::qWait(50);
    EXPECT_EQ(m_server.count(0x1241), 0);

    alert = swipeDelete(table, 2);
    ASSERT_NE(alert, nullptr);
    alert->buttonAt(1)->click();
    flushDeletes();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return m_server.count(0x1241) == 1; }));
    EXPECT_EQ(deletedGroups(), QList<qint64>{kFootball});
    EXPECT_EQ(rowTexts(table).size(), 3); // until the server confirms

    // The confirmed deletion leaves the other groups in the model's order.
    serverDeletesGroup(kFootball);
    // Only the server's confirmation removed the row: the same list still had three rows after the
    // request had been received.
    EXPECT_EQ(rowTexts(table), (QStringList{"家委会(6人)", "空群(0人)"}));

    // Without the connection the delete only tells so.
    QEVNetworkMonitor::setReachableForTesting(false);
    // Offline, the row still swipes open and its button can be pressed, but no alert follows. The
    // request count below stays at 1, left from the confirmed deletion above.
    EXPECT_EQ(swipeDelete(table, 0), nullptr);
    const QEVProgressHUD* note = QEVProgressHUD::lastIn(window());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("没有连接网络"));
    EXPECT_EQ(m_server.count(0x1241), 1);
}

TEST_F(GroupsScreensTest, TheConfirmationDeletesTheGroupItWasOpenedFor)
{
    openBook();
    QEVGroupsListViewController* groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);
    QEVTableView* table = groups->table();

    // The list is replaced under the alert: row 1 now holds another group.
    QEVAlertView* alert = swipeDelete(table, 1);
    ASSERT_NE(alert, nullptr);
    // With 7001 gone, kEmpty moves from row 1 to row 0 and kFootball takes row 1. Had the alert
    // remembered the row, confirming would ask for 7003; the expected 7002 shows that it keeps the
    // group itself.
    serverDeletesGroup(kParents);
    ASSERT_EQ(rowTexts(table), (QStringList{"空群(0人)", "足球队(1人)"}));
    alert->buttonAt(1)->click();
    flushDeletes();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return m_server.count(0x1241) == 1; }));
    EXPECT_EQ(deletedGroups(), QList<qint64>{kEmpty});

    // A group gone while its alert was up is not asked for.
    alert = swipeDelete(table, 1);
    ASSERT_NE(alert, nullptr);
    serverDeletesGroup(kFootball);
    alert->buttonAt(1)->click();
    flushDeletes();
    // Time for a wrong second request to arrive. The list of ids must still hold just the deletion
    // of kEmpty.
    QTest::qWait(50);
    EXPECT_EQ(deletedGroups(), QList<qint64>{kEmpty});
}

TEST_F(GroupsScreensTest, MembersFileUnderKeysAndFollowRemarkNames)
{
    openBook();
    QEVGroupsListViewController* groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);
    QEVGroupDetailViewController* members = openMembers(groups, 0);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->title(), QStringLiteral("家委会"));
    // "9haojiazhang" and "éric" share "*", digit first. Under A, "abo" comes before "ananbaba"
    // because "b" sorts before "n". The order in which the members were stored plays no part.
    EXPECT_EQ(shape(members->sections()),
              (QStringList{"#:井号", "*:九号家长,Éric", "A:阿波,安安爸爸", "Z:赵雪妈妈"}));
    QEVTableView* table = members->table();
    EXPECT_EQ(table->sectionIndexTitles(), (QStringList{"#", "*", "A", "Z"}));
    auto* header = qobject_cast<QEVContactHeaderView*>(table->headerViewForSection(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("*"));
    EXPECT_EQ(header->height(), 23);
    EXPECT_EQ(members->messageButton()->text(), QStringLiteral("发送消息"));
    EXPECT_EQ(members->messageButton()->window(), members->window());
    EXPECT_TRUE(members->messageButton()->isVisible());
    EXPECT_TRUE(screenshot(window(), QStringLiteral("group-members.png")));

    // A remark name set elsewhere shows at once.
    QEVMessagePacket renamed = StandInServer::reply(0x1246);
    renamed.appendUTF8String(QString());
    renamed.appendLong(relationOf(3010));
    renamed.appendUTF8String(QStringLiteral("小雪妈妈"));
    serverSends(renamed, relationOf(3010));
    // The member keeps its place under Z. The remark changes the name shown, while the filing
    // still follows the stored sort key.
    EXPECT_EQ(shape(members->sections()).last(), QStringLiteral("Z:小雪妈妈"));
    const QEVIndexPath last{int(members->sections().size()) - 1, 0};
    // Scrolled into view first, so that the row has a cell to read and to click.
    table->scrollToRowAtIndexPath(last, QEVTableViewScrollPosition::Middle, false);
    auto* row = static_cast<QEVContactTitleSignCell*>(table->cellForRowAtIndexPath(last));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("小雪妈妈"));

    auto* profile = tap<QEVContactDetailViewController>(table, last);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user()->contactID, 3010);
}

TEST_F(GroupsScreensTest, MembersOfAGroupThatWentAwayLeaveTheScreen)
{
    openBook();
    QEVGroupsListViewController* groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);
    // Guarded, because this screen is expected to leave the stack and be deleted while the test
    // still holds it. The groups list beneath it survives and is compared as a plain pointer.
    QPointer<QEVGroupDetailViewController> members = openMembers(groups, 2);
    ASSERT_NE(members, nullptr);
    serverDeletesGroup(kFootball);
    // The next member change refetches the group and finds none.
    QEVMessagePacket renamed = StandInServer::reply(0x1246);
    renamed.appendUTF8String(QString());
    renamed.appendLong(relationOf(3011));
    renamed.appendUTF8String(QStringLiteral("安安的爸爸"));
    // The renamed contact, 3011, is the football group's only member.
    serverSends(renamed, relationOf(3011));
    flushDeletes();
    EXPECT_EQ(m_nav->topViewController(), groups);
    EXPECT_EQ(rowTexts(groups->table()), (QStringList{"家委会(6人)", "空群(0人)"}));
}

TEST_F(GroupsScreensTest, SendMessageOpensTheGroupsOneConversation)
{
    openBook();
    QEVGroupsListViewController* groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);

    // No members: only the alert.
    QEVGroupDetailViewController* empty = openMembers(groups, 1);
    ASSERT_NE(empty, nullptr);
    QTest::mouseClick(empty->messageButton(), Qt::LeftButton);
    QEVAlertView* alert = QEVAlertView::visibleAlerts().value(0);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("请选择联系人"));
    alert->buttonAt(0)->click();
    flushDeletes();
    // Dismissing the alert leaves the member screen on top, so no conversation was opened for the
    // empty group.
    EXPECT_EQ(m_nav->topViewController(), empty);
    empty->goBack();
    flushDeletes();

    // A new conversation titled with the group, opened over the conversation list.
    QEVGroupDetailViewController* members = openMembers(groups, 0);
    ASSERT_NE(members, nullptr);
    QTest::mouseClick(members->messageButton(), Qt::LeftButton);
    flushDeletes();
    QList<QEVViewController*> stack = m_nav->viewControllers();
    // Just the conversation list and the chat remain: the address book, the groups list and the
    // member screen were taken off the stack. `groups`, `members` and m_book are therefore stale
    // from here on and are fetched again below.
    ASSERT_EQ(stack.size(), 2);
    EXPECT_NE(qobject_cast<QEVMessageViewController*>(stack.at(0)), nullptr);
    EXPECT_NE(qobject_cast<QEVChatViewController*>(stack.at(1)), nullptr);
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const QEVTopicPtr opened = messages->topic();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->mReceiverId, kParents);
    EXPECT_EQ(opened->mReceiverType, TopicReceiverType::CustomGroup);
    EXPECT_EQ(opened->mTopicTilte, QStringLiteral("家委会"));
    // A topic that is not in the store yet has the id -1. Saving it returns the positive id that
    // the second visit is checked against.
    EXPECT_EQ(opened->mTopicId, -1);

    // Once stored, the same conversation opens again.
    const qint64 stored = messages->saveTopic(opened);
    ASSERT_GT(stored, 0);
    stack.at(1)->goBack();
    flushDeletes();
    QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
    flushDeletes();
    m_book = qobject_cast<QEVContactsViewController*>(m_nav->topViewController());
    ASSERT_NE(m_book, nullptr);
    groups = openList(QStringLiteral("群消息"));
    ASSERT_NE(groups, nullptr);
    members = openMembers(groups, 0);
    ASSERT_NE(members, nullptr);
    QTest::mouseClick(members->messageButton(), Qt::LeftButton);
    flushDeletes();
    ASSERT_NE(messages->topic(), nullptr);
    // The second tap starts from newly opened screens, so the conversation has to be found in the
    // store by its group. A fresh one would have the id -1 here.
    EXPECT_EQ(messages->topic()->mTopicId, stored);
}
