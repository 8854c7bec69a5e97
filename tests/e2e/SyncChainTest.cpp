#include "e2e/ClientCore.h"

#include "foundation/QEVNotificationCenter.h"
#include "model/entity/QEVChatTypes.h"
#include "model/entity/QEVForum.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "store/QEVSQLiteHandler.h"

#include <gtest/gtest.h>

using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

const QString kPhone = QStringLiteral("13900000001");
const QString kPassword = QStringLiteral("demo1234");

int storedMessages(qint64 contactId)
{
    const auto topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
        contactId, TopicReceiverType::Contact);
    return topic ? QEVSQLiteHandler::handler().queryMessageWithTopicId(topic->mTopicId).size() : 0;
}

} // namespace

// First sign-in on a new device: activation, login, full address book, the cloud history page by
// page, the class boards, then the main shell. A second launch skips what did not change.
TEST(SyncChainTest, FreshSignInThenAutoLoginSkipsWhatIsUnchanged)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);

    int boards = -1;
    QObject context;
    auto observeBoards = [&] {
        QEVNotificationCenter::defaultCenter()->observe(
            QString::fromLatin1(QEVNotifyForumList), &context, [&](const QVariant& object) {
                boards = int(object.value<QList<std::shared_ptr<QEVForum>>>().size());
            });
    };
    observeBoards();
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    EXPECT_TRUE(core.handled.contains(0x1202)); // activation
    EXPECT_TRUE(core.handled.contains(0x1212)); // full address book
    EXPECT_EQ(core.handled.count(0x2113), 3);   // one page per cloud session
    EXPECT_EQ(boards, 1);
    // The progress screen: 0, then one step per session.
    ASSERT_EQ(core.router.progress_.size(), 4);
    EXPECT_FLOAT_EQ(core.router.progress_.first(), 0.0f);
    EXPECT_FLOAT_EQ(core.router.progress_.last(), 1.0f);

    EXPECT_EQ(QEVContactDataHandler::handler()->contacts().size(), 2);
    EXPECT_EQ(storedMessages(3002), 2);
    // The teacher's class message lands in the teacher's conversation.
    EXPECT_EQ(storedMessages(2001), 3);
    EXPECT_EQ(QEVSyncSessionManager::instance()->sessions().size(), 3);

    // Launch again on the same device: auto-login, no download, no cloud history.
    core.router.progress_.clear();
    ASSERT_TRUE(core.restart());
    observeBoards();
    EXPECT_FALSE(core.handled.contains(0x1202));
    EXPECT_TRUE(core.handled.contains(0x1102));
    EXPECT_FALSE(core.handled.contains(0x1212));
    EXPECT_FALSE(core.handled.contains(0x2111));
    EXPECT_FALSE(core.handled.contains(0x2113));
    EXPECT_TRUE(core.router.progress_.isEmpty());
    EXPECT_EQ(QEVContactDataHandler::handler()->contacts().size(), 2);
    QEVMessageDataHandler::handler()->loadTopics();
    EXPECT_EQ(storedMessages(3002), 2);
}

TEST(SyncChainTest, RefusedLoginTurnsAutoLoginOff)
{
    DevServer server{{QStringLiteral("--refuse"), QStringLiteral("0x1201:0x1202:1:帐号已停用")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    QString refusal;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVUserActiveFaildNotifaction), &context,
        [&](const QVariant& object) { refusal = object.toString(); });
    EXPECT_FALSE(core.signIn(kPhone, kPassword));
    EXPECT_EQ(refusal, QStringLiteral("帐号已停用"));
}
