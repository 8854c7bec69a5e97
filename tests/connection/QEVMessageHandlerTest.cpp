#include "connection/QEVConnectionTransport.h"
#include "connection/QEVContactRequests.h"
#include "connection/QEVForumRequests.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSchoolRequests.h"
#include "connection/QEVSettingRequests.h"
#include "connection/QEVSignInChain.h"
#include "connection/StandInServer.h"
#include "connection/QEVConnectionAccount.h"
#include "entity/QEVFavorite.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "network/QEVNetworkMonitor.h"
#include "store/QEVSQLiteHandler.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/contacts/QEVUserVnetProtocol.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumNoticeReceivedProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "protocol/settings/QEVUserInfoGetProtocol.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "protocol/settings/QEVUserPrivacyProtocol.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// A frame as the server sends it: command, result and whatever follows.
QByteArray replyFrame(qint16 command, const QByteArray& rest = QByteArray())
{
    QEVMessagePacket packet;
    packet.appendShort(command);
    packet.appendData(rest);
    return packet.encrypt();
}

QByteArray failure(qint16 result, const QString& text)
{
    QEVMessagePacket body;
    body.appendShort(result);
    body.appendUTF8String(text);
    return body.data();
}

// The server end of the loopback: accepts connections, decodes the client's frames, and sends
// bytes back on the newest connection.
class LoopbackServer : public QObject {
public:
    LoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // Small receive windows, which the connections take over: a server that stops reading
        // soon leaves the client's bytes in its socket.
        const int window = 4096;
        ::setsockopt(int(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &window,
                     sizeof window);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                m_socket = socket;
                socket->setReadBufferSize(4096);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    //! A server too busy to read: what the client writes stays with it until reading resumes.
    void setReading(bool reading)
    {
        m_reading = reading;
        if (reading && m_socket) {
            m_socket->setReadBufferSize(0);
            m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
            read(m_socket);
        }
    }
    quint16 port() const { return m_server.serverPort(); }
    void send(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void drop() { m_socket->abort(); }
    bool isClientConnected() const
    {
        return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    }
    int count(qint16 command) const { return int(commands.count(command)); }

    int connections = 0;
    QList<qint16> commands;

private:
    // Every connection is read, also one the client has replaced by a newer one.
    void read(QTcpSocket* socket)
    {
        if (!m_reading)
            return;
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        while (buffer.size() >= 4) {
            const qint32 length = QEVData::readInt(buffer, 0);
            if (buffer.size() < 4 + length)
                break;
            std::optional<QEVMessagePacket> packet =
                QEVMessagePacket::decryptFromData(buffer.left(4 + length));
            buffer.remove(0, 4 + length);
            if (packet)
                commands << packet->readShort();
        }
    }
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_reading = true;
};

class QEVMessageHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        QEVNotificationCenter::resetForTesting();
        QEVHeartBeatService::resetForTesting();
        QEVMessageHandler::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(server.port()));
        account = std::make_shared<QEVPlainConnectionAccount>();
        account->setIsAutoLogin(true);
        account->setUserId(1001);
        handler()->setAccount(account);
    }
    void TearDown() override
    {
        QEVMessageHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVHeartBeatService::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        FalenConfig::resetForTesting();
    }
    static QEVMessageHandler* handler() { return QEVMessageHandler::handler(); }
    // Connects and waits until the handshake of the connection reached the server.
    bool connectAndHandshake()
    {
        const int before = server.count(0x1101) + server.count(0x1201);
        handler()->connectToServer();
        return QTest::qWaitFor([&] {
            return server.count(0x1101) + server.count(0x1201) > before && handler()->isConnected();
        });
    }

    //! Connects and signs in: the version check and the login are answered, so nothing of the
    //! handshake waits for a reply.
    bool signIn()
    {
        if (!connectAndHandshake())
            return false;
        return answerSignIn();
    }
    //! Answers the version check and the login of the newest connection, and refuses what the
    //! sign-in asks for next, so that nothing of it waits for a reply.
    bool answerSignIn()
    {
        server.send(replyFrame(0x1250, failure(1, QStringLiteral("无更新"))));
        server.send(falen::test::StandInServer::loginAccepted(1001).encrypt());
        qsizetype answered = server.commands.size();
        return QTest::qWaitFor([&] {
            for (; answered < server.commands.size(); ++answered) {
                const qint16 reply = QEVMessageHandler::replyCommandOf(server.commands.at(answered));
                if (reply != 0)
                    server.send(replyFrame(reply, failure(1, QStringLiteral("暂不提供"))));
            }
            return !handler()->hasWaitingRequests();
        });
    }

    LoopbackServer server;
    std::shared_ptr<QEVPlainConnectionAccount> account;
};

//! The failures of board browses the connection announced, by ticket, with their results.
class BrowseFailures : public QObject {
public:
    BrowseFailures()
    {
        QEVNotificationCenter::defaultCenter()->observe(
            QString::fromLatin1(QEVNotifyForumBrowseFailed), this, [this](const QVariant& object) {
                const auto reply = object.value<QEVClaimedReply>();
                results.insert(reply.ticket, reply.result);
            });
    }
    QHash<quint64, qint16> results;
};

} // namespace

TEST_F(QEVMessageHandlerTest, HandshakeOnConnectFollowsAutoLogin)
{
    QSignalSpy status(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    ASSERT_TRUE(connectAndHandshake());
    EXPECT_EQ(server.commands, (QList<qint16>{0x1249, 0x1101}));
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), QLatin1String(QEVNotifySocketConnectStatusChange));

    account->setIsAutoLogin(false);
    ASSERT_TRUE(connectAndHandshake());
    EXPECT_EQ(server.commands, (QList<qint16>{0x1249, 0x1101, 0x1249, 0x1201}));
    // Restarting the connection does not announce the end of the old one; only the requests
    // the old one left waiting hear that their replies will not come.
    QStringList names;
    for (const QList<QVariant>& post : status)
        names << post.at(0).toString();
    EXPECT_EQ(names.count(QLatin1String(QEVNotifySocketConnectStatusChange)), 2);
    EXPECT_EQ(names.count(QLatin1String(QEVNotifySocketConnectStatusChange))
                  + names.count(QLatin1String(QEVNotifyRequestFailed)),
              names.size());
}

TEST_F(QEVMessageHandlerTest, FramesSplitAtEveryByteDecodeIdentically)
{
    ASSERT_TRUE(connectAndHandshake());
    // A push and two replies, an unknown code and a packet too short for its result code.
    const QByteArray stream = replyFrame(0x2102, failure(3, QStringLiteral("含有敏感词")))
        + replyFrame(0x1104, QByteArray(2, '\0')) + replyFrame(0x9999, QByteArray(2, '\0'))
        + replyFrame(0x1104, QByteArray::fromHex("00010020"))
        + replyFrame(0x4110, failure(1, QStringLiteral("失败")));
    const QList<qint16> expected{0x2102, 0x1104, 0x4110};

    QList<qint16> processed;
    QObject::connect(handler(), &QEVMessageHandler::packetProcessed, handler(),
                     [&](qint16 command) { processed << command; });
    for (int split = 0; split < stream.size(); ++split) {
        processed.clear();
        // Each reply answers a request of the connection (the unknown code and the cut packet
        // are dropped whether asked for or not).
        for (const qint16 reply : {0x2102, 0x1104, 0x1104, 0x4110})
            handler()->awaitReplyForTesting(reply);
        const qint64 before = handler()->transport().bytesReceivedForTesting();
        // Each part is read by the client before the next is sent, so the chunk ends exactly at
        // the split (split 0 sends the whole stream as one chunk).
        if (split > 0) {
            server.send(stream.left(split));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return handler()->transport().bytesReceivedForTesting() == before + split; }));
        }
        server.send(stream.mid(split));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return handler()->transport().bytesReceivedForTesting() == before + stream.size(); }));
        EXPECT_EQ(processed, expected) << "split at " << split;
    }
    EXPECT_TRUE(handler()->isConnected());
}

TEST_F(QEVMessageHandlerTest, ReconnectsOneSecondAfterTheServerDrops)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(connectAndHandshake());
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler()->transport().isReconnectPendingForTesting(); }));
    EXPECT_FALSE(handler()->isConnected());
    EXPECT_EQ(handler()->transport().reconnectDelayForTesting(), 1000);

    timeline.advance(999);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 1);
    timeline.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1101) == 2; }));
    EXPECT_EQ(server.connections, 2);
    EXPECT_FALSE(handler()->transport().isReconnectPendingForTesting());
}

TEST_F(QEVMessageHandlerTest, ReconnectionWaitsForReachabilityAndAutoLogin)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(connectAndHandshake());

    // Two reachability changes half a second apart: one attempt, a second after the last.
    handler()->disconnect();
    EXPECT_FALSE(handler()->transport().isReconnectPendingForTesting());
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(NetworkReachabilityChangedNotification));
    timeline.advance(500);
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(NetworkReachabilityChangedNotification));
    timeline.advance(999);
    EXPECT_EQ(server.connections, 1);
    timeline.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 2; }));

    // Without auto-login, or without network, nothing is tried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler()->isConnected(); }));
    account->setIsAutoLogin(false);
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handler()->isConnected(); }));
    EXPECT_FALSE(handler()->transport().isReconnectPendingForTesting());
    account->setIsAutoLogin(true);
    QEVNetworkMonitor::setReachableForTesting(false);
    EXPECT_FALSE(handler()->transport().isReconnectPendingForTesting());
    QEVNetworkMonitor::setReachableForTesting(true);
    EXPECT_TRUE(handler()->transport().isReconnectPendingForTesting());
}

TEST_F(QEVMessageHandlerTest, OneHeartbeatTaskAcrossConnections)
{
    ASSERT_TRUE(connectAndHandshake());
    ASSERT_TRUE(connectAndHandshake());
    EXPECT_TRUE(QEVHeartBeatService::service()->hasTask(QEVMessageHandler::kHeartbeatTaskId));

    QEVHeartBeatService* scheduler = QEVHeartBeatService::service();
    for (int tick = 0; tick < 5; ++tick)
        scheduler->heartBeatFun(); // ticks 0, 2 and 4 are due
    QCoreApplication::processEvents();
    handler()->signIn().logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1103) == 1; }));
    EXPECT_EQ(server.count(0x0105), 3);

    // Without auto-login the heartbeat stays quiet.
    account->setIsAutoLogin(false);
    scheduler->heartBeatFun();
    scheduler->heartBeatFun();
    QCoreApplication::processEvents();
    handler()->signIn().logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1103) == 2; }));
    EXPECT_EQ(server.count(0x0105), 3);
}

// While the server stays away only the changes of the wait are logged: between connections the
// heartbeat has nothing to keep alive and neither sends nor says anything.
TEST_F(QEVMessageHandlerTest, TheHeartbeatIsQuietBetweenConnections)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(signIn());
    QEVMessageHandler* c = handler();
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    FalenConfig::instance().set(QStringLiteral("server/tcpPort"), QString::number(closedPort));
    QStringList dropped;
    QEVLog::setSinkForTesting([&](QtMsgType, const QString& line) {
        if (line.contains(QStringLiteral("dropped")))
            dropped << line;
    });
    server.drop();
    QEVHeartBeatService* scheduler = QEVHeartBeatService::service();
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return c->transport().isReconnectPendingForTesting(); }));
        for (int tick = 0; tick < 4; ++tick)
            scheduler->heartBeatFun();
        QCoreApplication::processEvents();
        timeline.advance(c->transport().reconnectDelayForTesting());
    }
    QEVLog::setSinkForTesting({});
    EXPECT_TRUE(dropped.isEmpty()) << qPrintable(dropped.join(QLatin1Char('\n')));
}

TEST_F(QEVMessageHandlerTest, FrameLengthOutsideTheSaneRangeClosesTheConnection)
{
    FalenConfig::instance().set(QStringLiteral("server/maxFrameBytes"), QStringLiteral("4096"));
    const QByteArray lengths[] = {QByteArray::fromHex("00000008"), QByteArray::fromHex("00001001"),
                                  QByteArray::fromHex("ffffffff")};
    for (const QByteArray& length : lengths) {
        QEVManualTimeline timeline;
        ASSERT_TRUE(connectAndHandshake());
        server.send(length + QByteArray(16, 'x'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !handler()->isConnected(); }))
            << length.toHex().constData();
        EXPECT_TRUE(handler()->transport().isReconnectPendingForTesting());
    }
}

TEST_F(QEVMessageHandlerTest, NewConnectionStartsWithAnEmptyReceiveBuffer)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(connectAndHandshake());
    const QByteArray frame = replyFrame(0x2118, QByteArray(2, '\0')); // a push
    const qint64 before = handler()->transport().bytesReceivedForTesting();
    server.send(frame.left(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler()->transport().bytesReceivedForTesting() == before + 10; }));
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler()->transport().isReconnectPendingForTesting(); }));
    timeline.advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 2 && handler()->isConnected(); }));

    QSignalSpy processed(handler(), &QEVMessageHandler::packetProcessed);
    server.send(frame);
    ASSERT_TRUE(processed.wait(5000));
    EXPECT_EQ(processed.at(0).at(0).value<qint16>(), 0x2118);
}

// A frame whose length is plausible but false takes every later byte for its own, while the
// heartbeat keeps the server believing all is well. A frame being received has two heartbeat
// periods from its first bytes, then must keep pace with the floor rate of 64 KiB/s: a frame
// that does is never cut, however slow; one that does not is a broken stream, and other
// messages arriving behind the false length cannot keep it alive. The connection is made again
// and what comes next arrives.
TEST_F(QEVMessageHandlerTest, AFrameThatFallsBehindIsABrokenStream)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(connectAndHandshake());
    QSignalSpy processed(handler(), &QEVMessageHandler::packetProcessed);
    const auto sendAndWait = [&](const QByteArray& bytes) {
        const qint64 before = handler()->transport().bytesReceivedForTesting();
        server.send(bytes);
        return QTest::qWaitFor(
            [&] { return handler()->transport().bytesReceivedForTesting() == before + bytes.size(); });
    };
    const int bound = QEVConnectionTransport::kStalledFrameMs;
    ASSERT_EQ(bound, 20000);

    // Two megabytes trickled at the floor rate, a piece each second from the first: 32 s.
    const QByteArray push = replyFrame(0x2118, QByteArray(2, '\0'));
    const QByteArray slow = replyFrame(0x2118, QByteArray(2, '\0') + QByteArray(2 << 20, 'x'));
    const qsizetype piece = QEVConnectionTransport::kFrameFloorBytesPerSecond;
    for (qsizetype at = 0; at < slow.size(); at += piece) {
        ASSERT_TRUE(sendAndWait(slow.mid(at, piece)));
        timeline.advance(1000);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return processed.count() == 1; }));
    EXPECT_TRUE(handler()->isConnected());

    // 16,777,213 bytes announced and a short tail sent; another parent's message every 5 s,
    // all of it taken for the frame's body, and the heartbeat going on.
    const qint64 lieAt = timeline.elapsed();
    ASSERT_TRUE(sendAndWait(QByteArray::fromHex("00fffffd") + QByteArray(20, 'x')));
    for (int second = 5; second <= 15; second += 5) {
        timeline.advance(5000);
        ASSERT_TRUE(sendAndWait(push));
        QEVHeartBeatService::service()->heartBeatFun();
    }
    // What came of it buys a few milliseconds past the two heartbeat periods.
    const qint64 received = 24 + 3 * push.size();
    timeline.advance(bound + received * 1000 / piece - 15000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handler()->isConnected());
    timeline.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handler()->isConnected(); }));
    EXPECT_EQ(processed.count(), 1);
    // Made again a second later, and receiving: well within 30 s of the false length.
    EXPECT_TRUE(handler()->transport().isReconnectPendingForTesting());
    timeline.advance(1000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.count(0x1101) == 2 && handler()->isConnected(); }));
    EXPECT_EQ(server.connections, 2);
    EXPECT_LT(timeline.elapsed() - lieAt, 30000);
    server.send(push);
    ASSERT_TRUE(processed.wait(5000));
    EXPECT_EQ(processed.count(), 2);
}

// Frames that wait behind a large one while it is handled off the main thread have come whole:
// nothing times them, and once they are handled a quiet line stays connected.
TEST_F(QEVMessageHandlerTest, WholeFramesWaitingBehindALargeOneAreNotTimed)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(connectAndHandshake());
    QSignalSpy processed(handler(), &QEVMessageHandler::packetProcessed);
    const QByteArray push = replyFrame(0x2118, QByteArray(2, '\0'));
    const QByteArray large = replyFrame(0x2118, QByteArray(2, '\0') + QByteArray(2 << 20, 'x'));
    server.send(large + push + push + push);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processed.count() == 4; }));
    timeline.advance(25000);
    QTest::qWait(50);
    EXPECT_TRUE(handler()->isConnected());
    EXPECT_EQ(server.connections, 1);
    EXPECT_FALSE(handler()->transport().isReconnectPendingForTesting());
}

TEST_F(QEVMessageHandlerTest, WithoutNetworkNothingIsWritten)
{
    ASSERT_TRUE(connectAndHandshake());
    QSignalSpy messages(handler(), &QEVMessageHandler::failureMessage);
    QEVNetworkMonitor::setReachableForTesting(false);
    EXPECT_FALSE(handler()->isConnected());
    EXPECT_EQ(handler()->transport().socketStateForTesting(), QAbstractSocket::ConnectedState);
    handler()->signIn().logout();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("没有连接网络"));

    QEVNetworkMonitor::setReachableForTesting(true);
    handler()->signIn().clientVersionCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1249) == 2; }));
    EXPECT_EQ(server.count(0x1103), 0);
}

// A request whose text the wire cannot carry goes nowhere, and the parent hears it in her words:
// a favourite as the refusal of a favourite, anything else as a request too long to send.
TEST_F(QEVMessageHandlerTest, ARequestTooLargeForTheWireIsSaidInTheAppsWords)
{
    ASSERT_TRUE(connectAndHandshake());
    QSignalSpy messages(handler(), &QEVMessageHandler::failureMessage);
    QStringList refusedFavourites;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVAddFavoriteFaildNotification), &context,
        [&](const QVariant& text) { refusedFavourites << text.toString(); });
    const QString tooLong(70000, QLatin1Char('x'));

    QEVFavorite favourite;
    favourite.authorId = 2001;
    favourite.type = 1;
    favourite.content = tooLong;
    handler()->settingRequests().addFavoriteWithFavorite(favourite);
    EXPECT_EQ(refusedFavourites,
              QStringList{QString::fromUtf8(QEVMessageHandler::kRequestTooLargeText)});
    EXPECT_EQ(messages.count(), 0);

    QEVForumPublishCommentProtocol comment;
    comment.text = tooLong;
    EXPECT_FALSE(handler()->sendRequest(0x4107, comment));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(),
              QString::fromUtf8(QEVMessageHandler::kRequestTooLargeText));

    handler()->signIn().clientVersionCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1249) == 2; }));
    EXPECT_EQ(server.count(0x1273), 0);
    EXPECT_EQ(server.count(0x4107), 0);
}

// A sign-in without auto-login whose connection ends before the login reply is reported to the
// screen waiting for it, however it ends; a connection with auto-login reconnects instead, and a
// close of our own is no failure.
TEST_F(QEVMessageHandlerTest, ASignInCutBeforeTheLoginReplyIsReported)
{
    QEVManualTimeline timeline;
    QStringList failures;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVUserActiveFaildNotifaction), &context,
        [&](const QVariant& text) { failures << text.toString(); });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();

    account->setIsAutoLogin(true);
    ASSERT_TRUE(connectAndHandshake());
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler()->transport().isReconnectPendingForTesting(); }));
    account->setIsAutoLogin(false);
    ASSERT_TRUE(connectAndHandshake());
    handler()->disconnect();
    QCoreApplication::processEvents();
    EXPECT_TRUE(failures.isEmpty());

    // Dropped at the activation request.
    ASSERT_TRUE(connectAndHandshake());
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == 1; }));
    // Refused: nobody listens.
    FalenConfig::instance().set(QStringLiteral("server/tcpPort"), closedPort);
    handler()->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == 2; }));
    // Never answered: the connect time-out ends it (an unroutable network ends it sooner).
    FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("192.0.2.1"));
    handler()->connectToServer();
    timeline.advance(QEVConnectionTransport::kConnectTimeoutMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == 3; }));
    EXPECT_EQ(failures, QStringList(3, QStringLiteral("连接服务器失败")));
    EXPECT_FALSE(handler()->transport().isReconnectPendingForTesting());
}

// Requests written while the connection comes up and signs in wait for the login's answer: an
// accepted login lets them out in their order before anything else; a refused one drops them.
// The handshake and the heartbeat never wait.
TEST_F(QEVMessageHandlerTest, RequestsThatNeedTheSessionWaitForTheLogin)
{
    QEVMessageHandler* c = handler();
    c->connectToServer();
    QEVUserInfoGetProtocol profile;
    profile.userID = 1001;
    EXPECT_NE(c->settingRequests().getUserInfo(profile), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1101) == 1; }));
    c->schoolRequests().getMasterNoticeMessageList(QEVNoticeMessageListProtocol());
    c->sendPacket(QEVMessagePacket::packetFromCommand(0x0105));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x0105) == 1; }));
    EXPECT_EQ(server.commands, (QList<qint16>{0x1249, 0x1101, 0x0105}));

    server.send(falen::test::StandInServer::loginAccepted(1001).encrypt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x6105) == 1; }));
    EXPECT_EQ(server.commands.mid(0, 5), (QList<qint16>{0x1249, 0x1101, 0x0105, 0x1237, 0x6105}));
    // Signed in: nothing waits any more.
    const qsizetype before = server.commands.size();
    c->schoolRequests().getMasterNoticeMessageList(QEVNoticeMessageListProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x6105) == 2; }));
    EXPECT_GT(server.commands.size(), before);

    // A new connection signs in again; this time the login is refused.
    account->setIsAutoLogin(true);
    ASSERT_TRUE(connectAndHandshake());
    EXPECT_NE(c->settingRequests().getUserInfo(profile), 0u);
    EXPECT_TRUE(c->hasWaitingRequests());
    server.send(replyFrame(0x1102, failure(1, QStringLiteral("用户名或密码错误"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isConnected(); }));
    QTest::qWait(100);
    EXPECT_EQ(server.count(0x1237), 1);
    // Its requester hears that no answer will come.
    EXPECT_FALSE(c->hasWaitingRequests());
}

TEST_F(QEVMessageHandlerTest, DisconnectIsQuietAndFinal)
{
    QEVManualTimeline timeline;
    ASSERT_TRUE(connectAndHandshake());
    QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    handler()->disconnect();
    EXPECT_EQ(handler()->transport().socketStateForTesting(), QAbstractSocket::UnconnectedState);
    timeline.advance(5000);
    QCoreApplication::processEvents();
    // No change of the connection is announced; only requests left waiting hear of their end.
    for (const QList<QVariant>& post : posted) {
        EXPECT_EQ(post.at(0).toString(), QLatin1String(QEVNotifyRequestFailed));
    }
    EXPECT_EQ(server.connections, 1);
}

// Sign-out queues its last packets and closes at once; they still reach the server, also when
// the next sign-in starts a new connection right away.
TEST_F(QEVMessageHandlerTest, DisconnectWritesOutWhatWasQueued)
{
    ASSERT_TRUE(connectAndHandshake());
    handler()->signIn().logout();
    handler()->disconnect();
    EXPECT_FALSE(handler()->isConnected());
    EXPECT_EQ(handler()->transport().closingSocketCountForTesting(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1103) == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler()->transport().closingSocketCountForTesting() == 0; }));
    EXPECT_EQ(server.connections, 1);

    ASSERT_TRUE(connectAndHandshake());
    handler()->signIn().logout();
    handler()->disconnect();
    ASSERT_TRUE(connectAndHandshake());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1103) == 2; }));
    EXPECT_EQ(server.connections, 3);
    EXPECT_TRUE(handler()->isConnected());
}

// The server's push that the account signed in on another device signs out; the logout still
// reaches the server before the connection closes.
TEST_F(QEVMessageHandlerTest, SignedInElsewhereStillSendsTheLogout)
{
    ASSERT_TRUE(connectAndHandshake());
    server.send(replyFrame(0x0107));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1103) == 1; }));
    EXPECT_FALSE(handler()->isConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.isClientConnected(); }));
}

// A server that takes the connection but never reads: what was queued cannot all leave, and the
// old socket is closed once the configured time is up.
TEST_F(QEVMessageHandlerTest, WritingOutOnDisconnectIsBounded)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The kernel still completes the connection, but nothing takes it, so nothing reads from it:
    // an accepted socket of this process would read everything into memory at loopback speed.
    silent.pauseAccepting();
    FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                QString::number(silent.serverPort()));
    FalenConfig::instance().set(QStringLiteral("server/logoutFlushMs"), QStringLiteral("300"));
    QEVManualTimeline timeline;
    handler()->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor([] { return handler()->isConnected(); }));
    // More than the loopback's socket buffers hold.
    for (int i = 0; i < 16; ++i) {
        QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x0105);
        packet.appendData(QByteArray(4 << 20, 'x'));
        handler()->sendPacket(packet);
    }
    handler()->disconnect();
    QTest::qWait(50);
    EXPECT_EQ(handler()->transport().closingSocketCountForTesting(), 1);
    timeline.advance(299);
    EXPECT_EQ(handler()->transport().closingSocketCountForTesting(), 1);
    timeline.advance(1);
    EXPECT_EQ(handler()->transport().closingSocketCountForTesting(), 0);
}

// Screens and models hand over a filled codec; which command carries it is the connection's.
TEST_F(QEVMessageHandlerTest, FilledCodecsGoOutUnderTheirCommands)
{
    // A board notice's acknowledgement leaves only from a store that keeps what it names.
    ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(1001));
    ASSERT_TRUE(connectAndHandshake());
    server.send(falen::test::StandInServer::loginAccepted(1001).encrypt());
    QSignalSpy handled(handler(), &QEVMessageHandler::packetProcessed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handled.isEmpty(); }));
    server.commands.clear();
    QEVMessageHandler* c = handler();
    c->settingRequests().privacySetting(QEVUserPrivacyProtocol());
    c->settingRequests().getUserInfo(QEVUserInfoGetProtocol());
    c->settingRequests().userInfoUpdate(QEVUserInfoUpdateNewProtocol());
    c->schoolRequests().safflowerRecords(QEVSafflowerRecordsProtocol());
    c->schoolRequests().courseTableUpdate(QEVCourseTableUpdateProtocol());
    c->forumRequests().userPageBrowser(QEVForumHomepageProtocol());
    c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    c->forumRequests().getTopic(QEVForumGetTopicProtocol());
    c->forumRequests().publicTopic(QEVForumPublishTopicProtocol());
    c->forumRequests().publicComment(QEVForumPublishCommentProtocol());
    c->forumRequests().deleteComment(QEVForumDeleteCommentProtocol());
    c->forumRequests().deleteTopic(QEVForumDeletePublishProtocol());
    c->forumRequests().changeForumBgImage(QEVForumChangeBGImageProtocol());
    c->forumRequests().changeHomePageBgImage(QEVForumChangeHomepageBGImageProtocol());
    c->forumRequests().receiveNotice(QEVForumNoticeReceivedProtocol());
    c->schoolRequests().getMasterNoticeMessageList(QEVNoticeMessageListProtocol());
    c->schoolRequests().getNoticeSendedMessage(QEVNoticeSendedMessageProtocol());
    c->schoolRequests().sendNoticeMessage(QEVSendNoticeMessageProtocol());
    c->contactRequests().getContactVnet(QEVUserVnetProtocol());
    const QList<qint16> expected = {0x1235, 0x1237, 0x1261, 0x210D, 0x1129, 0x4115, 0x4103,
                                    0x4121, 0x4105, 0x4107, 0x4113, 0x4111, 0x4117, 0x4125,
                                    0x4129, 0x6105, 0x6109, 0x6103, 0x1277};
    // The sign-in's own requests may come in between.
    QList<qint16> sent;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sent.clear();
        for (qint16 command : server.commands) {
            if (expected.contains(command))
                sent << command;
        }
        return sent.size() >= expected.size();
    }));
    EXPECT_EQ(sent, expected);
}

TEST_F(QEVMessageHandlerTest, AnAdministratorNoticeSendIsAnnouncedByItsResult)
{
    struct Case {
        QByteArray body;
        const char* name;
        QVariant object;
    };
    QEVMessagePacket accepted;
    accepted.appendShort(0);
    accepted.appendLong(4242);
    const Case cases[] = {
        {accepted.data(), QEVSendNoticeMessageNotify, QVariant()},
        {failure(3, QStringLiteral("违禁词")), QEVSendMastrMessageSensitiveWordNotify,
         QStringLiteral("违禁词")},
        {failure(1, QStringLiteral("无权发送")), QEVSendNoticeMessageErrorNotify,
         QStringLiteral("无权发送")},
    };
    for (const Case& c : cases) {
        QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
        QEVMessagePacket packet(QByteArray::fromHex("6104") + c.body);
        handler()->awaitReplyForTesting(0x6104);
        handler()->processPacket(packet);
        ASSERT_EQ(posted.count(), 1) << c.name;
        EXPECT_EQ(posted.at(0).at(0).toString(), QLatin1String(c.name));
        if (c.object.isValid()) {
            EXPECT_EQ(posted.at(0).at(1), c.object);
        } else {
            EXPECT_EQ(posted.at(0)
                          .at(1)
                          .value<std::shared_ptr<QEVSendNoticeMessageProtocol>>()
                          ->sendMsgId,
                      4242);
        }
    }
}

TEST_F(QEVMessageHandlerTest, DispatcherDropsUnknownAndShortPackets)
{
    QSignalSpy processed(handler(), &QEVMessageHandler::packetProcessed);
    QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    const QByteArray packets[] = {
        QByteArray(),                     // no command code
        QByteArray::fromHex("11"),        // half a command code
        QByteArray::fromHex("11030000"),  // a request code
        QByteArray::fromHex("99990000"),  // unknown
        QByteArray::fromHex("1104"),      // no result code
        QByteArray::fromHex("11040001"),  // failure without its text
        QByteArray::fromHex("110400010005414243"), // text count past the end
    };
    for (const QByteArray& bytes : packets) {
        QEVMessagePacket packet(bytes);
        handler()->awaitReplyForTesting(0x1104);
        handler()->processPacket(packet);
    }
    EXPECT_EQ(processed.count(), 0);
    EXPECT_EQ(posted.count(), 0);

    QEVMessagePacket logout(QByteArray::fromHex("11040000"));
    handler()->awaitReplyForTesting(0x1104);
    handler()->processPacket(logout);
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), QLatin1String(QEVNotifyLogout));
}

// A request queued behind a long upload is not late while the upload's bytes are still leaving:
// its time runs from when its own last byte has left. Given up on meanwhile, it keeps its place
// for its reply without a new connection; the next request of its kind, which would take that
// reply for its own, fails at once, and once the reply came the one after gets its own.
TEST_F(QEVMessageHandlerTest, ARequestBehindALongUploadIsNotOverdueWhileItsBytesLeave)
{
    QEVManualTimeline timeline;
    QEVMessageHandler* c = handler();
    ASSERT_TRUE(signIn());
    FalenConfig::instance().set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("300"));
    server.setReading(false);
    QEVMessagePacket upload = QEVMessagePacket::packetFromCommand(0x0105);
    upload.appendData(QByteArray(4 << 20, 'x'));
    ASSERT_TRUE(c->sendPacket(upload));
    BrowseFailures failures;
    const quint64 behind = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_NE(behind, 0u);
    QCoreApplication::processEvents();
    timeline.advance(5000);
    QCoreApplication::processEvents();
    c->retireRequest(behind);
    const quint64 refused = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.results.contains(refused); }));
    EXPECT_EQ(failures.results.value(refused), QEVClaimedReply::kResultTimedOut);
    timeline.advance(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 1);
    EXPECT_TRUE(c->isConnected());

    server.setReading(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4103) == 1; }, 20000));
    timeline.advance(200);
    c->settingRequests().privacySetting(QEVUserPrivacyProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1235) == 1; }));
    EXPECT_EQ(server.count(0x4103), 1) << "the one behind was never written";

    server.send(replyFrame(0x4104, failure(2, QStringLiteral("迟到的回复"))));
    QSignalSpy handled(c, &QEVMessageHandler::packetProcessed);
    ASSERT_TRUE(handled.wait());
    const quint64 next = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4103) == 2; }));
    server.send(replyFrame(0x4104, failure(3, QStringLiteral("自己的回复"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.results.contains(next); }));
    EXPECT_EQ(failures.results.value(next), 3);
    EXPECT_EQ(server.connections, 1);
}

// A request given up on before it was written (held while the login waits) is dropped unasked,
// without a new connection.
TEST_F(QEVMessageHandlerTest, ARequestGivenUpBeforeItWasWrittenIsDroppedWithoutARestart)
{
    QEVMessageHandler* c = handler();
    ASSERT_TRUE(connectAndHandshake());
    const quint64 unasked = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_NE(unasked, 0u);
    c->retireRequest(unasked);
    ASSERT_TRUE(answerSignIn());
    c->settingRequests().privacySetting(QEVUserPrivacyProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1235) == 1; }));
    EXPECT_EQ(server.count(0x4103), 0);
    EXPECT_EQ(server.connections, 1);
    EXPECT_TRUE(c->isConnected());
}

// A reply the server never gives makes the connection start again once it is overdue, at once.
// The same kind lost again right after the restart backs off: its requester hears that it timed
// out, a request of its kind fails at once rather than wait behind it, and the restart comes
// when the back-off has passed. Logged once.
TEST_F(QEVMessageHandlerTest, RestartsForUnansweredRepliesBackOff)
{
    QEVManualTimeline timeline;
    QStringList warnings;
    // The first restart is said when it happens, which may fall inside a step of the clock.
    qint64 restartAt = -1;
    QEVLog::setSinkForTesting([&](QtMsgType type, const QString& line) {
        if (type != QtWarningMsg || !line.contains(QStringLiteral("no reply")))
            return;
        warnings << line;
        if (restartAt < 0)
            restartAt = timeline.elapsed();
    });
    FalenConfig::instance().set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("300"));
    FalenConfig::instance().set(QStringLiteral("server/unansweredRestartMs"),
                                QStringLiteral("5000"));
    QEVMessageHandler* c = handler();
    BrowseFailures failures;
    const auto restartedInto = [&](int connections) {
        timeline.advance(QEVConnectionTransport::kReconnectDelayMs);
        return QTest::qWaitFor([&] { return server.connections == connections; })
               && QTest::qWaitFor([&] { return server.count(0x1101) == connections; });
    };
    // A request is overdue 300 ms after the other end took its bytes, which the client sees at
    // one of its looks at the system's send queue.
    const auto overdue = [&] {
        const bool taken = QTest::qWaitFor([&] {
            if (!c->pairing().isSendQueueWatchedForTesting())
                return true;
            timeline.advance(QEVReplyPairing::kSendQueuePollMs);
            return false;
        });
        timeline.advance(300);
        QCoreApplication::processEvents();
        return taken;
    };
    ASSERT_TRUE(signIn());
    const quint64 first = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4103) == 1; }));
    ASSERT_TRUE(overdue());
    ASSERT_TRUE(restartedInto(2));
    EXPECT_EQ(failures.results.value(first), QEVClaimedReply::kResultConnectionLost);

    ASSERT_TRUE(answerSignIn());
    const quint64 second = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4103) == 2; }));
    ASSERT_TRUE(overdue());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.results.contains(second); }));
    EXPECT_EQ(failures.results.value(second), QEVClaimedReply::kResultTimedOut);
    const quint64 third = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.results.contains(third); }));
    EXPECT_EQ(failures.results.value(third), QEVClaimedReply::kResultTimedOut);
    c->settingRequests().privacySetting(QEVUserPrivacyProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1235) == 1; }));
    EXPECT_EQ(server.count(0x4103), 2);
    EXPECT_EQ(server.connections, 2);
    EXPECT_TRUE(c->isConnected());

    // The back-off runs 5 s from the first restart.
    timeline.advance(restartAt + 5000 - 1 - timeline.elapsed());
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 2);
    timeline.advance(1);
    ASSERT_TRUE(restartedInto(3));
    EXPECT_EQ(server.count(0x4103), 2);

    // Answered again, the kind is restarted for at once the next time it is lost.
    ASSERT_TRUE(answerSignIn());
    const quint64 answered = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4103) == 3; }));
    server.send(replyFrame(0x4104, failure(3, QStringLiteral("回复"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.results.contains(answered); }));
    c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4103) == 4; }));
    ASSERT_TRUE(overdue());
    ASSERT_TRUE(restartedInto(4));
    EXPECT_EQ(warnings.size(), 2) << qPrintable(warnings.join(QLatin1Char('\n')));
    QEVLog::setSinkForTesting({});
}

// A server that cannot be reached is tried again after 1 s, then after twice the wait before, up
// to half a minute; once a connection signs in, a connection lost is made again after 1 s.
TEST_F(QEVMessageHandlerTest, ReconnectionBacksOffUntilASignIn) {
    QEVManualTimeline timeline;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    FalenConfig::instance().set(QStringLiteral("server/tcpPort"), QString::number(closedPort));
    QEVMessageHandler* c = handler();
    c->connectToServer();
    QList<int> waits;
    for (int attempt = 0; attempt < 7; ++attempt) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return c->transport().isReconnectPendingForTesting(); }));
        waits << c->transport().reconnectDelayForTesting();
        timeline.advance(waits.last());
    }
    EXPECT_EQ(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));

    FalenConfig::instance().set(QStringLiteral("server/tcpPort"), QString::number(server.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->transport().isReconnectPendingForTesting(); }));
    timeline.advance(c->transport().reconnectDelayForTesting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1101) == 1 && c->isConnected(); }));
    ASSERT_TRUE(answerSignIn());
    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->transport().isReconnectPendingForTesting(); }));
    EXPECT_EQ(c->transport().reconnectDelayForTesting(), 1000);
}

// A path that stops carrying bytes must end the connection even with nothing to send: the
// socket keeps the connection alive with probes, and the system gives up on written bytes that
// stay unacknowledged for the write timeout.
TEST_F(QEVMessageHandlerTest, TheSocketGivesUpOnADeadPath) {
    ASSERT_TRUE(connectAndHandshake());
    QEVMessageHandler* c = handler();
    EXPECT_EQ(c->transport().socketOptionForTesting(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(c->transport().socketOptionForTesting(IPPROTO_TCP, TCP_USER_TIMEOUT),
              QEVConnectionTransport::kWriteTimeoutMs);
    EXPECT_EQ(c->transport().socketOptionForTesting(IPPROTO_TCP, TCP_KEEPIDLE),
              QEVConnectionTransport::kKeepAliveIdleS);
    EXPECT_EQ(c->transport().socketOptionForTesting(IPPROTO_TCP, TCP_KEEPINTVL),
              QEVConnectionTransport::kKeepAliveIntervalS);
    EXPECT_EQ(c->transport().socketOptionForTesting(IPPROTO_TCP, TCP_KEEPCNT),
              QEVConnectionTransport::kKeepAliveProbes);
}

// A request whose bytes the other end never takes (a path that drops them, a proxy that holds
// them) is overdue from when they should have crossed the slowest link: the connection starts
// again well before the write timeout.
TEST_F(QEVMessageHandlerTest, ARequestWhoseBytesAreNeverTakenComesDue) {
    QEVManualTimeline timeline;
    ASSERT_TRUE(signIn());
    FalenConfig::instance().set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("300"));
    QEVMessageHandler* c = handler();
    server.setReading(false);
    QEVMessagePacket upload = QEVMessagePacket::packetFromCommand(0x0105);
    upload.appendData(QByteArray(64 * 1024, 'x'));
    ASSERT_TRUE(c->sendPacket(upload));
    BrowseFailures failures;
    const quint64 browse = c->forumRequests().forumBrowse(QEVForumBrowseProtocol());
    ASSERT_NE(browse, 0u);
    // 64 KB on an 8 KB/s link: about 8 s, then the reply's 300 ms.
    const int dueMs = int((64 + 1) * 1024 * 1000 / QEVReplyPairing::kSlowestLinkBytesPerSecond);
    timeline.advance(dueMs - 500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c->isConnected());
    timeline.advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.results.contains(browse); }));
    EXPECT_EQ(failures.results.value(browse), QEVClaimedReply::kResultConnectionLost);
}
