/*
 * Checks the life of a chat message: equality by server id, the delivery watchdog with the status
 * notifications it causes, and reading a message record from a packet. A manual timeline stands in
 * for real time, so expiry happens when a test advances it. The fake connection decides whether a
 * hand-over counts as online, and StatusSpy counts the notifications. Receivers hold the delivery
 * state, while the server id on the message is what ends the wait.
 */
#include "entity/QEVMessage.h"
#include "entity/QEVChatTypes.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeChatConnection.h"
#include "network/QEVData.h"
#include "network/QEVMessagePacket.h"

#include <QObject>
#include <gtest/gtest.h>

using falen::test::FakeChatConnection;

namespace {

// The handler captures this, so a spy has to stay at its address while it observes.
struct StatusSpy {
    QObject context;
    int count = 0;
    StatusSpy() {
        QEVNotificationCenter::defaultCenter()->observe(QEVNotifySendMessageStatusChanged, &context,
                                                        [this](const QVariant&) { ++count; });
    }
};

// Receivers get the ids 100, 101 and so on, carry the message's own msgId 7 and begin as Sending.
QEVMessagePtr sentMessage(int receivers) {
    auto message = std::make_shared<QEVMessage>();
    message->msgId = 7;
    for (int i = 0; i < receivers; ++i)
        message->mReceivers.append({7, 0, 100 + i, MessageState::Sending});
    return message;
}

} // namespace

TEST(QEVMessageTest, EqualityIsByServerIdAlone) {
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

TEST(QEVMessageTest, OfflineHandOverMarksEveryReceiverOfflineWithoutTimer) {
    // Neither the timeline nor the connection is passed to the message, so both are set up before
    // the wait starts.
    QEVManualTimeline timeline;
    FakeChatConnection connection;
    connection.connected = false;
    StatusSpy spy;
    auto message = sentMessage(3);
    message->startWaitForCheckStatus();
    for (const auto& receiver : message->mReceivers)
        EXPECT_EQ(receiver.msgState, MessageState::Offline);
    // One notification covers the whole message, not one per receiver.
    EXPECT_EQ(spy.count, 1);
    EXPECT_EQ(timeline.activeTimerCount(), 0);

    connection.connected = true;
    // An offline attempt doesn't use the message up: the same object can be handed over again, and
    // this time the watchdog runs.
    message->startWaitForCheckStatus();
    EXPECT_EQ(timeline.activeTimerCount(), 1);
    EXPECT_EQ(spy.count, 2);
}

TEST(QEVMessageTest, WatchdogExpiryTimesOutAndAcknowledgementStopsIt) {
    QEVManualTimeline timeline;
    FakeChatConnection connection;
    StatusSpy spy;

    auto expired = sentMessage(2);
    expired->startWaitForCheckStatus();
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    for (const auto& receiver : expired->mReceivers)
        EXPECT_EQ(receiver.msgState, MessageState::TimedOut);
    // One for the start and one for the expiry.
    EXPECT_EQ(spy.count, 2);
    // A server id arriving after the expiry (a late acceptance) is announced once, so that the
    // failure the expiry showed goes.
    expired->setMOriginateMessageID(900);
    // Setting an id the message already has announces nothing, so the count rises from 2 to 3 and
    // not to 4.
    expired->setMOriginateMessageID(900);
    EXPECT_EQ(spy.count, 3);

    auto acknowledged = sentMessage(2);
    acknowledged->startWaitForCheckStatus();
    acknowledged->setMOriginateMessageID(901);
    acknowledged->setMOriginateMessageID(901);
    EXPECT_EQ(spy.count, 5); // one for the start, one for the acknowledgement
    EXPECT_FALSE(acknowledged->isWaitingForCheckStatus());
    // Letting the full timeout pass shows the watchdog really stopped: the receivers stay Sending,
    // since the server id by itself doesn't change their state.
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    for (const auto& receiver : acknowledged->mReceivers)
        EXPECT_EQ(receiver.msgState, MessageState::Sending);
}

TEST(QEVMessageTest, ExpiryNeverTimesOutAnAcceptedMessage) {
    QEVManualTimeline timeline;
    FakeChatConnection connection;
    auto message = sentMessage(1);
    message->startWaitForCheckStatus();
    message->mReceivers[0].msgState = MessageState::Accepted;
    message->setMOriginateMessageID(5);
    // Called by hand to act as an expiry that comes after acceptance; it must leave the Accepted
    // receiver alone.
    message->doCheckMsgRecevierState();
    EXPECT_EQ(message->mReceivers[0].msgState, MessageState::Accepted);
}

namespace {
//! One message record as the server writes it.
QEVMessagePacket messageRecord(qint32 kind, qint32 contentLength, const QByteArray& content,
                               qint8 replyByte) {
    QEVMessagePacket packet;
    packet.appendLong(501); // message id
    packet.appendLong(77);  // sender
    packet.appendByte(1);   // session type
    packet.appendLong(9);   // session id
    packet.appendInt(kind);
    // The voice length is in the record only when bit 4 of the kind is set, as in 4 and 5. A
    // reader that tested for equality with 4 would misread kind 5 and shift the fields after it.
    if (kind & 4)
        packet.appendInt(12); // voice length
    packet.appendLong(1500);  // 1.5 s after 1970
    packet.appendInt(contentLength);
    packet.appendData(content);
    packet.appendByte(replyByte);
    packet.appendByte(1); // silent
    return packet;
}
} // namespace

TEST(QEVMessageTest, ReadsOneMessageRecord) {
    struct Case {
        qint32 kind;
        qint32 contentLength;
        QByteArray content;
        qint8 replyByte;
        qint32 length;
        QString text;
        qint64 reply;
    };
    // The reply byte maps by sign: -1 is None, 0 is Requested, and 1 and 5 are both Replied. A
    // content length of -3 comes with no bytes and reads as empty text.
    const Case cases[] = {
        {1, 5, "hello", -1, 0, QStringLiteral("hello"), MessageReplyState::None},
        {2, 3, "a/b", 0, 0, QStringLiteral("a/b"), MessageReplyState::Requested},
        {5, 0, "", 1, 12, QString(), MessageReplyState::Replied},
        {4, -3, "", 5, 12, QString(), MessageReplyState::Replied},
    };
    for (const Case& c : cases) {
        QEVMessagePacket packet = messageRecord(c.kind, c.contentLength, c.content, c.replyByte);
        QEVMessage message;
        message.read(packet);
        EXPECT_EQ(message.mOriginateMessageID(), 501);
        EXPECT_EQ(message.mSenderId, 77);
        EXPECT_EQ(message.sessionType, 1);
        EXPECT_EQ(message.mType, quint64(c.kind));
        EXPECT_EQ(message.length, c.length) << c.kind;
        EXPECT_EQ(message.mRecvTime.toMSecsSinceEpoch(), 1500);
        EXPECT_EQ(message.mContent, c.text);
        // Even without content the text is empty and not null.
        EXPECT_FALSE(message.mContent.isNull());
        EXPECT_EQ(message.reply, c.reply);
        EXPECT_TRUE(message.silent);
        EXPECT_EQ(packet.currentPostion(), packet.data().size());
    }
}

TEST(QEVMessageTest, ShortRecordRaises) {
    QEVMessagePacket full = messageRecord(1, 5, "hello", 0);
    // The lost byte is the silent flag, the last field, so the read raises even though the fields
    // before it are complete.
    QEVMessagePacket cut(full.data().left(full.data().size() - 1));
    QEVMessage message;
    EXPECT_THROW(message.read(cut), QEVPacketRangeError);
}
