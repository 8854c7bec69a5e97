// The address book and the friend requests as the signed-in client shows them: the real
// handlers over a real store, a real TCP connection to a stand-in message server that records
// the requests and pushes what the tests need.
#include "app/AppTestSupport.h"
#include "connection/StandInServer.h"

#include "entity/QEVContactTeacher.h"
#include "entity/QEVContactUser.h"
#include "model/QEVReplyWait.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVApplyHistoryCell.h"
#include "screens/contacts/QEVApplyHistoryViewController.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVContactTitleRedNotifyCell.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/contacts/QEVGroupsListViewController.h"
#include "screens/contacts/QEVMessagePopViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVSignView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;
using falen::test::StandInServer;

namespace {

//! Types the text key by key, letters beyond ASCII as the text of an unnamed key.
void typeText(QWidget* field, const QString& text)
{
    // QTest::keyClicks() narrows characters to Latin-1, which would lose Chinese text. Sending
    // each character as the event's text gets it into the field unchanged.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool screenshot(QWidget* window, const QString& name)
{
    // Pending layout and paint events run first, so the picture shows the state just tested. The
    // result is false when the file cannot be written.
    QCoreApplication::processEvents();
    return window->grab().toImage().save(falen::test::screenshotDirectory() + QLatin1Char('/')
                                         + name);
}

constexpr qint64 kMe = 3001;

// The relation id differs from the contact id, 3010 giving 93010, so a request that carries the
// wrong one of the two is noticed.
qint64 relationOf(qint64 userId)
{
    return userId + 90000;
}

//! One stored person of the address book.
struct Person {
    qint64 id;
    qint8 type;
    const char* name;
    const char* alias;
    const char* pinyin;
    bool preset;
    // Left out for the plain friends; the two friend requests at the end of the book set it.
    qint32 state = FriendState::Friend;
};

// In store order, which is the model's order.
const Person kBook[] = {
    {2001, ContactType::Teacher, "王芳", "", "wangfang", true},
    {2003, ContactType::Teacher, "李强", "", "liqiang", false},
    {3002, ContactType::Parent, "张华爸爸", "", "zhanghuababa", true},
    {3010, ContactType::Parent, "赵雪妈妈", "小雪妈妈", "xiaoxuemama", false},
    {3011, ContactType::Parent, "赵磊爸爸", "", "ZHAOLEIBABA", false},
    {3012, ContactType::Parent, "九号家长", "", "9haojiazhang", false},
    {3013, ContactType::Parent, "Éric", "", "éric", false},
    {3014, ContactType::Parent, "无名", "", "", false},
    {5001, ContactType::PublicAccount, "校园公众号", "", "xiaoyuangongzhonghao", true},
    {3020, ContactType::Parent, "新朋友", "新朋友", "xinpengyou", false, FriendState::Requested},
    {3021, ContactType::Parent, "老朋友", "老朋友", "laopengyou", false, FriendState::Added},
};

//! A parent record of an address-book download or push.
void appendParent(QEVMessagePacket& p, qint64 id, const QString& name, const QString& pinyin,
                  qint8 state = 1, const QString& verify = QString())
{
    // The record has no field marks, so the order and width of these appends are the format.
    // Leaving one out would shift all that follow.
    p.appendByte(ContactType::Parent);
    p.appendByte(0);
    // The relation id goes before the contact id. Deletions and dropped contacts are named by the
    // relation, so the two must not be swapped.
    p.appendLong(relationOf(id));
    p.appendLong(id);
    p.appendUTF8String(QString());
    p.appendUTF8String(name);
    p.appendByte(1);
    p.appendUTF8String(QString());
    p.appendInt(0);
    p.appendUTF8String(QString());
    p.appendUTF8String(name);
    p.appendUTF8String(pinyin);
    p.appendByte(state);
    p.appendByte(0);
    p.appendUTF8String(verify);
    p.appendUTF8String(QString());
    p.appendUTF8String(QString());
    p.appendByte(0);
    p.appendByte(0);
}

//! An address-book packet (download 0x1212 or push 0x1224) of parents and dropped relations.
QEVMessagePacket bookPacket(qint16 command, const std::function<int(QEVMessagePacket&)>& parents,
                            const QList<qint64>& dropped = {})
{
    // The count stands before the records in the packet but is known only after they are written.
    // The callback therefore fills a separate body and returns how many records it added; an empty
    // callback means none.
    QEVMessagePacket body;
    const int count = parents ? parents(body) : 0;
    QEVMessagePacket p = StandInServer::reply(command);
    p.appendInt(0);
    p.appendInt(count);
    p.appendData(body.data());
    p.appendInt(0);
    // The count is written as 32 bits and each relation id as a long, so the size is cast to the
    // width the packet uses.
    p.appendInt(qint32(dropped.size()));
    for (const qint64 id : dropped)
        p.appendLong(id);
    return p;
}

//! Sections as "title/index:rows", rows by sort key ("-" when empty) or by entry name.
QStringList shape(const QList<QEVContactSection>& sections)
{
    // Turns sections into short strings, so that a whole book compares in one line and a failure
    // prints readably. A contact "li" under the letter L gives "L/~:li".
    QStringList out;
    for (const QEVContactSection& section : sections) {
        QStringList rows;
        for (const QEVContactBasePtr& item : section.items) {
            // Teachers derive from QEVContactUser and pass this cast as well. What fails it is an
            // entry such as 群消息, which has no sort key to show.
            if (std::dynamic_pointer_cast<QEVContactUser>(item))
                rows << (item->pinyinName.isEmpty() ? QStringLiteral("-") : item->pinyinName);
            else
                rows << item->displayName();
        }
        // "~" means the section has no index value, while nothing after the slash means an empty
        // one; the two behave differently in the index. The three-argument arg() replaces in one
        // pass, so a "%1" inside a name would stay as it is.
        out << QStringLiteral("%1/%2:%3")
                   .arg(section.sectionName, section.sectionIndex.value_or(QStringLiteral("~")),
                        rows.join(QLatin1Char(',')));
    }
    return out;
}

// openBook() fills the store, launches the client and taps its way to the address book. The
// helpers then play the server, find rows and swipe them. The screen pointers are set by
// openBook() and do not own their screens.
class AddressBookTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.port()));
    }

    //! The signed-in parent with the stored address book, connected, on the address book that
    //! the conversation list's "通讯录" button opened.
    QEVContactsViewController* openBook()
    {
        storeSignedInParent(kMe);
        // The stored version equals the running one, so the launch sees no change of version.
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        // The user's database has to be chosen before the inserts, which go into it.
        EXPECT_TRUE(store.setUserDBWithUserId(kMe));
        for (const Person& p : kBook) {
            QEVContactUser c;
            c.contactID = p.id;
            c.contactRelaID = relationOf(p.id);
            c.contactType = p.type;
            c.contactName = QString::fromUtf8(p.name);
            c.alias = QString::fromUtf8(p.alias);
            c.pinyinName = QString::fromUtf8(p.pinyin);
            c.isPreset = p.preset;
            c.contactFriendState = p.state;
            // Only 2001 has a signature and the mark, so one row can show both and another can
            // prove that the mark stays away.
            c.signature = p.id == 2001 ? QStringLiteral("读书使人充实") : QString();
            c.vnet = p.id == 2001;
            c.verifyText = p.state == FriendState::Requested ? QStringLiteral("我是新朋友") : QString();
            EXPECT_TRUE(store.insertContactWithContact(c));
        }
        // One custom group is enough for the 群消息 entry to appear in the book.
        EXPECT_TRUE(store.insertGroupWithGroupId(7001, QStringLiteral("家委会")));
        EXPECT_TRUE(store.insertGroupMemberWithGroupId(7001, QList<qint64>{3010}));
        // The store is reset after filling, so the launched client starts from what was written.
        // `store` is not used past this line.
        QEVSQLiteHandler::resetForTesting();
        launch();
        // The connection is made asynchronously; a test that let the server send or count requests
        // before this would race with it.
        EXPECT_TRUE(QTest::qWaitFor([]() { return QEVMessageHandler::handler()->isConnected(); }));
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        // value(0) gives null for an empty list, where at(0) would assert. The conversation list
        // is the first screen of the first tab's stack.
        m_nav = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0));
        m_list = qobject_cast<QEVMessageViewController*>(m_nav->viewControllers().value(0));
        QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
        flushDeletes();
        m_book = qobject_cast<QEVContactsViewController*>(m_nav->topViewController());
        EXPECT_NE(m_book, nullptr);
        QCoreApplication::processEvents();
        return m_book;
    }

    //! The server's packet, once the client has handled a packet of that command.
    void serverSends(const QEVMessagePacket& packet)
    {
        // The command is the first two bytes, high byte first: 0x12 and 0x40 give 0x1240. The
        // casts to quint8 keep a byte above 0x7f from being sign-extended into the result.
        const QByteArray& head = packet.data();
        const qint16 command = qint16((quint8(head.at(0)) << 8) | quint8(head.at(1)));
        QList<qint16> handled;
        // The connection ends with this object. It is declared after `handled`, so it goes first
        // and the lambda cannot run on a list that no longer exists.
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 c) { handled << c; });
        // Sent only once the signal is connected, so that the packet cannot be handled unnoticed.
        m_server.send(packet);
        // Packets of other commands may be handled in between, so the wait looks for this command
        // instead of taking the first signal.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return handled.contains(command); }));
        QCoreApplication::processEvents();
        flushDeletes();
    }
    //! Waits for `count` requests of a command to have reached the server.
    bool serverGot(qint16 command, int count = 1)
    {
        // At least `count` is enough here. Tests that mean an exact number check the server's
        // count on their own.
        return QTest::qWaitFor([&]() { return m_server.count(command) >= count; });
    }

    //! The row's cell, scrolled into view when it is not.
    QEVTableViewCell* row(int section, int row)
    {
        // A row out of sight may have no cell, so the table scrolls and is asked a second time. A
        // row that does not exist still ends in null, which callers must expect.
        QEVTableView* table = m_book->table();
        if (!table->cellForRowAtIndexPath({section, row}))
            table->scrollToRowAtIndexPath({section, row}, QEVTableViewScrollPosition::Middle, false);
        return table->cellForRowAtIndexPath({section, row});
    }
    //! The section of a letter or title.
    int sectionNamed(const QString& name) const
    {
        // The untitled sections share the empty name, so this is of use only for letters and
        // titles. -1 means there is no such section, which the tests use to see that one has gone.
        for (int i = 0; i < m_book->sections().size(); ++i) {
            if (m_book->sections().at(i).sectionName == name)
                return i;
        }
        return -1;
    }
    bool swipes(QEVTableView* table, QEVTableViewCell* cell)
    {
        // A row without a cell counts as one that does not swipe.
        if (!cell)
            return false;
        // The drag goes 150 points to the left at y = 27, the middle of a 55-point row.
        falen::test::drag(cell, QPoint(300, 27), QPoint(150, 27));
        const bool open = table->indexPathForSwipedRow().isValid();
        // An opened row is closed again, so the next check starts from a table at rest.
        if (open)
            table->setEditing(false, false);
        return open;
    }
    //! Swipes the row open and taps its delete button; the confirmation, if any.
    QEVAlertView* swipeDelete(QEVTableViewCell* cell)
    {
        // The delete button is reached through the same drag as in swipes(), but the row stays
        // open for the tap. The result is null when the tap brought up no alert.
        falen::test::drag(cell, QPoint(300, 27), QPoint(150, 27));
        EXPECT_TRUE(m_book->table()->indexPathForSwipedRow().isValid());
        QTest::mouseClick(cell->deleteButton(), Qt::LeftButton);
        return QEVAlertView::visibleAlerts().value(0);
    }
    QList<qint64> deletedRelations() const
    {
        QList<qint64> ids;
        // Each request is taken by value because it is read from; the relation id is the first
        // value in it.
        for (QEVMessagePacket request : m_server.requests(0x1239))
            ids << request.readLong();
        return ids;
    }
    QStringList events() const { return m_platform->analytics->events; }

    StandInServer m_server;
    QEVNavigationViewController* m_nav = nullptr;
    QEVMessageViewController* m_list = nullptr;
    QEVContactsViewController* m_book = nullptr;
};

} // namespace

// Only buildSections() and the index titles are tested here, on contacts made in memory, so no
// store, server or screen is needed.
TEST(AddressBookSections, BuildFromTheModelLists)
{
    // A teacher is told by its class and not by a field, so the helper picks the class. Only the
    // sort key and the preset flag are set besides.
    const auto contact = [](const QString& pinyin, bool teacher = false, bool preset = false) {
        QEVContactUserPtr c = teacher ? std::make_shared<QEVContactTeacher>()
                                      : std::make_shared<QEVContactUser>();
        c->pinyinName = pinyin;
        c->isPreset = preset;
        return c;
    };
    // The input's flags stand for requests, public accounts and groups, in that order. Teachers go
    // under 师 whether preset or not, preset parents under 班, and other parents under their letter.
    const struct {
        const char* what;
        QEVContactsViewController::BookInput input;
        // Requests have an untitled section of their own, while accounts and groups share one. The
        // 师 and 班 sections are there even with no one in them.
        QStringList sections;
        // Untitled sections have an empty index and are left out. Letter sections have no index
        // value of their own, yet appear here under their name.
        QStringList index;
    } cases[] = {
        {"an empty address book",
         {},
         {"任课老师/师:", "同班家长/班:"},
         {"师", "班"}},
        {"requests and groups",
         {true, false, true, {contact("li")}},
         {"/:新联系人", "/:群消息", "任课老师/师:", "同班家长/班:", "L/~:li"},
         {"师", "班", "L"}},
        {"public accounts only",
         {false, true, false, {}},
         {"/:公众号", "任课老师/师:", "同班家长/班:"},
         {"师", "班"}},
        {"both entries, teachers preset or not, preset parents in model order",
         {false, true, true,
          {contact("wang", true, true), contact("zhang", false, true), contact("li", true),
           contact("an", false, true)}},
         {"/:公众号,群消息", "任课老师/师:wang,li", "同班家长/班:zhang,an"},
         {"师", "班"}},
        {"digits, signs, other letters and an empty key under #, before A; lower case files "
         "under the upper-case letter; equal keys keep the model order",
         {false, false, false,
          {contact("zhao"), contact("9jiu"), contact("Ai"), contact("#hao"), contact("ai"),
           contact(""), contact("éric"), contact("zhao"), contact("张")}},
         {"任课老师/师:", "同班家长/班:", "#/~:-,#hao,9jiu,éric,张", "A/~:Ai,ai",
          "Z/~:zhao,zhao"},
         {"师", "班", "#", "A", "Z"}},
    };
    // In the last case the rows under # come in the order of their character codes: the empty key,
    // #, 9, é, 张.
    for (const auto& c : cases) {
        const QList<QEVContactSection> sections = QEVContactsViewController::buildSections(c.input);
        EXPECT_EQ(shape(sections), c.sections) << c.what;
        EXPECT_EQ(QEVContactSections::indexTitles(sections), c.index) << c.what;
    }
    // Equal sort keys keep the order they came in.
    const QEVContactsViewController::BookInput twins{false, false, false,
                                                     {contact("zhao"), contact("zhao")}};
    const QList<QEVContactSection> sections = QEVContactsViewController::buildSections(twins);
    // Both twins read "zhao" in shape(), so the pointers are compared to tell which came first.
    EXPECT_EQ(sections.last().items.at(0), twins.contacts.at(0));
}

// Checks the screen against kBook from top to bottom: the sections, the index, the cells, and then
// the screens the rows lead to.
TEST_F(AddressBookTest, SectionsRowsAndIndexFollowTheAddressBook)
{
    openBook();
    EXPECT_EQ(m_book->title(), QStringLiteral("通讯录"));
    // 3020 and 3021 are friend requests, so they appear only through the 新联系人 entry and not under
    // X or L. The upper-case key of 3011 files under Z like a lower-case one.
    EXPECT_EQ(shape(m_book->sections()),
              (QStringList{"/:新联系人", "/:公众号,群消息", "任课老师/师:wangfang,liqiang",
                           "同班家长/班:zhanghuababa", "#/~:-,9haojiazhang,éric",
                           "X/~:xiaoxuemama", "Z/~:ZHAOLEIBABA"}));
    QEVTableView* table = m_book->table();
    EXPECT_EQ(table->sectionIndexTitles(), (QStringList{"师", "班", "#", "X", "Z"}));
    // The index skips the two untitled sections.
    EXPECT_EQ(m_book->getIgnoreIndex(), 2);
    // The place in the index plus the two skipped sections gives the table's section: 0 + 2 for 师,
    // 2 + 2 for #. Without the offset a touch on the index would land two sections too high.
    EXPECT_EQ(m_book->sectionForSectionIndexTitle(table, QStringLiteral("师"), 0), 2);
    EXPECT_EQ(m_book->sectionForSectionIndexTitle(table, QStringLiteral("#"), 2), 4);
    // An untitled section takes no header height, so its entries stand without a strip above them.
    EXPECT_EQ(m_book->heightForHeaderInSection(table, 0), 0);
    EXPECT_EQ(m_book->heightForHeaderInSection(table, 2), 23);
    EXPECT_EQ(m_book->heightForRowAtIndexPath(table, {2, 0}), 55);
    EXPECT_TRUE(events().contains(QStringLiteral("event_contact")));
    EXPECT_TRUE(screenshot(window(), QStringLiteral("contacts-sections.png")));

    auto* requests = qobject_cast<QEVContactTitleRedNotifyCell*>(row(0, 0));
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests->nameLabel()->text(), QStringLiteral("新联系人"));
    // The badge counts both stored requests, the open one and the one already added.
    EXPECT_EQ(requests->badgeView()->text(), QStringLiteral("2"));
    auto* accounts = qobject_cast<QEVContactTitleCell*>(row(1, 0));
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(accounts->nameLabel()->text(), QStringLiteral("公众号"));
    auto* teacher = qobject_cast<QEVContactTitleSignCell*>(row(2, 0));
    ASSERT_NE(teacher, nullptr);
    EXPECT_EQ(teacher->nameLabel()->text(), QStringLiteral("王芳"));
    EXPECT_EQ(teacher->signView()->text(), QStringLiteral("读书使人充实"));
    EXPECT_TRUE(teacher->vNetImageView()->isVisibleTo(teacher));
    auto* remarked = qobject_cast<QEVContactTitleSignCell*>(row(sectionNamed("X"), 0));
    ASSERT_NE(remarked, nullptr);
    // The remark name is shown in place of 赵雪妈妈. The row stands under X because its sort key
    // follows the remark as well.
    EXPECT_EQ(remarked->nameLabel()->text(), QStringLiteral("小雪妈妈"));
    EXPECT_FALSE(remarked->vNetImageView()->isVisibleTo(remarked));

    // The entries lead to their screens with the model's lists, the contact to its profile.
    QTest::mouseClick(row(1, 1), Qt::LeftButton, {}, QPoint(200, 27));
    auto* groups = qobject_cast<QEVGroupsListViewController*>(m_nav->topViewController());
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->title(), QStringLiteral("群消息"));
    // The list holds the one group that openBook() stored.
    EXPECT_EQ(groups->groupList().size(), 1);
    // Popped without animation, so the address book is on top again for the next click.
    m_nav->popViewController(false);
    QTest::mouseClick(row(2, 1), Qt::LeftButton, {}, QPoint(200, 27));
    auto* profile = qobject_cast<QEVContactDetailViewController*>(m_nav->topViewController());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user()->contactID, 2003);
    // Opening the profile also makes the contact the handler's current one, and both must be the
    // same object.
    EXPECT_EQ(QEVContactDataHandler::handler()->currentContact(), profile->user());
    EXPECT_TRUE(m_nav->wantsBottomBarHidden());
}

TEST_F(AddressBookTest, OnlyOwnContactsSwipeAndTheRowGoesWhenTheServerConfirms)
{
    openBook();
    QEVTableView* table = m_book->table();
    // Kept as a number, to check later that the section has not moved while the deletion is
    // unconfirmed.
    const int x = sectionNamed("X");
    // Entries, a preset teacher and a preset parent stay put; a teacher not preset swipes.
    EXPECT_FALSE(swipes(table, row(0, 0)));
    EXPECT_FALSE(swipes(table, row(1, 0)));
    EXPECT_FALSE(swipes(table, row(2, 0)));
    EXPECT_FALSE(swipes(table, row(3, 0)));
    EXPECT_TRUE(swipes(table, row(2, 1)));

    QEVAlertView* alert = swipeDelete(row(x, 0));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("您确定要删除此联系人吗？"));
    EXPECT_EQ(alert->buttonTitles(), (QStringList{"取消", "确定"}));
    alert->buttonAt(0)->click();
    flushDeletes();
    // That nothing was sent cannot be waited for, so a wrong request gets 50 ms to arrive before
    // the count is read.
    QTest::qWait(50);
    EXPECT_EQ(m_server.count(0x1239), 0);

    alert = swipeDelete(row(x, 0));
    ASSERT_NE(alert, nullptr);
    alert->buttonAt(1)->click();
    flushDeletes();
    ASSERT_TRUE(serverGot(0x1239));
    // The request names the relation, 93010, not the contact id 3010.
    EXPECT_EQ(deletedRelations(), QList<qint64>{relationOf(3010)});
    EXPECT_FALSE(table->indexPathForSwipedRow().isValid());
    EXPECT_EQ(sectionNamed("X"), x); // still there until the server confirms

    // The confirmation names the relation too. 3010 was the only contact under X, so the whole
    // section goes with its row.
    QEVMessagePacket confirmed = StandInServer::reply(0x1240);
    confirmed.appendLong(relationOf(3010));
    serverSends(confirmed);
    EXPECT_EQ(sectionNamed("X"), -1);

    // Without the connection the swipe's delete only tells so.
    QEVNetworkMonitor::setReachableForTesting(false);
    // Null means that no confirmation came up: the connection is checked before the question is
    // asked.
    EXPECT_EQ(swipeDelete(row(sectionNamed("Z"), 0)), nullptr);
    const QEVProgressHUD* note = QEVProgressHUD::lastIn(window());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("没有连接网络"));
    // The one request is the confirmed deletion from above.
    EXPECT_EQ(m_server.count(0x1239), 1);
}

// A deletion the server refuses shows its words, one it leaves unanswered ends its wait with
// "网络请求超时", and one the connection can no longer send says "没有连接网络": each ends the
// wait and the row stays.
TEST_F(AddressBookTest, ADeletionThatDoesNotGoSaysWhyAndTheRowStays)
{
    openBook();
    // ASSERT_NE only leaves the lambda, and needs it to return void. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that a failure ends the test as well.
    const auto deleteFirstOfX = [this] {
        QEVAlertView* alert = swipeDelete(row(sectionNamed("X"), 0));
        ASSERT_NE(alert, nullptr);
        alert->buttonAt(1)->click();
        flushDeletes();
    };
    // Reads the last note in the window, and only while it is visible; a hidden one gives an empty
    // string. The text shown during the wait is looked up in the address book's own view instead.
    const auto note = [this] {
        const QEVProgressHUD* hud = QEVProgressHUD::lastIn(window());
        return hud && hud->isVisible() ? hud->text() : QString();
    };

    ASSERT_NO_FATAL_FAILURE(deleteFirstOfX());
    ASSERT_TRUE(serverGot(0x1239));
    // The wait must be up before the server answers, or its absence afterwards would prove
    // nothing.
    EXPECT_EQ(falen::test::shownNote(m_book), QStringLiteral("加载中..."));
    // The 1 marks the reply as a refusal, and the text after it is what the user gets to read.
    QEVMessagePacket refused = StandInServer::reply(0x1240, 1);
    refused.appendUTF8String(QStringLiteral("该联系人不能删除"));
    serverSends(refused);
    EXPECT_EQ(note(), QStringLiteral("该联系人不能删除"));
    EXPECT_NE(falen::test::shownNote(m_book), QStringLiteral("加载中..."));

    ASSERT_NO_FATAL_FAILURE(deleteFirstOfX());
    // A second request for the same row also shows that the refusal left the screen ready to ask
    // again.
    ASSERT_TRUE(serverGot(0x1239, 2));
    // The test's timeline is moved 100 ms past the limit, so the wait runs out without the test
    // sitting through it.
    m_timeline->advance(QEVReplyWait::kDefaultTimeoutMs + 100);
    EXPECT_EQ(note(), QString::fromUtf8(QEVReplyWait::kTimeoutText));
    EXPECT_NE(falen::test::shownNote(m_book), QStringLiteral("加载中..."));

    // The alert was up when the connection ended.
    QEVAlertView* alert = swipeDelete(row(sectionNamed("X"), 0));
    ASSERT_NE(alert, nullptr);
    // The connection ends between the question and the answer, so the check made before the alert
    // has already passed.
    m_server.drop();
    // Until the client has noticed the loss, the tap could still try to send.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }));
    alert->buttonAt(1)->click();
    flushDeletes();
    EXPECT_EQ(note(), QString::fromUtf8(QEVReplyWait::kNotConnectedText));
    EXPECT_NE(falen::test::shownNote(m_book), QStringLiteral("加载中..."));
    // Two requests remain from the refused and the unanswered deletion; the third never reached
    // the server.
    EXPECT_EQ(m_server.count(0x1239), 2);
    EXPECT_NE(sectionNamed("X"), -1);
}

// An alert can stay up while pushes change the book. The answer must therefore hold on to the
// contact asked about, not to its row, which may belong to someone else by then.
TEST_F(AddressBookTest, TheConfirmationDeletesTheContactItWasAskedFor)
{
    openBook();
    // A push while the alert is up files a new contact before "X": the row asked about moves.
    QEVAlertView* alert = swipeDelete(row(sectionNamed("X"), 0));
    ASSERT_NE(alert, nullptr);
    // The place is noted before the push. The new section A then takes it and X moves one section
    // down.
    const QEVIndexPath asked{sectionNamed("X"), 0};
    serverSends(bookPacket(0x1224, [](QEVMessagePacket& p) {
        appendParent(p, 3030, QStringLiteral("安安妈妈"), QStringLiteral("ananmama"));
        return 1;
    }));
    // If the push had moved nothing, the rest of the test would pass without testing anything, so
    // it stops here.
    ASSERT_EQ(m_book->sections().at(asked.section).sectionName, QStringLiteral("A"));
    alert->buttonAt(1)->click();
    flushDeletes();
    ASSERT_TRUE(serverGot(0x1239));
    // Going by row, the request would have named 3030, the contact now in that place.
    EXPECT_EQ(deletedRelations(), QList<qint64>{relationOf(3010)});
    QEVMessagePacket confirmed = StandInServer::reply(0x1240);
    confirmed.appendLong(relationOf(3010));
    serverSends(confirmed);

    // A contact the server removed while the alert was up is not asked for again.
    alert = swipeDelete(row(sectionNamed("Z"), 0));
    ASSERT_NE(alert, nullptr);
    // No parents and one dropped relation: the push takes 3011 out of the book while its alert is
    // still open.
    serverSends(bookPacket(0x1224, nullptr, {relationOf(3011)}));
    EXPECT_EQ(sectionNamed("Z"), -1);
    alert->buttonAt(1)->click();
    flushDeletes();
    QTest::qWait(50);
    // The list still holds only the first deletion.
    EXPECT_EQ(deletedRelations(), QList<qint64>{relationOf(3010)});
}

// One search stays open while the queries are typed one after another. Expected ids are in the
// order of kBook, because results are not sorted by name or key.
TEST_F(AddressBookTest, SearchFindsContactsIgnoringCaseAndDiacriticsInModelOrder)
{
    openBook();
    QEVSearchBar* bar = m_book->searchBar();
    QTest::mouseClick(bar->textField(), Qt::LeftButton);
    EXPECT_TRUE(m_book->searchController()->isActive());
    EXPECT_TRUE(events().contains(QStringLiteral("event_search_contact")));
    EXPECT_TRUE(bar->cancelButton()->isVisibleTo(bar));

    // A match may lie anywhere in the key: ZHANG finds both zhanghuababa and 9haojiazhang. The
    // query "a" leaves out 3013, whose key has no a, and 3014, whose key is empty.
    const struct {
        const char* query;
        QList<qint64> found;
    } cases[] = {
        {"wang", {2001}},          // a teacher
        {"ZHANG", {3002, 3012}},   // a preset parent, upper-case query
        {"zhao", {3011}},          // upper-case sort key
        {"小雪", {3010}},          // the remark name
        {"eric", {3013}},          // accented sort key folded to plain letters
        {"ÉRIC", {3013}},
        {"gongzhonghao", {}},      // public accounts are not contacts
        {"xinpengyou", {}},        // nor are requests
        {"a", {2001, 2003, 3002, 3010, 3011, 3012}},
    };
    QEVTableView* results = m_book->searchController()->searchResultsTableView();
    for (const auto& c : cases) {
        // Cleared first, or the new query would be added to the one before it.
        bar->textField()->clear();
        typeText(bar->textField(), QString::fromUtf8(c.query));
        QList<qint64> found;
        for (const QEVContactUserPtr& contact : m_book->searchedDisplayList())
            found << contact->contactID;
        EXPECT_EQ(found, c.found) << c.query;
        // The model's list and the table's rows are both checked, since a table that was not
        // reloaded would still show the last query.
        EXPECT_EQ(results->numberOfRowsInSection(0), c.found.size()) << c.query;
    }
    EXPECT_TRUE(results->isVisibleTo(m_book));
    EXPECT_TRUE(results->sectionIndexTitles().isEmpty());
    // The results are one flat list, without the header or index that the book itself has.
    EXPECT_EQ(m_book->heightForHeaderInSection(results, 0), 0);
    // A result never swipes; choosing it opens the profile.
    EXPECT_FALSE(swipes(results, results->cellForRowAtIndexPath({0, 1})));
    QCoreApplication::processEvents();
    EXPECT_TRUE(screenshot(window(), QStringLiteral("contacts-search.png")));
    QTest::mouseClick(results->cellForRowAtIndexPath({0, 1}), Qt::LeftButton, {}, QPoint(200, 27));
    auto* profile = qobject_cast<QEVContactDetailViewController*>(m_nav->topViewController());
    ASSERT_NE(profile, nullptr);
    // The second result for "a", the last query, is 2003.
    EXPECT_EQ(profile->user()->contactID, 2003);
    // Opening the profile must give up the field's focus, although the search itself stays active
    // until it is cancelled.
    EXPECT_FALSE(bar->textField()->hasFocus());
    m_nav->popViewController(false);

    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(m_book->searchController()->isActive());
    EXPECT_TRUE(bar->text().isEmpty());
    EXPECT_FALSE(results->isVisibleTo(m_book));
}

TEST_F(AddressBookTest, RefreshAsksDownloadsAndHidesTheWait)
{
    openBook();
    QEVMessagePopViewController* menu = m_book->popViewController();
    // Goes from the bar button through the menu to the alert, which the caller then answers. The
    // lambda returns a value, so it cannot use ASSERT; the checks are EXPECTs and the alert is
    // guarded by hand.
    const auto chooseRefresh = [&]() {
        QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
        EXPECT_TRUE(menu->isOpen());
        // The menu's first row is the refresh; (70, 22) is the middle of a 140 by 44 row.
        QTest::mouseClick(menu->table()->cellForRowAtIndexPath({0, 0}), Qt::LeftButton, {},
                          QPoint(70, 22));
        EXPECT_FALSE(menu->isOpen());
        QEVAlertView* alert = QEVAlertView::visibleAlerts().value(0);
        EXPECT_NE(alert, nullptr);
        if (alert) {
            EXPECT_EQ(alert->message(), QStringLiteral("将联系人数据同步为最新状态"));
            EXPECT_EQ(alert->buttonTitles(), (QStringList{"取消", "确认"}));
        }
        return alert;
    };
    chooseRefresh()->buttonAt(0)->click();
    flushDeletes();
    // Time for a wrong request to arrive after the cancel, as its absence gives no signal.
    QTest::qWait(50);
    EXPECT_EQ(m_server.count(0x1211), 0);

    // A refused download leaves the book as it was.
    chooseRefresh()->buttonAt(1)->click();
    flushDeletes();
    ASSERT_TRUE(serverGot(0x1211));
    ASSERT_NE(QEVProgressHUD::lastIn(m_book), nullptr);
    EXPECT_TRUE(events().contains(QStringLiteral("event_refresh_contact")));
    // Taken while the download is open, to compare with the book after the refusal.
    const QStringList before = shape(m_book->sections());
    QEVMessagePacket refused = StandInServer::reply(0x1212, 1);
    refused.appendUTF8String(QStringLiteral("系统繁忙"));
    serverSends(refused);
    // The wait ends with a refusal too, otherwise it would stay over the book.
    EXPECT_EQ(QEVProgressHUD::lastIn(m_book), nullptr);
    EXPECT_EQ(shape(m_book->sections()), before);

    // A download replaces the book.
    chooseRefresh()->buttonAt(1)->click();
    flushDeletes();
    // The count includes the refused request, so two means that the second refresh was sent as
    // well.
    ASSERT_TRUE(serverGot(0x1211, 2));
    // The one parent comes with a lower-case key this time, so the Z row below shows that the
    // stored record was replaced and not just kept.
    serverSends(bookPacket(0x1212, [](QEVMessagePacket& p) {
        appendParent(p, 3011, QStringLiteral("赵磊爸爸"), QStringLiteral("zhaoleibaba"));
        return 1;
    }));
    EXPECT_EQ(QEVProgressHUD::lastIn(m_book), nullptr);
    // Custom groups are not part of a parent's download and stay.
    EXPECT_EQ(shape(m_book->sections()),
              (QStringList{"/:群消息", "任课老师/师:", "同班家长/班:", "Z/~:zhaoleibaba"}));
}

// Follows the requests through three screens: the mark on the conversation list, the badge in the
// book and the list of requests, then back the same way to see mark and badge gone.
TEST_F(AddressBookTest, FriendRequestsAcceptOnceAndOpeningClearsTheBadges)
{
    openBook();
    // The conversation list marks its "通讯录" button while requests are unseen.
    QEVRedPointView* mark = m_list->redPointView();
    m_nav->popViewController(false);
    flushDeletes();
    EXPECT_TRUE(mark->isVisibleTo(mark->parentWidget()));
    QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
    // The earlier address book was popped and the deferred deletes have run, so the pointer must
    // be set to the newly opened screen before row() uses it.
    m_book = qobject_cast<QEVContactsViewController*>(m_nav->topViewController());
    ASSERT_NE(m_book, nullptr);
    QCoreApplication::processEvents();

    auto* entry = qobject_cast<QEVContactTitleRedNotifyCell*>(row(0, 0));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(200, 27));
    auto* requests = qobject_cast<QEVApplyHistoryViewController*>(m_nav->topViewController());
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests->title(), QStringLiteral("新联系人"));
    // Opening the list is enough to bring the count to 0, before any request has been accepted.
    EXPECT_EQ(QEVContactDataHandler::handler()->applyContactsCount(), 0);
    QCoreApplication::processEvents();

    // The requests are expected in the order of the book, the open one first.
    auto* pending = qobject_cast<QEVApplyHistoryCell*>(requests->table()->cellForRowAtIndexPath({0, 0}));
    auto* added = qobject_cast<QEVApplyHistoryCell*>(requests->table()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(pending->nameLabel()->text(), QStringLiteral("新朋友"));
    EXPECT_EQ(pending->verifyLabel()->text(), QStringLiteral("我是新朋友"));
    // An open request offers the button and hides the state text; one already added does the
    // reverse.
    EXPECT_TRUE(pending->buttonAdd()->isVisibleTo(pending));
    EXPECT_FALSE(pending->stateLabel()->isVisibleTo(pending));
    EXPECT_FALSE(added->buttonAdd()->isVisibleTo(added));
    EXPECT_EQ(added->stateLabel()->text(), QStringLiteral("已添加"));
    EXPECT_TRUE(added->stateLabel()->isVisibleTo(added));
    EXPECT_TRUE(screenshot(window(), QStringLiteral("contacts-requests.png")));

    // Two taps, one request; the wait goes with the answer.
    QTest::mouseClick(pending->buttonAdd(), Qt::LeftButton);
    QTest::mouseClick(pending->buttonAdd(), Qt::LeftButton);
    ASSERT_TRUE(serverGot(0x1213));
    // A second request would need a moment to reach the server, so the exact count is read only
    // after a pause.
    QTest::qWait(50);
    EXPECT_EQ(m_server.count(0x1213), 1);
    // Accepting names the relation, 93020, just as deleting does.
    EXPECT_EQ(m_server.requests(0x1213).first().readLong(), relationOf(3020));
    EXPECT_NE(QEVProgressHUD::lastIn(requests), nullptr);
    serverSends(StandInServer::reply(0x1214));
    EXPECT_EQ(QEVProgressHUD::lastIn(requests), nullptr);

    // Back in the address book the entry stays, without its badge; the conversation list
    // shows no request mark either.
    m_nav->popViewController(false);
    flushDeletes();
    // The cell is looked up again, because the table may have rebuilt its rows while the requests
    // were open.
    entry = qobject_cast<QEVContactTitleRedNotifyCell*>(row(0, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->badgeView()->isVisibleTo(entry));
    m_nav->popViewController(false);
    flushDeletes();
    EXPECT_FALSE(mark->isVisibleTo(mark->parentWidget()));
}

// The requests are cleared twice. The second round starts from an empty list and must still post
// the notification, so that whoever listens hears of each clearing.
TEST_F(AddressBookTest, ClearingRequestsDropsTheEntryAndAlwaysAnnouncesIt)
{
    openBook();
    QTest::mouseClick(row(0, 0), Qt::LeftButton, {}, QPoint(200, 27));
    auto* requests = qobject_cast<QEVApplyHistoryViewController*>(m_nav->topViewController());
    ASSERT_NE(requests, nullptr);
    // The spy starts after the requests screen has opened, so what the opening posts is not
    // recorded.
    QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    // The centre sends its notifications through one signal with the name as first argument, so
    // the others have to be filtered out. Each match adds 1.
    const auto clears = [&]() {
        int n = 0;
        for (const QList<QVariant>& args : posted)
            n += args.at(0).toString() == QLatin1String(QEVNotifyClearApplyFriends);
        return n;
    };
    for (int round = 1; round <= 2; ++round) {
        QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
        // One more per round: a round that posts nothing, or posts twice, fails here.
        EXPECT_EQ(clears(), round);
        EXPECT_EQ(requests->table()->numberOfRowsInSection(0), 0);
    }
    // The address book lies under the requests screen and has dropped its entry without being
    // opened again.
    EXPECT_NE(shape(m_book->sections()).first(), QStringLiteral("/:新联系人"));
}
