#include "model/handler/QEVSyncSessionManager.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "store/QEVSQLiteHandler.h"

using falen::test::CoreDataFixture;

namespace {
SessionInfoPtr session(qint64 index, qint8 type, qint64 topicId) {
    auto info = std::make_shared<SessionInfo>();
    info->sessionIndex = index;
    info->sessionType = type;
    info->topicId = topicId;
    return info;
}
} // namespace

class QEVSyncSessionManagerTest : public CoreDataFixture {};

TEST_F(QEVSyncSessionManagerTest, SessionsRoundTripThroughTheStore) {
    auto* manager = QEVSyncSessionManager::instance();
    manager->loadSessions();
    EXPECT_TRUE(manager->sessions().isEmpty());

    QEVSQLiteHandler::handler().insertMessageSyncSessionWithSessions({session(9, 0, 1)});
    manager->setSessions({session(0, 0, -1), session(0, 1, -1), session(1, 2, 5)});
    manager->saveData();
    EXPECT_EQ(QEVSQLiteHandler::handler().querySessions().size(), 3);

    manager->sessions()[1]->topicId = 8;
    manager->updateTopicId(*manager->sessions()[1]);
    manager->logout();
    EXPECT_TRUE(manager->sessions().isEmpty());
    EXPECT_EQ(manager->syncIndex(), 0);
    manager->loadSessions();
    ASSERT_EQ(manager->sessions().size(), 3);
    EXPECT_EQ(manager->sessions()[1]->topicId, 8);
    EXPECT_EQ(manager->sessions()[2]->sessionType, 2);
    EXPECT_FALSE(manager->sessions()[0]->receiverIds);

    // With sessions in memory the store is not read again.
    QEVSQLiteHandler::handler().insertMessageSyncSessionWithSessions({});
    manager->loadSessions();
    EXPECT_EQ(manager->sessions().size(), 3);
}

TEST_F(QEVSyncSessionManagerTest, SessionOfAConversationCarriesItsContactIds) {
    auto* manager = QEVSyncSessionManager::instance();
    manager->setSessions({session(3, 0, 42)});
    manager->saveData();
    QEVTopicMulti topic(42, {7, 8});
    topic.mTopicId = 42;
    const SessionInfoPtr found = manager->getSessionByTopic(topic);
    ASSERT_TRUE(found);
    EXPECT_NE(found, manager->sessions()[0]);
    EXPECT_EQ(found->sessionIndex, 3);
    EXPECT_EQ(found->receiverIds, (QList<qint64>{7, 8}));
    topic.mTopicId = 43;
    EXPECT_FALSE(manager->getSessionByTopic(topic));
}

TEST(QEVAppMsgDataHandlerTest, WebAppPushChangesNoCounter) {
    QEVAppMsgDataHandler::resetForTesting();
    auto* handler = QEVAppMsgDataHandler::handler();
    handler->setUnreadStudyAppMsgCount(2);
    QEVNotificationCenter::defaultCenter()->post(QEVDidPushAppMessageNotification);
    EXPECT_EQ(handler->unreadStudyAppMsgCount(), 2);
    EXPECT_EQ(handler->unreadFindAppMsgCount(), 0);
    handler->logout();
    EXPECT_EQ(handler->unreadStudyAppMsgCount(), 0);
    QEVAppMsgDataHandler::resetForTesting();
}
