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

TEST(QEVTopicTest, AddMsgOrdersByLaterFlagAndCountsUnread) {
    QEVTopic topic(42, TopicReceiverType::Contact);
    topic.mTopicId = 5;
    auto middle = messageAt(200);
    auto newer = messageAt(300);
    auto older = messageAt(100);
    topic.addMsg(middle, false, true);
    topic.addMsg(newer, true, true);
    topic.addMsg(older, false, false);
    ASSERT_EQ(topic.mMsgs.size(), 3);
    EXPECT_EQ(topic.mMsgs[0], newer);
    EXPECT_EQ(topic.mMsgs[2], older);
    EXPECT_EQ(older->mTopicId, 5);
    EXPECT_EQ(topic.unReadMsg(), 1);
    EXPECT_EQ(topic.mLatestRecTime, QDateTime::fromSecsSinceEpoch(300));
}

TEST(QEVTopicTest, MultiReceiversAreItsContactIds) {
    QEVTopicMulti topic(-1, {3, 1, 2});
    EXPECT_EQ(topic.mReceiverType, TopicReceiverType::MultiContact);
    EXPECT_EQ(topic.getContactIds(), (QList<qint64>{3, 1, 2}));
    ASSERT_NE(topic.receiverList(), nullptr);
}
