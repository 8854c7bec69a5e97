// The conversation list as the signed-in client shows it, with the real handlers and a real TCP
// connection to a bare stand-in of the message server that pushes what the tests need.
#include "../../app/AppTestSupport.h"
#include "../../app/RecordingStandIn.h"

#include "devserver/commands/DevWire.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "model/models/QEVConversationListBuilder.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/master/QEVMasterMessageListViewController.h"
#include "screens/master/QEVMasterReceivedMsgCell.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVShortcutItemView.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/tips/QEVCourseTableViewController.h"
#include "screens/tips/QEVHomeWorkViewController.h"
#include "screens/tips/QEVPerformanceViewController.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTabBar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using falen::devserver::DevMessageRecord;
using falen::test::AppTest;
using falen::test::flushDeletes;
namespace DevWire = falen::devserver::DevWire;

namespace {

constexpr qint64 kMe = 3001;
// The ids run on without a gap because launchList() picks the alias by id - 3002. Another id here
// needs another alias there, or the list is read past its end.
const qint64 kParents[] = {3002, 3003, 3004, 3005};

class ConversationListTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_standIn.listen(
            [this](qint16 command, const QEVMessagePacket&) { m_requests << command; }));
    }

    //! The signed-in parent with four fellow parents in the address book, on the main shell,
    //! connected. With an avatar unless told.
    QEVMessageViewController* launchList(bool withAvatar = true)
    {
        storeSignedInParent(kMe);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        // The address book is written straight into the user's database before the launch, so the
        // contacts are there when the list is first built.
        EXPECT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kMe));
        for (qint64 id : kParents) {
            QEVContactUser parent;
            parent.contactID = id;
            // Kept apart from the contact id, 3002 against 8002, so that code mixing up the two
            // ids finds nothing.
            parent.contactRelaID = id + 5000;
            parent.contactName = QStringLiteral("家长%1").arg(id);
            parent.alias = QStringList{"张华爸爸", "赵雪妈妈", "王磊爸爸", "陈静妈妈"}.at(int(id - 3002));
            parent.contactType = ContactType::Parent;
            parent.contactFriendState = FriendState::Friend;
            EXPECT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(parent));
        }
        // Comes after the inserts and before launch(), so that the app does not start on the
        // handler used for filling the database.
        QEVSQLiteHandler::resetForTesting();
        launch();
        EXPECT_TRUE(waitForLoginReply());
        // The conversation list is the root of the first tab's navigation stack. The casts give
        // null if the shell is built differently, and the tests would then fail on the null list.
        m_shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        auto* nav = qobject_cast<QEVNavigationViewController*>(m_shell->viewControllers().value(0));
        m_list = qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0));
        if (withAvatar) {
            // Having an avatar address is what removes the prompt section; no picture has to load
            // for it. updateUI() makes the list take the new setting.
            QEVSetting::sharedSetting()->setAvatarURL(QStringLiteral("http://127.0.0.1:9/me.jpg"));
            m_list->updateUI();
        }
        settle();
        return m_list;
    }

    //! Waits for the running rebuilds and lets the table take the result.
    void settle()
    {
        // The wait lets the builder finish, processEvents() delivers its result to the table, and
        // flushDeletes() removes what was put up for deletion. Row pointers taken before this may
        // be stale afterwards, so look the row up again with rowOf() or noticeRow().
        EXPECT_TRUE(QTest::qWaitFor([this]() { return !m_list->builder()->hasWork(); }));
        QCoreApplication::processEvents();
        flushDeletes();
    }

    //! A packet from the server over the connection, once the client has read it.
    void serverSends(QEVMessagePacket packet, const std::function<bool()>& done)
    {
        // The condition must still be false when the packet goes out. One that already holds ends
        // the wait at once, and the test goes on before the client has read anything.
        m_standIn.peer()->write(packet.encrypt());
        EXPECT_TRUE(QTest::qWaitFor(done));
        settle();
    }
    static QEVMessagePacket push(qint16 command)
    {
        // Starts a pushed packet: the command, a zero short and the id of the signed-in user.
        // Callers append the body behind it, so the order of these three must stay.
        QEVMessagePacket packet;
        packet.appendShort(command);
        packet.appendShort(0);
        packet.appendLong(kMe);
        return packet;
    }
    DevMessageRecord record(qint64 from, qint8 session, const QString& text, int secondsAgo)
    {
        DevMessageRecord r;
        // Ids rise by one per record, from 701, so no two messages of a test share an id and a
        // later record has the higher one.
        r.messageId = ++m_nextServerId;
        r.senderId = from;
        r.sessionType = session;
        // The sender doubles as the session, so records from one parent land in one conversation.
        r.sessionId = from;
        // Counted back from QEVClock, the clock the tests compare against, not from the system
        // time.
        r.timeMs = QEVClock::currentMSecsSinceEpoch() - secondsAgo * 1000LL;
        r.content = text.toUtf8();
        return r;
    }
    //! Chat messages pushed (0x2103) until the unread total reaches `unread`.
    void receive(const QList<DevMessageRecord>& records, qint64 unread)
    {
        // The total is the one across the conversations after this packet, not the number of
        // messages in it. After one unread message, a packet with one more has to wait for 2.
        QEVMessagePacket packet = push(0x2103);
        DevWire::appendMessageRecords(packet, records);
        serverSends(packet, [unread]() {
            return QEVMessageDataHandler::handler()->unReadMessageCount() == unread;
        });
    }
    void homeworkTips(int count, qint64 expected)
    {
        // Pushes homework tips and then checks the homework counter. The expected value is the
        // counter afterwards, which differs from the number sent while the homework screen is in
        // front.
        QList<DevMessageRecord> tips;
        for (int i = 0; i < count; ++i)
            tips << record(2001, SessionType::Homework, QStringLiteral("预习第三课"), 1);
        QEVMessagePacket packet = push(0x2103);
        DevWire::appendMessageRecords(packet, tips);
        // The client answers a tip with one 0x2106, so the wait is for that many more than were
        // noted so far. The counter cannot serve as the signal, because it stays put when the
        // screen is in front. The target is fixed before sending, or early answers would be
        // counted twice.
        const int acks = int(m_requests.count(0x2106)) + count;
        serverSends(packet, [this, acks]() { return m_requests.count(0x2106) >= acks; });
        EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), expected);
    }

    QEVTopicCell* rowOf(qint64 contactId)
    {
        // Searches the cells on screen, so a conversation scrolled out of view gives null just
        // like one that does not exist. The contact id alone decides, not the receiver type.
        for (QEVTableViewCell* cell : m_list->table()->visibleCells()) {
            auto* row = qobject_cast<QEVTopicCell*>(cell);
            if (row && row->topic() && row->topic()->mReceiverId == contactId)
                return row;
        }
        return nullptr;
    }
    QEVMasterReceivedMsgCell* noticeRow()
    {
        // Gives the first notice cell on screen, or null. Ask again after a settle(), since the
        // table may have replaced the cell.
        for (QEVTableViewCell* cell : m_list->table()->visibleCells()) {
            if (auto* row = qobject_cast<QEVMasterReceivedMsgCell*>(cell))
                return row;
        }
        return nullptr;
    }
    //! Section types with their conversations' contact ids ("n" for the notice row).
    QStringList shape() const
    {
        // Reads the list's own sections, not the cells, so rows out of view count too. "3:3002"
        // with "4:n,3003" means 3002 is pinned and the notice row leads the ordinary
        // conversations; "p" is a row with neither a topic nor the notice kind, the avatar prompt.
        QStringList sections;
        for (const QEVConversationSection& section : m_list->sections()) {
            QStringList rows;
            for (const QEVConversationRow& row : section.rows)
                rows << (row.topic ? QString::number(row.topic->mReceiverId)
                                   : row.kind == QEVConversationRow::Kind::Notice ? "n" : "p");
            sections << QStringLiteral("%1:%2").arg(section.type).arg(rows.join(QLatin1Char(',')));
        }
        return sections;
    }
    void longPress(QEVTopicCell* row)
    {
        // ASSERT leaves this helper, not the test that called it. Callers therefore check for the
        // sheet themselves before they use it.
        ASSERT_NE(row, nullptr);
        QTest::mousePress(row->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
        // The hold is 600 ms on the test timeline, so nothing really waits. The release at the
        // same spot completes the gesture; without it the button would stay pressed for the next
        // step.
        m_timeline->advance(600);
        QTest::mouseRelease(row->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    static QEVActionSheet* onlySheet()
    {
        // Null stands for no sheet as well as for several, so a sheet left open by an earlier step
        // shows up as a failure.
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }
    QEVNavigationViewController* stack() const
    {
        return m_list->navigationController();
    }

    falen::test::RecordingStandIn m_standIn;
    // Commands in the order they came, from launch on. A test that waits for a command it has seen
    // before must clear the list or count from the present number.
    QList<qint16> m_requests;
    qint64 m_nextServerId = 700;
    QEVMainViewController* m_shell = nullptr;
    QEVMessageViewController* m_list = nullptr;
};

// Follows four conversations through the long-press sheet: pinning up to the limit of three, the
// refusal of a fourth, unpinning, and deletion after the question.
TEST_F(ConversationListTest, LongPressSheetPinsUpToThreeConversations)
{
    launchList();
    QList<DevMessageRecord> messages;
    // The ages are 10 to 13 seconds, so 3002 is the newest and the expected order is that of
    // kParents.
    for (int i = 0; i < 4; ++i)
        messages << record(kParents[i], SessionType::Person, QStringLiteral("你好%1").arg(i), 10 + i);
    receive(messages, 4);
    EXPECT_EQ(shape(), QStringList{"4:n,3002,3003,3004,3005"});

    // The fourth round gets the same sheet as the others, and the limit shows when its pin button
    // is clicked: 3005 stays where it was and a note appears.
    for (int i = 0; i < 4; ++i) {
        longPress(rowOf(kParents[i]));
        QEVActionSheet* sheet = onlySheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->buttonTitles(), (QStringList{"删除", "置顶", "取消"}));
        QTest::mouseClick(sheet->buttonAt(1), Qt::LeftButton);
        settle();
    }
    // The held press opened no chat.
    EXPECT_EQ(stack()->viewControllers().size(), 1);
    // The three pinned conversations move into section 3 above the rest. The notice row stays in
    // section 4, where it keeps the first place.
    EXPECT_EQ(shape(), (QStringList{"3:3002,3003,3004", "4:n,3005"}));
    const QEVProgressHUD* note = QEVProgressHUD::lastIn(m_list);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("最多只能置顶三个会话"));
    EXPECT_EQ(QEVMessageDataHandler::handler()->topTopics().size(), 3);

    // A pinned conversation offers unpinning.
    longPress(rowOf(3003));
    ASSERT_NE(onlySheet(), nullptr);
    EXPECT_EQ(onlySheet()->buttonTitles(), (QStringList{"删除", "取消置顶", "取消"}));
    QTest::mouseClick(onlySheet()->buttonAt(1), Qt::LeftButton);
    settle();
    // Unpinned, 3003 returns to its place by time: its message is 11 seconds old, that of 3005 is
    // 13, so it comes first.
    EXPECT_EQ(shape(), (QStringList{"3:3002,3004", "4:n,3003,3005"}));

    // Delete asks first; cancel keeps the conversation, "确定" deletes it.
    longPress(rowOf(3005));
    // Button 0 is "删除". It brings up the alert and leaves the conversation in place until the
    // alert's second button is clicked.
    QTest::mouseClick(onlySheet()->buttonAt(0), Qt::LeftButton);
    QEVAlertView* alert = QEVAlertView::visibleAlerts().value(0);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("删除选中对话，并清空对话中的所有消息，确定删除？"));
    QTest::mouseClick(alert->buttonAt(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(shape(), (QStringList{"3:3002,3004", "4:n,3003"}));
}

TEST_F(ConversationListTest, SwipeDeletesOnlyConversationRowsAndOnlyWhileConnected)
{
    launchList();
    receive({record(3002, SessionType::Person, QStringLiteral("早"), 5),
             record(3003, SessionType::Person, QStringLiteral("晚"), 6)},
            2);
    QEVMasterReceivedMsgCell* notice = noticeRow();
    ASSERT_NE(notice, nullptr);
    // The same drag that opens a conversation row further down, 150 pixels to the left, so the
    // notice row's refusal is not due to a short gesture.
    falen::test::drag(notice, QPoint(300, 30), QPoint(150, 30));
    EXPECT_FALSE(m_list->table()->indexPathForSwipedRow().isValid());

    QEVTopicCell* row = rowOf(3002);
    ASSERT_NE(row, nullptr);
    falen::test::drag(row, QPoint(300, 30), QPoint(150, 30));
    ASSERT_TRUE(m_list->table()->indexPathForSwipedRow().isValid());
    EXPECT_FALSE(row->timeLabel()->isVisibleTo(row)); // the button takes the time's place
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton); // no confirmation
    settle();
    // The swipe button deletes at once, unlike the sheet, and takes the topic out of the data
    // handler as well as out of the list.
    EXPECT_EQ(shape(), QStringList{"4:n,3003"});
    EXPECT_EQ(QEVMessageDataHandler::handler()->getTopicWithContactId(3002,
                                                                      TopicReceiverType::Contact),
              nullptr);

    // Without the connection: no swipe and no menu.
    m_standIn.peer()->abort();
    // The server's end is dropped, and the client learns of it when events run. Trying the
    // gestures before that would still find it connected.
    ASSERT_TRUE(QTest::qWaitFor([]() { return !QEVMessageHandler::handler()->isConnected(); }));
    row = rowOf(3003);
    falen::test::drag(row, QPoint(300, 30), QPoint(150, 30));
    EXPECT_FALSE(m_list->table()->indexPathForSwipedRow().isValid());
    longPress(row);
    EXPECT_TRUE(QEVActionSheet::visibleSheets().isEmpty());
}

// A message the server dates at the largest time it can write is dated when it arrived: a later
// message of another conversation comes above it, and a text the parent sends after it carries
// her own time, not one after the far date.
TEST_F(ConversationListTest, AMessageDatedFarAheadIsDatedWhenItArrived)
{
    launchList();
    DevMessageRecord far = record(3002, SessionType::Person, QStringLiteral("很久以后"), 0);
    far.timeMs = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC).toMSecsSinceEpoch();
    // Taken before the push. The later comparison can be exact because the test clock stands still
    // until the timeline is advanced.
    const QDateTime arrived = QEVClock::now();
    receive({far}, 1);
    // Within the waits of the connection: a later message, a second before the rebuild.
    m_timeline->advance(2'000);
    // Two seconds on, a message one second old is dated one second after the first one's arrival.
    // That puts 3003 above 3002, which could not happen had the far date been kept.
    receive({record(3003, SessionType::Person, QStringLiteral("刚到"), 1)}, 2);
    EXPECT_EQ(shape(), QStringList{"4:n,3003,3002"});
    const QEVTopicPtr topic =
        QEVMessageDataHandler::handler()->getTopicWithContactId(3002, TopicReceiverType::Contact);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->mLatestRecTime, arrived);

    // sendMessage() takes no conversation, so the current topic has to be set first.
    QEVMessageDataHandler::handler()->setTopic(topic);
    auto text = std::make_shared<QEVMessage>();
    text->mSenderId = kMe;
    text->mType = MessageContentType::Text;
    text->mContent = QStringLiteral("收到");
    text->msgtype = 2;
    text->mRecvTime = QEVClock::now();
    ASSERT_TRUE(QEVMessageDataHandler::handler()->sendMessage(text));
    // The send must leave the time at now. A topic still carrying the far date would show here as
    // a later time on the new message.
    EXPECT_EQ(text->mRecvTime, QEVClock::now());
}

TEST_F(ConversationListTest, UnreadMessagesAndTipsBadgeTheTabAndTheShortcuts)
{
    launchList();
    receive({record(3002, SessionType::Person, QStringLiteral("一"), 3),
             record(3002, SessionType::Person, QStringLiteral("二"), 2),
             record(3003, SessionType::Person, QStringLiteral("三"), 1)},
            3);
    homeworkTips(2, 2);
    // The tab adds up chat messages and tips: 3 + 2 = 5. A shortcut shows its own counter alone,
    // so homework has 2 and notices, at zero, hide their badge.
    EXPECT_EQ(m_shell->tabBar()->badgeValue(0), QStringLiteral("5"));
    QEVShortcutBarView* bar = m_list->shortcutBarView();
    EXPECT_EQ(bar->items().at(1)->badgeView()->text(), QStringLiteral("2"));
    EXPECT_FALSE(bar->items().at(0)->badgeView()->isVisibleTo(bar));
    EXPECT_EQ(rowOf(3002)->unreadLabel()->text(), QStringLiteral("2"));
    // The row shows the newest of its two messages, the one from 2 seconds ago.
    EXPECT_EQ(rowOf(3002)->messageLabel()->text(), QStringLiteral("二"));

    // Opening the homework screen clears its counter; while it is in front a homework tip
    // counts nothing.
    QTest::mouseClick(bar->items().at(1)->button(), Qt::LeftButton);
    ASSERT_TRUE(qobject_cast<QEVHomeWorkViewController*>(stack()->topViewController()));
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
    // One tip sent with the homework screen open, expected to leave the counter at 0; after the
    // pop the same tip counts.
    homeworkTips(1, 0);
    stack()->popViewController(false);
    homeworkTips(1, 1);
    // 3 unread messages and the one tip that came after the screen was closed make 4.
    EXPECT_EQ(m_shell->tabBar()->badgeValue(0), QStringLiteral("4"));

    // Above 99 the badges stop giving the number. The tab's sum is 150 + 4 and is shortened in the
    // same way.
    QEVTipsUnReadHandler::handler()->setUnReadNoticeCount(150);
    EXPECT_EQ(bar->items().at(0)->badgeView()->text(), QStringLiteral("99+"));
    EXPECT_EQ(m_shell->tabBar()->badgeValue(0), QStringLiteral("99+"));
}

// The counters ask the window which screen is in front: the tips screen itself, not one of its
// class under another tab, and no screen at all for type 30. Sign-out clears them.
TEST_F(ConversationListTest, TipsCountUnlessTheirScreenIsInFrontAndSignOutClearsThem)
{
    launchList();
    QEVTipsUnReadHandler* counters = QEVTipsUnReadHandler::handler();
    // Like homeworkTips() for a type of the caller's choice, without a check of its own. Waiting
    // for the 0x2106 answers also works when no counter is meant to move.
    const auto tips = [this](qint8 type, int count) {
        QList<DevMessageRecord> records;
        for (int i = 0; i < count; ++i)
            records << record(2001, type, QStringLiteral("通知"), 1);
        QEVMessagePacket packet = push(0x2103);
        DevWire::appendMessageRecords(packet, records);
        const int acks = int(m_requests.count(0x2106)) + count;
        serverSends(packet, [this, acks]() { return m_requests.count(0x2106) >= acks; });
    };
    m_list->sendNotice();
    ASSERT_TRUE(qobject_cast<QEVTeacherNoticeViewController*>(stack()->topViewController()));
    tips(SessionType::ClassNotice, 2);
    tips(SessionType::RedFlower, 1);
    tips(SessionType::Performance, 1);
    // The notice screen in front covers class notices and red flowers, so those three tips add
    // nothing. The performance tip belongs to another screen and counts.
    EXPECT_EQ(counters->unReadNoticeCount(), 0);
    EXPECT_EQ(counters->unReadPerformanceCount(), 1);

    // The same screen still open, but under another tab.
    m_shell->setSelectedIndex(1);
    // The notice screen is still the top of its own stack, but the second tab is selected now, so
    // it no longer keeps the tip from counting.
    tips(SessionType::ClassNotice, 1);
    EXPECT_EQ(counters->unReadNoticeCount(), 1);
    m_shell->setSelectedIndex(0);
    stack()->popViewController(false);
    m_list->goPerformanceView();
    tips(SessionType::GreenLeaf, 1);
    tips(SessionType::Homework, 1);
    // Opening the performance screen cleared the 1 from before, and the green leaf tip that came
    // while it was open added nothing. The homework tip has its own counter.
    EXPECT_EQ(counters->unReadPerformanceCount(), 0);
    EXPECT_EQ(counters->unReadHomeWorkCount(), 1);
    stack()->popViewController(false);

    // Sets the two counters by hand so that they are not zero when logout() has to clear them.
    counters->setUnReadMasterNoticeCount(2);
    counters->setUnReadPerformanceCount(3);
    QEVSetting::sharedSetting()->logout();
    EXPECT_EQ(counters->unReadNoticeCount(), 0);
    EXPECT_EQ(counters->unReadHomeWorkCount(), 0);
    EXPECT_EQ(counters->unReadPerformanceCount(), 0);
    EXPECT_EQ(counters->unReadMasterNoticeCount(), 0);
}

TEST_F(ConversationListTest, PushedNoticeShowsWithItsRedPointUntilTheNextPageReply)
{
    launchList();
    QEVMasterReceivedMsgCell* row = noticeRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("暂无管理员通知"));
    EXPECT_TRUE(m_requests.contains(0x6105)); // asked when the list appeared

    const DevMessageRecord pushed = record(2001, 0, QStringLiteral("周五全校大扫除"), 30);
    QEVMessagePacket notice = push(0x6107);
    DevWire::appendMessageRecords(notice, {pushed});
    // The red point is off before the push, so its appearing proves that the notice was taken in.
    // The row is fetched anew below because the table has been rebuilt.
    serverSends(notice, [this]() { return m_list->isShowRedPoint(); });
    row = noticeRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("周五全校大扫除"));
    EXPECT_TRUE(row->redPointView()->isVisibleTo(row));
    EXPECT_FALSE(row->timeLabel()->text().isEmpty()); // the record's time

    // Coming back to the list asks for the page again; its reply, which holds the pushed notice
    // (its id, its time in whole seconds), clears the point.
    m_requests.clear();
    m_list->goContactsView();
    stack()->popViewController(false);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return m_requests.contains(0x6105); }));
    // The reply is laid out by hand and, unlike a push, has no user id after the two shorts. The
    // client reads the fields one after another, so their order and widths must stay as they are.
    QEVMessagePacket page;
    page.appendShort(0x6106);
    page.appendShort(0);
    page.appendByte(1);
    page.appendByte(1);
    // The id ties this entry to the pushed notice. The time alone would not do, as the text form
    // below drops the milliseconds.
    page.appendLong(pushed.messageId);
    page.appendByte(1);
    page.appendLong(2001);
    page.appendUTF8String(QStringLiteral("王芳"));
    page.appendUTF8String(QString());
    page.appendUTF8String(QStringLiteral("周五全校大扫除"));
    page.appendByte(0);
    page.appendUTF8String(QDateTime::fromMSecsSinceEpoch(pushed.timeMs)
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The point is still showing here, so its going out marks the moment the reply was handled.
    serverSends(page, [this]() { return !m_list->isShowRedPoint(); });
    row = noticeRow();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->redPointView()->isVisibleTo(row));

    // A tap opens the notice list.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_TRUE(qobject_cast<QEVMasterMessageListViewController*>(stack()->topViewController()));
    // Its first page is never answered here: back to the conversations, which rest.
    stack()->popViewController(false);
}

// The row keeps the newest notice it knows whatever page came last: a page replaces it only with
// one as new. The server's ids tell notices of one second apart; a pushed notice shown without an
// id is compared by time, which pages give in whole seconds.
TEST(ConversationListNoticeRow, OnlyAPageAsNewAsTheRowReplacesIt)
{
    // A base on a whole second, so the offsets in the cases decide alone whether two notices fall
    // into the same second.
    const QDateTime second = QDateTime::fromSecsSinceEpoch(1'770'000'000);
    const auto notice = [&](qint64 id, qint64 msAfter) {
        QEVMasterMessage m;
        m.messageId = id;
        m.time = second.addMSecs(msAfter);
        return m;
    };
    // Between two notices of one second the ids decide: 5 loses to 15, while 15 and 16 are taken.
    // A shown notice with id 0 goes by the second: a page at 0 ms is as new as a push at 600 ms,
    // one from a minute earlier is not. An empty page replaces nothing, and a first page fills an
    // empty row.
    const struct {
        const char* name;
        QList<QEVMasterMessage> page;
        QList<QEVMasterMessage> shown;
        bool taken;
    } cases[] = {
        {"the newest page again", {notice(15, 0), notice(14, 0)}, {notice(15, 0)}, true},
        {"an older page of the same second", {notice(5, 0), notice(4, 0)}, {notice(15, 0)}, false},
        {"a newer notice", {notice(16, 0)}, {notice(15, 0)}, true},
        {"the page of a pushed notice", {notice(16, 0)}, {notice(0, 600)}, true},
        {"an older page after a push", {notice(5, -60'000)}, {notice(0, 600)}, false},
        {"an empty page", {}, {notice(15, 0)}, false},
        {"nothing shown yet", {notice(5, 0)}, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QEVMessageViewController::isNewerNoticePage(c.page, c.shown), c.taken) << c.name;
}

// Without an avatar a section with the prompt stands above the notice row. A tap on it opens the
// user's own page, and the first avatar makes it go away.
TEST_F(ConversationListTest, AvatarPromptLeadsUntilTheFirstAvatar)
{
    launchList(false);
    EXPECT_EQ(shape(), (QStringList{"1:p", "4:n"}));
    QEVTableViewCell* prompt = m_list->table()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_TRUE(qobject_cast<QEVUserChildViewController*>(stack()->topViewController()));
    stack()->popViewController(false);

    QEVSetting::sharedSetting()->setAvatarURL(QStringLiteral("http://127.0.0.1:9/me.jpg"));
    // Posted by hand here, because the list is expected to rebuild on this notification without a
    // direct call to updateUI().
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyUserInfoHasUpdated));
    settle();
    EXPECT_EQ(shape(), QStringList{"4:n"});
}

TEST_F(ConversationListTest, ErrorBarFollowsTheNetworkAndTheRedPointTheRequests)
{
    launchList();
    QWidget* header = m_list->table()->tableHeaderView();
    ASSERT_EQ(header, m_list->tableHeaderContainer());
    EXPECT_EQ(header->height(), QEVShortcutBarView::kHeight);
    QEVNetworkMonitor::setReachableForTesting(false);
    // The monitor's answer is switched first and the notification sent second, since the list
    // looks at the network when the notification comes. The same one is posted when the network is
    // back, so the answer makes the difference, not the message.
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange));
    // The error bar adds its 44 to the header and pushes the shortcuts down by as much, so they
    // are not covered. Back online the header has its former height.
    EXPECT_EQ(header->height(), QEVShortcutBarView::kHeight + 44);
    EXPECT_TRUE(m_list->netErrorView()->isVisibleTo(header));
    EXPECT_EQ(m_list->shortcutBarView()->y(), 44);
    QEVNetworkMonitor::setReachableForTesting(true);
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange));
    EXPECT_EQ(header->height(), QEVShortcutBarView::kHeight);

    QEVRedPointView* point = m_list->redPointView();
    ASSERT_NE(point, nullptr);
    // Asked relative to the shell, as the point lies over the navigation bar's corner and not in
    // the table.
    EXPECT_FALSE(point->isVisibleTo(m_shell));
    QEVContactDataHandler::handler()->setApplyContactsCount(2);
    EXPECT_TRUE(point->isVisibleTo(m_shell));
    EXPECT_EQ(point->geometry(), QRect(QEVWindow::kWidth - 20, 30, 10, 10));
    // Another screen on top hides it whatever the count does, until the list is back.
    m_list->goContactsView();
    EXPECT_FALSE(point->isVisibleTo(m_shell));
    // A new count must not bring the point up over the contacts screen. It is remembered all the
    // same and shows once the list is back.
    QEVContactDataHandler::handler()->setApplyContactsCount(3);
    EXPECT_FALSE(point->isVisibleTo(m_shell));
    stack()->popViewController(false);
    EXPECT_TRUE(point->isVisibleTo(m_shell));
    QEVContactDataHandler::handler()->setApplyContactsCount(0);
    EXPECT_FALSE(point->isVisibleTo(m_shell));
}

TEST_F(ConversationListTest, TapsOpenTheirScreens)
{
    launchList();
    receive({record(3002, SessionType::Person, QStringLiteral("你好"), 5)}, 1);
    QTest::mouseClick(rowOf(3002), Qt::LeftButton, {}, QPoint(200, 30));
    auto* chat = qobject_cast<QEVChatViewController*>(stack()->topViewController());
    ASSERT_NE(chat, nullptr);
    // Opening the chat makes the row's topic the current one, the same object and not a copy. The
    // row is looked up twice because opening the chat may have changed the table.
    EXPECT_EQ(QEVMessageDataHandler::handler()->topic(), rowOf(3002) ? rowOf(3002)->topic()
                                                                      : nullptr);
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    stack()->popViewController(false);

    // Shortcut position, the class name of the screen it opens and the analytics event it reports.
    // inherits() compares the name through the meta-object, so the screen's class needs a
    // Q_OBJECT.
    const struct {
        int item;
        const char* screen;
        const char* event;
    } cases[] = {{0, "QEVTeacherNoticeViewController", "event_receive_notification"},
                 {1, "QEVHomeWorkViewController", "event_receive_homework"},
                 {2, "QEVPerformanceViewController", "event_receive_performance"},
                 {3, "QEVCourseTableViewController", "event_curriculum"}};
    for (const auto& c : cases) {
        QTest::mouseClick(m_list->shortcutBarView()->items().at(c.item)->button(), Qt::LeftButton);
        EXPECT_TRUE(stack()->topViewController()->inherits(c.screen));
        EXPECT_EQ(m_platform->analytics->events.last(), QLatin1String(c.event));
        // The first two shortcuts also set the shared isNoticeText flag: true for notices, false
        // for homework. For the others the test makes no statement about it.
        if (c.item < 2) {
            EXPECT_EQ(QEVSetting::sharedSetting()->isNoticeText(), c.item == 0);
        }
        // Back to the list before the next round, since the bar being clicked belongs to it.
        stack()->popViewController(false);
    }
    // Emits the item's signal directly, without a click on the navigation bar.
    m_list->navigationRightItem()->triggered();
    EXPECT_TRUE(qobject_cast<QEVContactsViewController*>(stack()->topViewController()));
}

} // namespace

namespace {

// Lets pending layout and paint events run before the window is grabbed, or the picture could show
// the state before the last change. A failed assertion ends this helper and not the test, so the
// remaining pictures are still taken.
void saveWindow(QEVWindow* window, const QString& name)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(falen::test::screenshotDirectory() + QLatin1Char('/') + name));
}

// Builds one crowded list and saves it in four states: as it is, with the error bar, with the
// long-press sheet, and with the avatar prompt. The steps share one window, so a state has to be
// undone where the next picture should be without it.
TEST_F(ConversationListTest, Screenshots)
{
    launchList();
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    receive({record(3002, SessionType::Person, QStringLiteral("李明妈妈好，周六一起去图书馆吗？"),
                    120),
             record(3003, SessionType::Person, QStringLiteral("收到，谢谢！"), 3600),
             record(3003, SessionType::Person, QStringLiteral("明天见"), 3500),
             record(3004, SessionType::Person, QStringLiteral("好的"), 2 * 86400)},
            4);
    // Raises the single unread message of 3002 to 121, to show a three-digit count without pushing
    // that many messages.
    for (int i = 0; i < 120; ++i)
        rowOf(3002)->topic()->setUnReadMsg(rowOf(3002)->topic()->unReadMsg() + 1);
    QEVMessagePacket notice = push(0x6107);
    DevWire::appendMessageRecords(notice,
                                  {record(2001, 0, QStringLiteral("本周五下午全校大扫除，请家长提醒孩子带抹布。"), 600)});
    serverSends(notice, [this]() { return m_list->isShowRedPoint(); });
    homeworkTips(2, 2);
    QEVTipsUnReadHandler::handler()->setUnReadPerformanceCount(1);
    // Pins 3004, so the picture has a pinned section although that message is two days old.
    ASSERT_TRUE(messages->setTopicTop(rowOf(3004)->topic()));
    QEVContactDataHandler::handler()->setApplyContactsCount(1);
    settle();
    // The unread count was changed on the topic itself, so the table is told to draw its cells
    // again before the picture.
    m_list->table()->reloadData();
    saveWindow(window(), QStringLiteral("conversation-list.png"));

    QEVNetworkMonitor::setReachableForTesting(false);
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange));
    saveWindow(window(), QStringLiteral("conversation-list-error-bar.png"));
    // Takes the error bar away again for the pictures that follow.
    QEVNetworkMonitor::setReachableForTesting(true);
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange));

    longPress(rowOf(3003));
    ASSERT_NE(onlySheet(), nullptr);
    saveWindow(window(), QStringLiteral("conversation-list-sheet.png"));
    // Button 2 is "取消". It closes the sheet without touching the conversation, so the last picture
    // shows the list alone.
    QTest::mouseClick(onlySheet()->buttonAt(2), Qt::LeftButton);

    // An empty avatar address brings the prompt back. The list has to be rebuilt and settled
    // before the picture is taken.
    QEVSetting::sharedSetting()->setAvatarURL(QString());
    m_list->updateUI();
    settle();
    saveWindow(window(), QStringLiteral("conversation-list-avatar-prompt.png"));
}

} // namespace
