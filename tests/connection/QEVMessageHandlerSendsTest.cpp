// Texts waiting for the server's answer: matched to the acceptance that names them, written again
// when the parent sends them again, and kept for the connection being made again.
#include "connection/QEVConnectionTransport.h"
#include "connection/QEVMessageHandler.h"
#include "connection/StandInServer.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVManualTimeline.h"
#include "model/CoreDataFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "network/QEVNetworkMonitor.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using falen::test::StandInServer;

namespace {

constexpr qint64 kTeacher = 2001;

QEVMessageDataHandler* chats() {
    return QEVMessageDataHandler::handler();
}

class QEVMessageHandlerSendsTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override {
        CoreDataFixture::SetUp();
        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(server.port()));
        QEVMessageHandler::resetForTesting();
        storeContact(kTeacher, QStringLiteral("王老师"));
        reloadContacts();
        chats()->setTopic(std::make_shared<QEVTopic>(kTeacher, TopicReceiverType::Contact));
    }
    void TearDown() override {
        QEVMessageHandler::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        FalenConfig::resetForTesting();
        CoreDataFixture::TearDown();
    }
    static QEVMessageHandler* connection() { return QEVMessageHandler::handler(); }
    //! Connects and signs in (auto-login), the login answered by the stand-in.
    void signIn() {
        QEVSetting::sharedSetting()->setIsAutoLogin(true);
        QSignalSpy handled(connection(), &QEVMessageHandler::packetProcessed);
        connection()->connectToServer();
        ASSERT_TRUE(loginHandled(handled));
    }
    //! Waits until the login reply is among the packets `handled` heard of.
    static bool loginHandled(const QSignalSpy& handled) {
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& packet : handled) {
                    if (packet.at(0).value<qint16>() == 0x1102)
                        return true;
                }
                return false;
            },
            5000);
    }
    //! The parent's text in the open conversation, sent.
    QEVMessagePtr send(const QString& content) {
        const QEVMessagePtr message = ownText(content);
        chats()->sendMessage(message);
        return message;
    }
    //! The server's acceptance of the message with `localId`.
    QEVMessagePacket acceptanceOf(qint64 localId, qint64 serverId, qint8 sessionType = 0) const {
        QEVMessagePacket accepted = StandInServer::reply(0x2102);
        accepted.appendLong(localId);
        accepted.appendLong(serverId);
        accepted.appendByte(sessionType);
        accepted.appendLong(m_userId);
        accepted.appendShort(1);
        accepted.appendLong(kTeacher);
        accepted.appendLong(serverId + 1000);
        accepted.appendLong(1700000000000LL);
        accepted.appendInt(0);
        return accepted;
    }
    //! The local ids the server was sent, in order.
    QList<qint64> writtenIds() const {
        QList<qint64> ids;
        for (QEVMessagePacket request : server.requests(0x2101))
            ids << request.readLong();
        return ids;
    }
    static qint64 stateOf(const QEVMessage& message) {
        return message.mReceivers.value(0).msgState;
    }

    StandInServer server;
};

} // namespace

// The server never answered the first send, and the text shows as not sent. Sent again, it is
// written again under its id; the answers of both writes settle it once.
TEST_F(QEVMessageHandlerSendsTest, ATextWhoseSendWentUnansweredIsWrittenWhenSentAgain) {
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QStringLiteral("200"));
    signIn();
    const QEVMessagePtr text = send(QStringLiteral("明天几点到校？"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(*text) == MessageState::TimedOut; }, 5000));
    ASSERT_EQ(writtenIds(), QList<qint64>{text->msgId});

    chats()->reSendMessage(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2101) == 2; }, 5000));
    EXPECT_EQ(writtenIds(), (QList<qint64>{text->msgId, text->msgId}));
    server.send(acceptanceOf(text->msgId, 7001));
    server.send(acceptanceOf(text->msgId, 7001));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return connection()->waitingSendCountForTesting() == 0; }, 5000));
    EXPECT_EQ(text->mOriginateMessageID(), 7001);
    EXPECT_EQ(stateOf(*text), qint64(MessageState::Accepted));
}

// An acceptance takes only the send it names: a stray one, naming a message that waits for
// nothing, leaves the waiting texts alone. A failure names none: it answers the oldest waiting
// send, which stays to be written again, and is accepted when it is.
TEST_F(QEVMessageHandlerSendsTest, AnAcceptanceTakesOnlyTheSendItNames) {
    signIn();
    const QEVMessagePtr first = send(QStringLiteral("第一条"));
    const QEVMessagePtr second = send(QStringLiteral("第二条"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2101) == 2; }, 5000));

    server.send(acceptanceOf(first->msgId + second->msgId + 100, 7999));
    server.send(acceptanceOf(second->msgId, 7002));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->mOriginateMessageID() == 7002; }, 5000));
    EXPECT_EQ(first->mOriginateMessageID(), 0);
    EXPECT_EQ(stateOf(*first), qint64(MessageState::Sending));
    EXPECT_EQ(connection()->waitingSendCountForTesting(), 1);

    QEVMessagePacket failure = StandInServer::reply(0x2102, 1);
    failure.appendUTF8String(QStringLiteral("服务器忙"));
    server.send(failure);
    QSignalSpy handled(connection(), &QEVMessageHandler::packetProcessed);
    ASSERT_TRUE(handled.wait(5000));
    EXPECT_EQ(connection()->waitingSendCountForTesting(), 1) << "it stays to be written again";
    chats()->reSendMessage(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2101) == 3; }, 5000));
    EXPECT_EQ(writtenIds().last(), first->msgId);
    server.send(acceptanceOf(first->msgId, 7001));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->mOriginateMessageID() == 7001; }, 5000));
    EXPECT_EQ(stateOf(*first), qint64(MessageState::Accepted));
    EXPECT_EQ(connection()->waitingSendCountForTesting(), 0);
}

// A text sent in the second before the connection is made again is not failed at once: it waits
// within its watchdog, goes out once the new connection has signed in, and is accepted.
TEST_F(QEVMessageHandlerSendsTest, ATextSentWhileTheConnectionIsMadeAgainGoesOutOnceItIsUp) {
    server.on(0x2101, [this](QEVMessagePacket& request) {
        server.send(acceptanceOf(request.readLong(), 7001));
    });
    QEVManualTimeline timeline;
    signIn();
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection()->transport().isReconnectPendingForTesting(); }));

    const QEVMessagePtr text = send(QStringLiteral("路上堵车，晚点到"));
    EXPECT_EQ(stateOf(*text), qint64(MessageState::Sending));
    timeline.advance(connection()->transport().reconnectDelayForTesting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->mOriginateMessageID() == 7001; }, 5000));
    EXPECT_EQ(writtenIds(), QList<qint64>{text->msgId});
    EXPECT_EQ(stateOf(*text), qint64(MessageState::Accepted));
}

// Tips and chat messages number their local ids apart: an acceptance takes the waiting send of
// its own kind, told by its session type, whichever of the two was written first.
TEST_F(QEVMessageHandlerSendsTest, AnAcceptanceTakesTheSendOfItsOwnKind) {
    signIn();
    const QEVMessagePtr text = send(QStringLiteral("明天几点到校？"));
    auto tip = std::make_shared<QEVMessage>();
    tip->msgId = text->msgId;
    tip->mSenderId = m_userId;
    tip->mType = MessageContentType::Text;
    tip->mContent = QStringLiteral("明天带尺子");
    tip->msgtype = 1;
    tip->sessionType = SessionType::Homework;
    connection()->sendMessage(tip, {kTeacher}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2101) == 2; }, 5000));

    server.send(acceptanceOf(text->msgId, 7100, SessionType::Homework));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return connection()->waitingSendCountForTesting() == 1; }, 5000));
    EXPECT_EQ(text->mOriginateMessageID(), 0);
    EXPECT_EQ(stateOf(*text), qint64(MessageState::Sending));
    server.send(acceptanceOf(text->msgId, 7101));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->mOriginateMessageID() == 7101; }, 5000));
    EXPECT_EQ(connection()->waitingSendCountForTesting(), 0);
}

// Red means she must act: a text whose watchdog ran out while the connection was being made
// again is not written by itself once it is back. Sent again by hand, it goes.
TEST_F(QEVMessageHandlerSendsTest, ATextShownFailedIsNotWrittenAgainByItself) {
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QStringLiteral("200"));
    QEVManualTimeline timeline;
    signIn();
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return connection()->transport().isReconnectPendingForTesting(); }));
    const QEVMessagePtr text = send(QStringLiteral("断线时发的"));
    timeline.advance(200);
    ASSERT_EQ(stateOf(*text), qint64(MessageState::TimedOut));

    QSignalSpy handled(connection(), &QEVMessageHandler::packetProcessed);
    timeline.advance(connection()->transport().reconnectDelayForTesting());
    ASSERT_TRUE(loginHandled(handled));
    EXPECT_EQ(server.count(0x2101), 0);

    ASSERT_TRUE(chats()->reSendMessage(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2101) == 1; }, 5000));
    EXPECT_EQ(writtenIds(), QList<qint64>{text->msgId});
}
