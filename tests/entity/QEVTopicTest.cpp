/*
 * Builds topics by hand and checks what addMsg and reorderMsg do to mMsgs, which holds the
 * conversation newest first. addMsg finds a message's place from its time and ids, so messages
 * need not arrive in order; reorderMsg has to be called once those fields change on a message
 * already held. Messages are shared pointers, so the comparisons are of identity, not content.
 */
#include "entity/QEVTopic.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicMulti.h"

#include <gtest/gtest.h>

namespace {
QEVMessagePtr messageAt(qint64 secs) {
    auto message = std::make_shared<QEVMessage>();
    message->mRecvTime = QDateTime::fromSecsSinceEpoch(secs);
    return message;
}
} // namespace

TEST(QEVTopicTest, NewConversationIsUnstored) {
    QEVTopic topic(42, TopicReceiverType::Contact);
    EXPECT_EQ(topic.mTopicId, -1);
    EXPECT_EQ(topic.unReadMsg(), 0);
    EXPECT_TRUE(topic.mCreateTime.isValid());
    EXPECT_EQ(topic.getContactIds(), QList<qint64>{42});
    EXPECT_EQ(topic.receiverList(), nullptr);
}

// Messages take their place whatever order they come in: by time, then the server's id, then
// the local id of own messages the server has not accepted yet (server id 0).
TEST(QEVTopicTest, AddMsgKeepsTheConversationOrder) {
    // At second 200 the two with server id 0 count as older than ids 3, 4 and 11, and local ids 7
    // and 8 decide between them. Server ids compare as numbers, 4 before 11, and local id 9 does
    // not push server id 3 behind 4.
    const struct {
        qint64 secs, serverId, localId;
    } oldestFirst[] = {{100, 9, 1}, {200, 0, 7}, {200, 0, 8}, {200, 3, 9},
                       {200, 4, 2}, {200, 11, 3}, {300, 1, 4}};
    const QList<QList<int>> arrivals = {
        {0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {3, 0, 6, 2, 5, 1, 4}};
    for (const QList<int>& arrival : arrivals) {
        SCOPED_TRACE(testing::PrintToString(arrival));
        QEVTopic topic(42, TopicReceiverType::Contact);
        topic.mTopicId = 5;
        QList<QEVMessagePtr> made;
        for (const auto& m : oldestFirst) {
            made << messageAt(m.secs);
            made.last()->setMOriginateMessageID(m.serverId);
            made.last()->msgId = m.localId;
        }
        // Message 1 alone is added with true as second argument, which makes the unread count 1.
        for (const int i : arrival)
            topic.addMsg(made[i], i == 1);
        QList<QEVMessagePtr> expected(made.crbegin(), made.crend());
        EXPECT_EQ(topic.mMsgs, expected);
        EXPECT_EQ(made[0]->mTopicId, 5);
        EXPECT_EQ(topic.unReadMsg(), 1);
        // The latest time stays 300 even where that message comes first and older ones follow.
        EXPECT_EQ(topic.mLatestRecTime, QDateTime::fromSecsSinceEpoch(300));
    }
}

// A sent message gets the server's time and id on acceptance and moves to their place.
TEST(QEVTopicTest, ReorderMsgMovesAnAcceptedMessage) {
    QEVTopic topic(42, TopicReceiverType::Contact);
    auto received = messageAt(200);
    received->setMOriginateMessageID(50);
    auto sent = messageAt(250); // this machine's clock runs ahead
    sent->msgId = 2;
    topic.addMsg(received, false);
    topic.addMsg(sent, false);
    ASSERT_EQ(topic.mMsgs.first(), sent);
    EXPECT_FALSE(topic.reorderMsg(sent)) << "already in place";

    sent->mRecvTime = QDateTime::fromSecsSinceEpoch(190);
    sent->setMOriginateMessageID(49);
    // At 190 it falls behind the received one at 200, so a move is reported.
    EXPECT_TRUE(topic.reorderMsg(sent));
    EXPECT_EQ(topic.mMsgs, (QList<QEVMessagePtr>{received, sent}));
    EXPECT_FALSE(topic.reorderMsg(messageAt(1))) << "not loaded";
}

TEST(QEVTopicTest, MultiReceiversAreItsContactIds) {
    QEVTopicMulti topic(-1, {3, 1, 2});
    EXPECT_EQ(topic.mReceiverType, TopicReceiverType::MultiContact);
    EXPECT_EQ(topic.getContactIds(), (QList<qint64>{3, 1, 2}));
    ASSERT_NE(topic.receiverList(), nullptr);
}
