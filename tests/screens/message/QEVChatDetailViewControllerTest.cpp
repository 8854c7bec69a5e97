// Chat details and renaming in the signed-in client: the real handlers and store, and a real
// connection to a stand-in of the message server that records what the client asks.
#include "../../app/AppTestSupport.h"
#include "../../connection/StandInServer.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroup.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactGridsViewController.h"
#include "screens/message/QEVChatDetailViewController.h"
#include "screens/message/QEVModifyTopicTitleViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;

namespace {

constexpr qint64 kMe = 3001;
constexpr qint64 kFirstParent = 3002;
// The address book holds the ids 3002 to 3010. Nine is one more than the avatar grid shows, so a
// group of all of them needs the row that leads to the full member list.
constexpr int kParents = 9;
// Lies outside the stored range, so the address book has no contact for it.
constexpr qint64 kStranger = 4999;
constexpr qint64 kGroupId = 800001;

// The relation id differs from the user id (3002 gives 8002), so a request that carries the wrong
// one of the two is noticed.
qint64 relationOf(qint64 userId) {
    return userId + 5000;
}

// Numbers the parents from one: 3002 is 家长1 and 3010 is 家长9.
QString aliasOf(qint64 userId) {
    return QStringLiteral("家长%1").arg(userId - kFirstParent + 1);
}

// Sends a key click for each UTF-16 unit, so the text goes through the field's own key handling,
// which setText() would bypass. An empty text sends nothing. A character outside the basic plane
// would arrive as two halves.
void typeText(QWidget* field, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class ChatDetailTest : public AppTest {
protected:
    // The server address has to be in the configuration before the launch. A fatal failure in
    // launchSignedIn() ends just that helper, but GoogleTest then skips the test body, so tests
    // can rely on m_stack.
    void SetUp() override {
        AppTest::SetUp();
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.port()));
        launchSignedIn();
    }

    //! The signed-in parent with nine fellow parents in the address book, on the main shell.
    void launchSignedIn() {
        storeSignedInParent(kMe);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        // The user's database has to be selected before the friends are stored, as they belong to
        // this account.
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kMe));
        for (qint64 id = kFirstParent; id < kFirstParent + kParents; ++id)
            ASSERT_TRUE(storeFriendParent(id, relationOf(id), aliasOf(id)));
        // Drops the handler used for the preparation, so the launch does not carry on with its
        // state.
        QEVSQLiteHandler::resetForTesting();
        m_stack = launchToCampus();
        ASSERT_TRUE(m_stack);
    }

    // Consecutive ids from the first parent on; up to kParents of them are known to the address
    // book.
    static QList<qint64> parents(int count) {
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids << kFirstParent + i;
        return ids;
    }
    // Changes the passed topic and returns the same pointer, so a test can compare it with what
    // the handler holds. A negative result of saveTopic() counts as a failure; the check is
    // non-fatal because ASSERT macros cannot be used in a function that returns a value.
    static QEVTopicPtr stored(const QEVTopicPtr& topic, const QString& title) {
        topic->mTopicTilte = title;
        EXPECT_GE(QEVMessageDataHandler::handler()->saveTopic(topic), 0);
        return topic;
    }
    static QEVTopicPtr personalTopic(qint64 userId) {
        return stored(std::make_shared<QEVTopic>(userId, TopicReceiverType::Contact),
                      aliasOf(userId));
    }
    // The group's name and the conversation's title are set separately, and the renaming test
    // gives them different values. The group is registered first, so its members are known when
    // the conversation is stored.
    static QEVTopicPtr customGroupTopic(int members, const QString& name, const QString& title) {
        QEVContactDataHandler::handler()->addGroupWithGroupId(kGroupId, name, parents(members));
        return stored(std::make_shared<QEVTopicGroup>(kGroupId, TopicReceiverType::CustomGroup),
                      title);
    }
    //! A message of the conversation's first participant, stored with it.
    static void receiveIn(const QEVTopicPtr& topic) {
        auto message = std::make_shared<QEVMessage>();
        message->mSenderId = topic->getContactIds().value(0);
        message->mType = MessageContentType::Text;
        message->mContent = QStringLiteral("明天见");
        message->msgtype = 2;
        message->mRecvTime = QEVClock::now();
        QEVMessageDataHandler::handler()->addMessage(message, topic, false);
    }

    //! Opens the details of the conversation on the first tab, as the chat screen does.
    QEVChatDetailViewController* openDetails(const QEVTopicPtr& topic) {
        // The screen's constructor takes no conversation, so the handler's current topic must be
        // set before the screen is created.
        QEVMessageDataHandler::handler()->setTopic(topic);
        auto* details = new QEVChatDetailViewController();
        details->setHidesBottomBarWhenPushed(true);
        m_stack->pushViewController(details, false);
        settle();
        return details;
    }

    //! Where the row of a kind is, or an invalid path.
    static QEVIndexPath pathOf(QEVChatDetailViewController* details, ChatDetailRowType type) {
        // Searches section by section and returns the first match. Tests also use a section of -1
        // as proof that a kind of row is not offered.
        const QList<ChatDetailSection>& sections = details->sections();
        for (int s = 0; s < sections.size(); ++s) {
            for (int r = 0; r < sections.at(s).size(); ++r) {
                if (sections.at(s).at(r).contentType == type)
                    return {s, r};
            }
        }
        return {-1, -1};
    }
    static QEVTableViewCell* rowOf(QEVChatDetailViewController* details, ChatDetailRowType type) {
        // A kind that is not among the sections gives a null pointer, so callers check the result
        // before using it.
        const QEVIndexPath path = pathOf(details, type);
        return path.section < 0 ? nullptr : details->table()->cellForRowAtIndexPath(path);
    }
    static void tapRow(QEVChatDetailViewController* details, ChatDetailRowType type) {
        // If the row is absent, the assertion records a fatal failure and leaves this helper, but
        // the calling test runs on.
        QEVTableViewCell* row = rowOf(details, type);
        ASSERT_NE(row, nullptr);
        // The point is in the row's own coordinates: near its left end, away from controls such as
        // a switch on the right.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 22));
        settle();
    }
    //! A tap on the avatar of the grid's participant `index`.
    static void tapAvatar(QEVChatDetailViewController* details, int index) {
        QEVAvatarGridView* grid = details->gridView();
        ASSERT_NE(grid, nullptr);
        // The point comes from the grid's own metrics, so it follows the screen width. With 320
        // points the first avatar is at (8, 8) and 70 wide, which puts the tap at (43, 43).
        QTest::mouseClick(grid, Qt::LeftButton, {},
                          grid->metrics().avatarRect(index).center().toPoint());
        settle();
    }
    static QString noteText() {
        // Without a note the text is empty, so comparing it with an expected message also fails
        // when no note appeared.
        const QEVProgressHUD* note = QEVProgressHUD::lastIn(QEVWindow::keyWindow());
        return note ? note->text() : QString();
    }
    // Comparing this with a list of one string checks both the wording and that a single alert is
    // up.
    static QStringList alertMessages() {
        QStringList messages;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            messages << alert->message();
        return messages;
    }
    static void closeAlerts() {
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        settle();
    }
    static QEVActionSheet* onlySheet() {
        // Null for no sheet and also for several, so the null checks in the tests catch a second
        // sheet stacked on the first.
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }
    bool screenshot(const QString& name) {
        settle();
        return window()->grab().toImage().save(falen::test::screenshotDirectory() +
                                               QLatin1Char('/') + name);
    }
    falen::test::StandInServer m_server;
    // Turns null when the navigation controller is destroyed, so it never dangles.
    QPointer<QEVNavigationViewController> m_stack;
};

} // namespace

TEST_F(ChatDetailTest, OneContactShowsItsAvatarPinAndClearing) {
    auto* details = openDetails(personalTopic(kFirstParent));
    EXPECT_EQ(details->title(), QStringLiteral("聊天详情"));
    EXPECT_TRUE(details->isPersonalType());
    ASSERT_EQ(details->sections().size(), 3);
    EXPECT_EQ(pathOf(details, ChatDetailRowType::SessionName).section, -1);
    EXPECT_EQ(pathOf(details, ChatDetailRowType::SaveToContacts).section, -1);
    ASSERT_NE(details->gridView(), nullptr);
    ASSERT_EQ(details->gridView()->count(), 1);
    EXPECT_EQ(details->gridView()->items().first().name, aliasOf(kFirstParent));
    EXPECT_TRUE(screenshot(QStringLiteral("chat-details-one-contact.png")));

    // The avatar opens that contact's profile.
    tapAvatar(details, 0);
    auto* profile = qobject_cast<QEVContactDetailViewController*>(m_stack->topViewController());
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->user());
    EXPECT_EQ(profile->user()->contactID, kFirstParent);
}

TEST_F(ChatDetailTest, GroupsOfEightAndNineOnANarrowScreen) {
    // The width the layout tests use too, so the frames expected below are the same numbers.
    window()->setFixedSize(320, 568);
    for (const int members : {8, 9}) {
        // The ids 800009 and 800010 keep the two passes apart, so the second does not meet the
        // group of the first.
        QEVContactDataHandler::handler()->addGroupWithGroupId(
            kGroupId + members, QStringLiteral("家长群"), parents(members));
        auto* details = openDetails(stored(
            std::make_shared<QEVTopicGroup>(kGroupId + members, TopicReceiverType::CustomGroup),
            QStringLiteral("家长群")));
        QEVTableViewCell* all = rowOf(details, ChatDetailRowType::AllMembers);
        // Eight people fit the grid's two lines of four, so the row for all members first appears
        // with the ninth.
        if (members == 8) {
            EXPECT_EQ(all, nullptr);
        } else {
            auto* title = qobject_cast<QEVSettingTitleSelectCell*>(all);
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->titleLabel()->text(), QStringLiteral("查看全部成员(9人)"));
            EXPECT_TRUE(screenshot(QStringLiteral("chat-details-group.png")));
        }
        ASSERT_NE(details->gridView(), nullptr);
        EXPECT_EQ(details->gridView()->count(), 8) << members;
        // The fifth avatar opens the second line: a gap of 8, a line of 105 and another gap of 8
        // give y = 121. Two such lines with three gaps make the row 234 high.
        EXPECT_EQ(details->gridView()->metrics().avatarRect(4), QRectF(8, 121, 70, 70));
        EXPECT_EQ(rowOf(details, ChatDetailRowType::MemberGrid)->height(), 234);
        if (members == 9) {
            // All nine are on the members screen.
            tapRow(details, ChatDetailRowType::AllMembers);
            auto* all = qobject_cast<QEVContactGridsViewController*>(m_stack->topViewController());
            ASSERT_NE(all, nullptr);
            EXPECT_EQ(all->topic(), details->topic());
            m_stack->popViewController(false);
            settle();
        }
        m_stack->popViewController(false);
        settle();
    }
}

TEST_F(ChatDetailTest, SavingAsAGroupTakesOnlyKnownPeopleAndFollowsTheSavedConversation) {
    // A group is in the address book already.
    auto* group =
        openDetails(customGroupTopic(3, QStringLiteral("家长群"), QStringLiteral("家长群")));
    tapRow(group, ChatDetailRowType::SaveToContacts);
    EXPECT_EQ(noteText(), QStringLiteral("通讯录中已存在此消息"));
    EXPECT_TRUE(m_server.requests(0x1225).isEmpty());
    m_stack->popViewController(false);
    settle();

    // The unknown person stands between two known ones, so the request must leave out the middle
    // entry and keep the order of the rest.
    auto multi = stored(std::make_shared<QEVTopicMulti>(
                            -1, QList<qint64>{kFirstParent, kStranger, kFirstParent + 1}),
                        QStringLiteral("家长1等"));
    receiveIn(multi);
    auto* details = openDetails(multi);
    // Someone the address book does not hold: the placeholder, no name, no contact.
    ASSERT_NE(details->gridView(), nullptr);
    ASSERT_EQ(details->gridView()->count(), 3);
    EXPECT_TRUE(details->gridView()->items().at(1).name.isEmpty());
    tapAvatar(details, 1);
    auto* nobody = qobject_cast<QEVContactDetailViewController*>(m_stack->topViewController());
    ASSERT_NE(nobody, nullptr);
    EXPECT_FALSE(nobody->user());
    m_stack->popViewController(false);
    settle();
    tapRow(details, ChatDetailRowType::SaveToContacts);
    // The request travels over a real socket, so its arrival is waited for instead of being
    // assumed after the tap.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_server.requests(0x1225).isEmpty(); }));
    QEVMessagePacket request = m_server.requests(0x1225).first();
    // The packet is read front to back, so the order of these calls is the wire order: title,
    // number of members, then their relation ids, 8002 and 8003.
    EXPECT_EQ(request.readUTF8String(), QStringLiteral("家长1等"));
    ASSERT_EQ(request.readInt(), 2);
    EXPECT_EQ(request.readLong(), relationOf(kFirstParent));
    EXPECT_EQ(request.readLong(), relationOf(kFirstParent + 1));

    QEVMessagePacket reply = falen::test::StandInServer::reply(0x1226);
    // The group id the server assigns, 800051; the saved group is looked up under it below.
    reply.appendLong(kGroupId + 50);
    m_server.send(reply);
    // The open screen must switch to the saved group by itself when the reply arrives; the
    // conversation it was opened with was a multi-person one.
    ASSERT_TRUE(QTest::qWaitFor(
        [details] { return details->topic()->mReceiverType == TopicReceiverType::CustomGroup; }));
    const QEVContactGroupPtr saved =
        QEVContactDataHandler::handler()->getGroup(kGroupId + 50, TopicReceiverType::CustomGroup);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->users.size(), 2);
    EXPECT_EQ(details->topic()->mTopicTilte, QStringLiteral("家长1等"));
    // Now a group, it is in the address book.
    closeAlerts();
    tapRow(details, ChatDetailRowType::SaveToContacts);
    EXPECT_EQ(noteText(), QStringLiteral("通讯录中已存在此消息"));
    // Still the one request from before, so the second tap asked the server nothing.
    EXPECT_EQ(m_server.requests(0x1225).size(), 1);
}

TEST_F(ChatDetailTest, PinSwitchRefusesAFourthAndUnpins) {
    auto* chats = QEVMessageDataHandler::handler();
    // Fills the limit of three with the parents after the first, which leaves the first as the
    // fourth candidate.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(chats->setTopicTop(personalTopic(kFirstParent + i)));
    const QEVTopicPtr topic = personalTopic(kFirstParent);
    auto* details = openDetails(topic);
    // Looks the switch up afresh at each use, so a row the table has rebuilt after a tap is not
    // reached through an old pointer.
    const auto pin = [details] {
        auto* row =
            qobject_cast<QEVSettingTitleSwitchCell*>(rowOf(details, ChatDetailRowType::PinSwitch));
        return row ? row->aSwitch() : nullptr;
    };
    ASSERT_NE(pin(), nullptr);
    QTest::mouseClick(pin(), Qt::LeftButton);
    settle();
    EXPECT_EQ(noteText(), QStringLiteral("最多能置顶三条会话"));
    EXPECT_FALSE(topic->isTop);
    ASSERT_NE(pin(), nullptr);
    // The tap had moved the switch, so it must also be put back when the pin is refused.
    EXPECT_FALSE(pin()->isChecked());

    // Frees one of the three places, so the same tap now succeeds.
    chats->removeTopTopic(chats->topTopics().first());
    QTest::mouseClick(pin(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(topic->isTop);
    EXPECT_TRUE(chats->topTopics().contains(topic));
    QTest::mouseClick(pin(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(topic->isTop);
    EXPECT_FALSE(chats->topTopics().contains(topic));
}

TEST_F(ChatDetailTest, ClearingAsksFirstAndDeletingReturnsToTheListWithoutIt) {
    const struct {
        bool personal;
        QString question;
    } cases[] = {{true, QStringLiteral("确定要清空聊天记录吗？")},
                 {false, QStringLiteral("确定要清空消息记录吗？")}};
    for (const auto& c : cases) {
        const QEVTopicPtr topic =
            c.personal ? personalTopic(kFirstParent)
                       : customGroupTopic(3, QStringLiteral("家长群"), QStringLiteral("家长群"));
        receiveIn(topic);
        auto* details = openDetails(topic);
        tapRow(details, ChatDetailRowType::ClearHistory);
        QEVActionSheet* sheet = onlySheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), c.question);
        // Cancelling has to leave the messages alone; the second round confirms with the first
        // button.
        sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        settle();
        EXPECT_FALSE(topic->mMsgs.isEmpty());
        tapRow(details, ChatDetailRowType::ClearHistory);
        ASSERT_NE(onlySheet(), nullptr);
        QTest::mouseClick(onlySheet()->buttonAt(0), Qt::LeftButton);
        settle();
        EXPECT_TRUE(topic->mMsgs.isEmpty());
        // Checked apart from the list in memory, since messages left in the store would come back
        // after a restart.
        EXPECT_TRUE(QEVSQLiteHandler::handler().queryMessageWithTopicId(topic->mTopicId).isEmpty());
        m_stack->popViewController(false);
        settle();
    }

    // A conversation the loop above did not touch, with a message of its own.
    const QEVTopicPtr topic = personalTopic(kFirstParent + 2);
    receiveIn(topic);
    auto* details = openDetails(topic);
    auto* footer = details->table()->tableFooterView();
    ASSERT_NE(footer, nullptr);
    auto* button = footer->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("删除聊天"));
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_NE(onlySheet(), nullptr);
    EXPECT_EQ(onlySheet()->title(), QStringLiteral("确定要删除聊天吗？"));
    QTest::mouseClick(onlySheet()->buttonAt(0), Qt::LeftButton);
    settle();
    // Just the root is left: deleting closes the details as well, which would otherwise show a
    // conversation that no longer exists.
    EXPECT_EQ(m_stack->viewControllers().size(), 1);
    EXPECT_FALSE(QEVMessageDataHandler::handler()->topics().contains(topic));
    EXPECT_FALSE(QEVMessageDataHandler::handler()->getTopicWithTopicId(topic->mTopicId));
}

TEST_F(ChatDetailTest, RenamingStartsFromTheFullNameAndKeepsOnlyValidNames) {
    // A class keeps its preset name.
    auto* classDetails =
        openDetails(stored(std::make_shared<QEVTopicGroup>(101, TopicReceiverType::ClassGroup),
                           QStringLiteral("一年级(1)班")));
    tapRow(classDetails, ChatDetailRowType::SessionName);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("您不能修改预设班级的名称")});
    EXPECT_EQ(m_stack->topViewController(), classDetails);
    closeAlerts();
    m_stack->popViewController(false);
    settle();

    // The list shows the group's long name cut short.
    const QEVTopicPtr topic =
        customGroupTopic(3, QStringLiteral("周末亲子活动报名小组"), QStringLiteral("周末亲子活动"));
    auto* details = openDetails(topic);
    tapRow(details, ChatDetailRowType::SessionName);
    auto* rename = qobject_cast<QEVModifyTopicTitleViewController*>(m_stack->topViewController());
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->title(), QStringLiteral("修改会话名称"));
    QLineEdit* field = rename->textField();
    EXPECT_EQ(field->text(), QStringLiteral("周末亲子活动报名小组"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请输入新会话名称"));
    EXPECT_TRUE(screenshot(QStringLiteral("chat-details-rename.png")));

    // The names cover nothing at all, a space inside and an ASCII punctuation mark. Each must
    // raise exactly one alert and leave the rename screen open.
    const struct {
        QString typed;
        QString alert;
    } refused[] = {{QString(), QStringLiteral("会话名称不能为空")},
                   {QStringLiteral("周末 活动"), QStringLiteral("不支持特殊字符")},
                   {QStringLiteral("周末活动!"), QStringLiteral("不支持特殊字符")}};
    for (const auto& c : refused) {
        field->clear();
        typeText(field, c.typed);
        QTest::mouseClick(m_stack->navigationBar()->rightWidget(), Qt::LeftButton);
        settle();
        EXPECT_EQ(alertMessages(), QStringList{c.alert}) << qPrintable(c.typed);
        EXPECT_EQ(m_stack->topViewController(), rename);
        closeAlerts();
    }
    field->clear();
    // Mixes Chinese characters with a digit, which the check must let through.
    typeText(field, QStringLiteral("周末活动2群"));
    QTest::mouseClick(m_stack->navigationBar()->rightWidget(), Qt::LeftButton);
    settle();
    ASSERT_EQ(m_stack->topViewController(), details);
    auto* name = qobject_cast<QEVSettingTitleContentSelectCell*>(
        rowOf(details, ChatDetailRowType::SessionName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->contentLabel()->text(), QStringLiteral("周末活动2群"));
    // Kept on this phone: a new start reads it from the store.
    QEVMessageDataHandler::resetForTesting();
    QEVMessageDataHandler::handler()->loadTopics();
    // The test's own pointer keeps the old topic alive across the reset, so its id can still be
    // used to find the new object.
    const QEVTopicPtr reloaded =
        QEVMessageDataHandler::handler()->getTopicWithTopicId(topic->mTopicId);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->mTopicTilte, QStringLiteral("周末活动2群"));
}

TEST_F(ChatDetailTest, DetailsWhoseConversationIsGoneGoBack) {
    auto* details = openDetails(personalTopic(kFirstParent));
    ASSERT_EQ(m_stack->topViewController(), details);
    // Taking away the current conversation while the screen is open must be enough to close it,
    // without a tap.
    QEVMessageDataHandler::handler()->setTopic(nullptr);
    settle();
    EXPECT_EQ(m_stack->viewControllers().size(), 1);
}
