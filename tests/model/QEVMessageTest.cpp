/*
 * Runs a QEVMessage's wait for its server acknowledgement on hand-fired timers and a fake
 * connection, so loss of connection and expiry happen when a test says so. A waiting test starts
 * the watchdog with startWaitForCheckStatus, then reads the receivers' states, the active timers
 * and the number of status notifications.
 */
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeChatConnection.h"
#include "model/ManualTimers.h"
#include "model/entity/QEVChatTypes.h"
#include "model/entity/QEVMessage.h"

#include <QObject>
#include <gtest/gtest.h>

using falen::test::FakeChatConnection;
using falen::test::ManualTimers;

namespace {

// Counts the posts of every message, so a test with two messages must add up their totals. The
// callback holds this, which ties the spy to the place it was built in.
struct StatusSpy {
    QObject context;
    int count = 0;
    StatusSpy()
    {
        QEVNotificationCenter::defaultCenter()->observe(QEVNotifySendMessageStatusChanged,
                                                        &context,
                                                        [this](const QVariant&) { ++count; });
    }
};

// The server id stays unset, so the message counts as unacknowledged. Receivers are numbered from
// 100: sentMessage(3) gives 100, 101 and 102, all Sending.
QEVMessagePtr sentMessage(int receivers)
{
    auto message = std::make_shared<QEVMessage>();
    message->msgId = 7;
    for (int i = 0; i < receivers; ++i)
        message->mReceivers.append({7, 0, 100 + i, MessageState::Sending});
    return message;
}

} // namespace

TEST(QEVMessageTest, EqualityIsByServerIdAlone)
{
    QEVMessage a;
    QEVMessage b;
    a.mContent = QStringLiteral("one");
    b.mContent = QStringLiteral("two");
    EXPECT_TRUE(a.isEqual(b)); // both unacknowledged
    a.setMOriginateMessageID(1);
    b.setMOriginateMessageID(2);
    EXPECT_FALSE(a.isEqual(b));
    b.setMOriginateMessageID(1);
    EXPECT_TRUE(a.isEqual(b));
}

TEST(QEVMessageTest, OfflineHandOverMarksEveryReceiverOfflineWithoutTimer)
{
    ManualTimers timers;
    FakeChatConnection connection;
    connection.connected = false;
    StatusSpy spy;
    auto message = sentMessage(3);
    message->startWaitForCheckStatus();
    for (const auto& receiver : message->mReceivers)
        EXPECT_EQ(receiver.msgState, MessageState::Offline);
    // One post covers all three receivers, not one each.
    EXPECT_EQ(spy.count, 1);
    EXPECT_EQ(timers.activeCount(), 0);

    // The offline attempt leaves the message able to start again: this call arms the timer and
    // posts once more, 1 + 1 = 2.
    connection.connected = true;
    message->startWaitForCheckStatus();
    EXPECT_EQ(timers.activeCount(), 1);
    EXPECT_EQ(spy.count, 2);
}

TEST(QEVMessageTest, WatchdogExpiryTimesOutAndAcknowledgementStopsIt)
{
    ManualTimers timers;
    FakeChatConnection connection;
    StatusSpy spy;

    auto expired = sentMessage(2);
    expired->startWaitForCheckStatus();
    timers.fireAll();
    for (const auto& receiver : expired->mReceivers)
        EXPECT_EQ(receiver.msgState, MessageState::TimedOut);
    EXPECT_EQ(spy.count, 2);
    // A server id arriving after the expiry posts nothing more.
    expired->setMOriginateMessageID(900);
    EXPECT_EQ(spy.count, 2);

    auto acknowledged = sentMessage(2);
    acknowledged->startWaitForCheckStatus();
    acknowledged->setMOriginateMessageID(901);
    // The same id again must post nothing: 2 posts from the expired message, then start and
    // acknowledgement make 4.
    acknowledged->setMOriginateMessageID(901);
    EXPECT_EQ(spy.count, 4); // one for the start, one for the acknowledgement
    EXPECT_FALSE(acknowledged->isWaitingForCheckStatus());
    timers.fireAll();
    for (const auto& receiver : acknowledged->mReceivers)
        EXPECT_EQ(receiver.msgState, MessageState::Sending);
}

TEST(QEVMessageTest, ExpiryNeverTimesOutAnAcceptedMessage)
{
    ManualTimers timers;
    FakeChatConnection connection;
    auto message = sentMessage(1);
    message->startWaitForCheckStatus();
    message->mReceivers[0].msgState = MessageState::Accepted;
    message->setMOriginateMessageID(5);
    // Called directly, since the acknowledgement has already stopped the timer and firing it would
    // check nothing.
    message->doCheckMsgRecevierState();
    EXPECT_EQ(message->mReceivers[0].msgState, MessageState::Accepted);
}
