#include "connection/QEVMessageHandler.h"

#include "connection/QEVCloudHistory.h"
#include "connection/QEVConnectionAccount.h"
#include "connection/QEVSettingConnectionAccount.h"
#include "connection/QEVSyncStepWatch.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "network/QEVData.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/common/QEVClaimedReply.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <limits>

static_assert(QEVMessageHandler::kStalledFrameMs
                  == 2 * QEVMessageHandler::kHeartbeatFrequence
                         * QEVHeartBeatService::kTickIntervalMs,
              "a stalled frame is two heartbeat periods long");

namespace {

std::unique_ptr<QEVMessageHandler>& storage()
{
    static std::unique_ptr<QEVMessageHandler> handler;
    return handler;
}

std::unique_ptr<QEVTimer> makeTimer(bool singleShot)
{
    auto timer = std::make_unique<QEVTimer>();
    timer->setSingleShot(singleShot);
    return timer;
}

void postConnectStatusChange()
{
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange));
}

} // namespace

QEVMessageHandler* QEVMessageHandler::handler()
{
    auto& handler = storage();
    if (!handler)
        handler.reset(new QEVMessageHandler());
    return handler.get();
}

void QEVMessageHandler::resetForTesting()
{
    storage().reset();
}

QEVMessageHandler::QEVMessageHandler()
    : m_tryTimer(makeTimer(true))
    , m_storeTimer(makeTimer(true))
    , m_pullRetryTimer(makeTimer(true))
    , m_replyTimer(makeTimer(true))
    , m_connectTimer(makeTimer(true))
    , m_writeTimer(makeTimer(true))
    , m_stallTimer(makeTimer(true))
    , m_sendQueueTimer(makeTimer(true))
    , m_account(std::make_shared<QEVSettingConnectionAccount>())
    , m_cloudHistory(std::make_unique<QEVCloudHistory>(*this))
{
    QEVMessagePacket::setPacketVersion(kPacketVersion);
    installChatConnection();
    m_asyncSocket = makeSocket();

    connect(m_tryTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::connectToServer);
    connect(m_storeTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::loginAgain);
    connect(m_pullRetryTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::pullAgain);
    // The store takes writes again: what waits for it is not left to its back-off, once the
    // handler that found it out has returned (a batch being received, say).
    const auto storeBack = [this] {
        if (m_storeTimer->isActive()) {
            m_storeTimer->stop();
            loginAgain();
        }
        if (m_pullRetryTimer->isActive()) {
            m_pullRetryTimer->stop();
            pullAgain();
        }
    };
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyStoreBack), this, [this, storeBack](const QVariant&) {
            QMetaObject::invokeMethod(this, storeBack, Qt::QueuedConnection);
        });
    connect(m_replyTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::watchReplies);
    connect(m_sendQueueTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::noteBytesTaken);
    connect(m_connectTimer.get(), &QEVTimer::timeout, this, [this] {
        if (m_asyncSocket->state() != QAbstractSocket::ConnectedState) {
            qCWarning(lcFalen) << "connection to the message server timed out";
            m_asyncSocket->abort();
        }
    });
    connect(m_writeTimer.get(), &QEVTimer::timeout, this, [this] {
        qCWarning(lcFalen) << "write to the message server timed out; closing";
        m_asyncSocket->abort();
    });
    // A length that is plausible but false leaves the reader taking every later byte for that
    // frame, deaf to everything after it while the heartbeat keeps the server believing all is
    // well. Bytes already come are counted before the frame is judged.
    connect(m_stallTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::socketDidReadData);

    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(NetworkReachabilityChangedNotification), this,
        [this](const QVariant&) { reachabilityChangedNotify(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        applicationDidBecomeActiveNotification();
                });
    }
}

QEVMessageHandler::~QEVMessageHandler()
{
    // Sockets still writing out end with the handler, without calling back into it.
    for (QTcpSocket* socket : std::as_const(m_closingSockets))
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
    closeSocket();
}

std::unique_ptr<QTcpSocket> QEVMessageHandler::makeSocket()
{
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* raw = socket.get();
    // A large frame is taken from the system a slice at a time, one slice a turn of the event
    // loop, so its copying never holds up the window for long.
    raw->setReadBufferSize(kReadSliceBytes);
    connect(raw, &QTcpSocket::connected, this, &QEVMessageHandler::socketDidConnect);
    connect(raw, &QTcpSocket::readyRead, this, &QEVMessageHandler::socketDidReadData);
    connect(raw, &QTcpSocket::bytesWritten, this, &QEVMessageHandler::socketBytesWritten);
    // Every end of a connection, also one that was never made, passes through the unconnected
    // state exactly once.
    connect(raw, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            socketDidDisconnect();
    });
    return socket;
}

QEVConnectionAccount& QEVMessageHandler::account() const
{
    return *m_account;
}

void QEVMessageHandler::setAccount(std::shared_ptr<QEVConnectionAccount> account)
{
    if (account)
        m_account = std::move(account);
}

void QEVMessageHandler::connectToServer()
{
    closeSocket();
    resetReceiveBuffer();
    // What the old connection asked for is forgotten now, not when the new one comes up:
    // requests written while it connects wait on it and keep their places.
    resetConnectionState();
    m_isDelegate = true;
    m_isSigningIn = !account().isAutoLogin();
    m_signedInHere = false;
    // An auto-login connection signs in first; until then requests that need the session wait.
    m_awaitsSignIn = account().isAutoLogin();
    const FalenConfig& config = FalenConfig::instance();
    const QString host = config.string(QStringLiteral("server/tcpHost"));
    const quint16 port = quint16(config.integer(QStringLiteral("server/tcpPort")));
    // A server that stays away is not announced at every attempt (startTryTimer says it).
    if (m_backoff.failedAttempts() == 0)
        qCInfo(lcFalen) << "connecting to the message server" << host << port;
    m_connectTimer->start(kConnectTimeoutMs);
    m_asyncSocket->connectToHost(host, port);
}

void QEVMessageHandler::disconnect()
{
    stopTryTimer();
    // Nobody waits for the chain of a closed session.
    QEVSyncStepWatch::stop();
    m_isSigningIn = false;
    // Another account may sign in next, and a write still under way reports only to the store
    // it began in: from now on a copy delivered again is checked against the store alone.
    m_storingLarge.clear();
    // The sends of this account end with its session: another may sign in next.
    m_waitingSends.clear();
    if (m_asyncSocket->state() == QAbstractSocket::ConnectedState
        && m_asyncSocket->bytesToWrite() > 0)
        flushAndCloseSocket();
    else
        closeSocket();
    resetReceiveBuffer();
    resetConnectionState();
}

void QEVMessageHandler::loginAgain()
{
    if (m_isDelegate && m_asyncSocket->state() == QAbstractSocket::ConnectedState)
        login();
}

void QEVMessageHandler::resetConnectionState()
{
    // Replies to what the old connection asked for never come; the next connection (or account)
    // must not take its own replies for them. Sessions whose pages were not stored are asked
    // again by the next sign-in.
    m_cloudHistory->connectionEnded();
    m_pulledMessages.clear();
    // A download the user asked for ended with its connection; the next one is the chain's.
    m_isManualSynContact = false;
    m_awaitsSignIn = false;
    m_heldPackets.clear();
    m_bytesQueued = 0;
    m_bytesLeft = 0;
    m_bytesTaken = 0;
    m_sendQueueTimer->stop();
    failWaitingRequests();
    m_quickGroups.clear();
    // A send whose answer the ended connection took with it may have reached the server: it is
    // written again, under its id, once the next connection has signed in.
    for (WaitingSend& send : m_waitingSends) {
        send.toRewrite = true;
        send.ticket = 0;
    }
    m_storeTimer->stop();
    m_storeWaitSince = -1;
    m_pullRetryTimer->stop();
    m_pullAfterLargeWrite = false;
    // The next connection is handed them again: they were not acknowledged.
    m_unkept.clear();
    m_replyTimer->stop();
}

void QEVMessageHandler::flushAndCloseSocket()
{
    // Sign-out queues its last packets (push token, logout) right before it closes; dropping
    // them would leave the account signed in on the server. The old socket writes them out on
    // its own, for a bounded time, while a fresh one is ready for the next sign-in.
    ++m_connectionGeneration;
    m_isDelegate = false;
    m_connectTimer->stop();
    m_writeTimer->stop();
    std::unique_ptr<QTcpSocket> closing = std::exchange(m_asyncSocket, makeSocket());
    QObject::disconnect(closing.get(), nullptr, this, nullptr);
    QTcpSocket* socket = closing.release();
    socket->setParent(this);
    m_closingSockets.append(socket);
    const int flushMs = std::max(
        0, FalenConfig::instance().integer(QStringLiteral("server/logoutFlushMs"), 1000));
    auto* bound = new QEVTimer(socket);
    bound->setSingleShot(true);
    connect(bound, &QEVTimer::timeout, socket, [socket] {
        qCWarning(lcFalen) << "queued packets not written within the sign-out bound; closing";
        socket->abort();
    });
    connect(socket, &QTcpSocket::stateChanged, socket,
            [this, socket](QAbstractSocket::SocketState state) {
                if (state != QAbstractSocket::UnconnectedState)
                    return;
                m_closingSockets.removeAll(socket);
                socket->deleteLater();
            });
    bound->start(flushMs);
    socket->disconnectFromHost();
}

void QEVMessageHandler::closeSocket()
{
    ++m_connectionGeneration;
    m_isDelegate = false;
    m_connectTimer->stop();
    m_writeTimer->stop();
    m_asyncSocket->abort();
}

void QEVMessageHandler::resetReceiveBuffer()
{
    m_frameReader.reset();
    m_frameWatch.reset();
    m_stallTimer->stop();
    // A large frame still being read belonged to the old stream; its result is dropped.
    m_frameInWork = false;
}

bool QEVMessageHandler::isConnected() const
{
    return m_asyncSocket->state() == QAbstractSocket::ConnectedState
        && QEVNetworkMonitor::isReachable();
}

bool QEVMessageHandler::sendPacket(QEVMessagePacket packet)
{
    return sendTracked(std::move(packet)).has_value();
}

std::optional<quint64> QEVMessageHandler::sendTracked(QEVMessagePacket packet, qint64 forumId,
                                                      qint64 subjectId)
{
    if (!QEVNetworkMonitor::isReachable()) {
        Q_EMIT failureMessage(QStringLiteral("没有连接网络"));
        return std::nullopt;
    }
    const QAbstractSocket::SocketState state = m_asyncSocket->state();
    if (state == QAbstractSocket::UnconnectedState || !m_isDelegate) {
        // Like the socket the protocol was written for: a write with no connection is discarded.
        qCDebug(lcFalen) << "no connection; packet dropped";
        return std::nullopt;
    }
    const qint16 command = QEVData::readShort(packet.data(), 0);
    const qint16 reply = replyCommandOf(command);
    const quint64 ticket = reply != 0 ? m_tickets.add(reply, forumId, subjectId) : 0;
    if (m_awaitsSignIn && QEVMessagePacket::requestNeedsSignIn(command)) {
        // The server refuses it before the sign-in: it goes out right after the login reply.
        m_heldPackets.append({std::move(packet), ticket});
        return ticket;
    }
    writeRequest({std::move(packet), ticket});
    return ticket;
}

qint64 QEVMessageHandler::writePacket(const QEVMessagePacket& packet)
{
    const QByteArray frame = packet.encrypt();
    m_asyncSocket->write(frame);
    m_bytesQueued += frame.size();
    if (!m_writeTimer->isActive())
        m_writeTimer->start(kWriteTimeoutMs);
    return m_bytesQueued;
}

void QEVMessageHandler::signedIn()
{
    m_awaitsSignIn = false;
    m_signedInHere = true;
    m_backoff.signedIn();
    rewriteWaitingSends();
    const QList<HeldPacket> held = std::exchange(m_heldPackets, {});
    for (const HeldPacket& packet : held)
        writeRequest(packet);
}

bool QEVMessageHandler::namesNothing(qint16 reply)
{
    // Replies that name what they answer find their requests whatever came before them: a send's
    // acceptance names its message, a cloud page its session, a contact's change the contact.
    return reply != 0x2102 && reply != 0x2113 && !namesItsSubject(reply);
}

void QEVMessageHandler::retireRequest(quint64 ticket)
{
    noteBytesTaken();
    const std::optional<QEVReplyTickets::Claim> claim = m_tickets.find(ticket);
    if (!claim)
        return;
    if (claim->queuedThrough < 0 || !namesNothing(claim->replyCommand)) {
        // Never asked (held for the sign-in), or its reply names what it
        // answers: nothing can be taken for another's.
        m_tickets.retire(ticket);
        const auto isIt = [ticket](const HeldPacket& held) { return held.ticket == ticket; };
        m_heldPackets.removeIf(isIt);
        return;
    }
    // Still leaving the socket behind a long upload: the server will have it, and its reply
    // comes in its turn. Written long enough for its requester to give up: it may never come, and
    // a late one would be taken for the next request of its kind, so the connection starts again
    // (as soon as restarts may).
    const bool written = claim->writtenAt >= 0;
    m_tickets.keepRetired(ticket, written);
    if (written)
        watchReplies();
}

void QEVMessageHandler::socketDidConnect()
{
    if (!m_isDelegate)
        return;
    m_connectTimer->stop();
    stopTryTimer();
    postConnectStatusChange();
    clientVersionCheck();
    if (account().isAutoLogin())
        login();
    else
        activeAccount();
    registerHeartbeat();
    guardAgainstDeadPath();
    // Bytes that arrived with the connection are read now.
    if (m_asyncSocket->bytesAvailable() > 0)
        socketDidReadData();
}

void QEVMessageHandler::socketDidDisconnect()
{
    if (!m_isDelegate)
        return;
    m_isDelegate = false;
    ++m_connectionGeneration;
    m_connectTimer->stop();
    m_writeTimer->stop();
    // Bytes of a frame cut short by the end of the connection never reach the next one.
    resetReceiveBuffer();
    resetConnectionState();
    if (!m_signedInHere)
        m_backoff.attemptFailed();
    if (m_signedInHere || m_backoff.failedAttempts() == 1)
        qCInfo(lcFalen) << "message server connection ended:" << m_asyncSocket->errorString();
    postConnectStatusChange();
    if (std::exchange(m_isSigningIn, false)) {
        // Without auto-login nothing reconnects: the screen waiting for this sign-in must hear
        // that it ended, or it waits for good.
        QEVNotificationCenter::defaultCenter()->post(
            QString::fromLatin1(QEVUserActiveFaildNotifaction), QStringLiteral("连接服务器失败"));
    }
    prepareReconnect();
}

void QEVMessageHandler::socketDidReadData()
{
    if (!m_isDelegate)
        return;
    m_bytesReceived += m_frameReader.readFrom(*m_asyncSocket);
    if (!cutFrames()) {
        // A length no server frame can have: the stream cannot be trusted any further.
        m_asyncSocket->abort();
        return;
    }
    if (m_isDelegate)
        watchFrameBeingReceived();
}

void QEVMessageHandler::watchFrameBeingReceived()
{
    // Whole frames waiting behind a large one are not being received: only a frame some of
    // whose bytes are still to come is timed.
    const qint64 now = QEVClock::steadyMSecs();
    const std::optional<qint64> left = m_frameWatch.observe(m_frameReader.partialFrame(), now);
    if (!left) {
        m_stallTimer->stop();
        return;
    }
    if (*left > 0) {
        m_stallTimer->start(int(std::min<qint64>(*left, std::numeric_limits<int>::max())));
        return;
    }
    qCWarning(lcFalen) << "a frame fell behind:" << m_frameWatch.received() << "bytes of it in"
                       << m_frameWatch.elapsedMs(now) << "ms; closing the connection";
    m_stallTimer->stop();
    m_asyncSocket->abort();
}

bool QEVMessageHandler::cutFrames()
{
    const quint64 generation = m_connectionGeneration;
    m_frameReader.setMaxFrameBytes(
        FalenConfig::instance().integer64(QStringLiteral("server/maxFrameBytes"), 16 << 20));
    while (!m_frameInWork) {
        std::optional<QByteArray> frame = m_frameReader.nextFrame();
        if (!frame)
            break;
        if (frame->size() >= kLargeFrameBytes) {
            readLargeFrame(std::move(*frame));
            break;
        }
        const qsizetype frameSize = frame->size();
        std::optional<QEVMessagePacket> packet =
            QEVMessagePacket::decryptFromData(std::move(*frame));
        if (!packet) {
            qCWarning(lcFalen) << "malformed frame of" << frameSize << "bytes dropped";
            continue;
        }
        processPacket(*packet);
        // A handler may have closed or restarted the connection; its old bytes are gone then.
        if (generation != m_connectionGeneration)
            return true;
    }
    if (m_frameReader.isBroken()) {
        qCWarning(lcFalen) << "frame length" << m_frameReader.brokenLength()
                           << "outside the sane range; closing the connection";
        return false;
    }
    return true;
}

void QEVMessageHandler::readLargeFrame(QByteArray frame)
{
    if (!m_frameQueue) {
        m_frameQueue = std::make_unique<QThreadPool>();
        m_frameQueue->setMaxThreadCount(1);
        m_frameQueue->setObjectName(QStringLiteral("message.frames"));
    }
    m_frameInWork = true;
    QPointer<QEVMessageHandler> self(this);
    m_frameQueue->start([self, generation = m_connectionGeneration, frame = std::move(frame)] {
        std::optional<QEVMessagePacket> packet = QEVMessagePacket::decryptFromData(frame);
        std::shared_ptr<QEVProtocol> body = packet ? readMessageBatch(*packet) : nullptr;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, packet = std::move(packet), body = std::move(body)]() mutable {
                if (self)
                    self->largeFrameRead(generation, std::move(packet), std::move(body));
            },
            Qt::QueuedConnection);
    });
}

void QEVMessageHandler::largeFrameRead(quint64 generation, std::optional<QEVMessagePacket> packet,
                                       std::shared_ptr<QEVProtocol> body)
{
    if (generation != m_connectionGeneration || !m_frameInWork)
        return; // the connection ended or started again meanwhile
    m_frameInWork = false;
    if (packet) {
        m_readBody = std::move(body);
        processPacket(*packet);
        m_readBody.reset();
    } else {
        qCWarning(lcFalen) << "malformed large frame dropped";
    }
    // The frames that came after it, in their order.
    if (generation == m_connectionGeneration && !cutFrames())
        m_asyncSocket->abort();
}

void QEVMessageHandler::reachabilityChangedNotify()
{
    postConnectStatusChange();
    prepareReconnect();
}

void QEVMessageHandler::applicationDidBecomeActiveNotification()
{
    prepareReconnect();
}

int QEVMessageHandler::reconnectDelayForTesting() const
{
    return m_tryTimer->interval();
}

int QEVMessageHandler::pullRetryDelayForTesting() const
{
    return m_pullRetryTimer->isActive() ? m_pullRetryTimer->interval() : 0;
}

void QEVMessageHandler::registerHeartbeat()
{
    // The scheduler keeps the first registration of an id, so this adds one task per process
    // however often the connection comes up.
    QEVHeartBeatService::service()->regiestTask(kHeartbeatTaskId, true, kHeartbeatFrequence,
                                               [] { QEVMessageHandler::handler()->sendHeartbeat(); });
}

void QEVMessageHandler::sendHeartbeat()
{
    // Between connections there is nothing to keep alive; a heartbeat there would only be
    // dropped, and logged so every period while the server stays away.
    if (isConnected() && account().isAutoLogin())
        sendPacket(QEVMessagePacket::packetFromCommand(0x0105));
}
