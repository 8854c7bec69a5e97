// The client core against the local service when the service loses an answer or another program
// holds the store for a moment: what the parent sends again arrives once, and what arrives for
// her is kept without the connection starting again.
#include "e2e/ClientCore.h"

#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/FalenConfig.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "support/OutsideStoreLock.h"

#include <QTest>
#include <gtest/gtest.h>

using falen::devserver::test::RawClient;
using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

const QString kPhone = QStringLiteral("13900000001");
const QString kPassword = QStringLiteral("demo1234");
constexpr qint64 kParent = 3001;
constexpr qint64 kOtherParent = 3002;

qint64 storedTextsSaying(const QString& prefix) {
    qint64 count = 0;
    if (QEVSQLiteDatabase* db = QEVSQLiteHandler::handler().db())
        db->select(
            "select count(*) from message_table where message_content like ?",
            [&](const QEVSQLiteDatabase::Row& row) { count = row.int64(0); },
            prefix + QStringLiteral("%"));
    return count;
}

} // namespace

// The service reads the first send of a text and never answers it; the text shows as not sent.
// Sent again, it reaches the service, once, and shows as sent.
TEST(ConnectionRecoveryTest, ATextSentAgainAfterAnUnansweredSendArrivesOnce) {
    DevServer server{{QStringLiteral("--unanswered"), QStringLiteral("0x2101"),
                      QStringLiteral("--unanswered-times"), QStringLiteral("1")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QStringLiteral("1500"));
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    chats->setTopic(std::make_shared<QEVTopic>(kOtherParent, TopicReceiverType::Contact));
    auto text = std::make_shared<QEVMessage>();
    text->mSenderId = kParent;
    text->mType = MessageContentType::Text;
    text->mContent = QStringLiteral("第一次没有回音");
    text->mRecvTime = QDateTime::currentDateTime();
    text->msgtype = 2;
    ASSERT_TRUE(chats->sendMessage(text));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return text->mReceivers.value(0).msgState == MessageState::TimedOut; }, 10000));

    ASSERT_TRUE(chats->reSendMessage(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->mOriginateMessageID() != 0; }, 10000));
    EXPECT_EQ(text->mReceivers.value(0).msgState, qint64(MessageState::Accepted));
    const char* onService = "SELECT count(*) FROM chat_messages WHERE sender = ? "
                            "AND CAST(content AS TEXT) = '第一次没有回音'";
    EXPECT_EQ(server.stateValue(onService, kParent), QStringLiteral("1"));
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QString());
}

// Four short moments in which another program holds the store while texts arrive: each text is
// kept once the lock ends, on the connection that brought it, which never starts again.
TEST(ConnectionRecoveryTest, ShortOutsideLocksWhileTextsArriveCostNoNewConnection) {
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    auto other = falen::devserver::test::signedInClient(server.tcpPort(), kOtherParent,
                                                        QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    const QString tag = QStringLiteral("锁住时收到");
    const QString path = QEVSQLiteHandler::handler().db()->path();
    for (int lock = 1; lock <= 4; ++lock) {
        SCOPED_TRACE(lock);
        falen::test::OutsideStoreLock holder(path);
        ASSERT_TRUE(holder.isHolding());
        const qsizetype pushes = core.handled.count(0x2103);
        other->send(
            falen::devserver::test::textRequest(lock, kParent, tag + QString::number(lock)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.count(0x2103) > pushes; }, 10000));
        EXPECT_EQ(storedTextsSaying(tag), lock - 1) << "held while the store is locked";
        holder.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedTextsSaying(tag) == lock; }, 10000));
    }
    EXPECT_EQ(core.handled.count(0x1102), 1) << "signed in once: no new connection";
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
}
