#include "connection/QEVConnectionTransport.h"

#include "connection/QEVConnectionBackoff.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "network/QEVNetworkMonitor.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <limits>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

static_assert(QEVConnectionTransport::kStalledFrameMs
                  == 2 * QEVConnectionTransport::kHeartbeatFrequence
                         * QEVHeartBeatService::kTickIntervalMs,
              "a stalled frame is two heartbeat periods long");

namespace {

std::unique_ptr<QEVTimer> makeTimer()
{
    auto timer = std::make_unique<QEVTimer>();
    timer->setSingleShot(true);
    return timer;
}

void postConnectStatusChange()
{
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange));
}

// Bytes handed to the system that the other end has not taken yet: those still to be sent and
// those it has not acknowledged. On a slow link they are most of a long upload; on a path that
// drops everything they never go.
qint64 bytesNotTakenBy(const QTcpSocket& socket) {
    int queued = 0;
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0 || ::ioctl(int(descriptor), SIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

bool setTcpOption(int descriptor, int name, int value) {
    return ::setsockopt(descriptor, IPPROTO_TCP, name, &value, sizeof value) == 0;
}

} // namespace

QEVConnectionTransport::QEVConnectionTransport(Listener& listener, QEVConnectionBackoff& backoff,
                                               BodyReader readBody, QObject* parent)
    : QObject(parent)
    , m_listener(listener)
    , m_backoff(backoff)
    , m_readBody(readBody)
    , m_tryTimer(makeTimer())
    , m_connectTimer(makeTimer())
    , m_writeTimer(makeTimer())
    , m_stallTimer(makeTimer())
{
    m_asyncSocket = makeSocket();
    connect(m_tryTimer.get(), &QEVTimer::timeout, this, [this] { m_listener.reconnectDue(); });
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
    connect(m_stallTimer.get(), &QEVTimer::timeout, this,
            &QEVConnectionTransport::socketDidReadData);

    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(NetworkReachabilityChangedNotification), this, [this](const QVariant&) {
            postConnectStatusChange();
            prepareReconnect();
        });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        prepareReconnect();
                });
    }
}

QEVConnectionTransport::~QEVConnectionTransport()
{
    // Sockets still writing out end with the transport, without calling back into it.
    for (QTcpSocket* socket : std::as_const(m_closingSockets))
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
    closeSocket();
}

std::unique_ptr<QTcpSocket> QEVConnectionTransport::makeSocket()
{
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* raw = socket.get();
    // A large frame is taken from the system a slice at a time, one slice a turn of the event
    // loop, so its copying never holds up the window for long.
    raw->setReadBufferSize(kReadSliceBytes);
    connect(raw, &QTcpSocket::connected, this, &QEVConnectionTransport::socketDidConnect);
    connect(raw, &QTcpSocket::readyRead, this, &QEVConnectionTransport::socketDidReadData);
    connect(raw, &QTcpSocket::bytesWritten, this, &QEVConnectionTransport::socketBytesWritten);
    // Every end of a connection, also one that was never made, passes through the unconnected
    // state exactly once.
    connect(raw, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            socketDidDisconnect();
    });
    return socket;
}

void QEVConnectionTransport::open()
{
    m_isDelegate = true;
    m_signedInHere = false;
    const FalenConfig& config = FalenConfig::instance();
    const QString host = config.string(QStringLiteral("server/tcpHost"));
    const quint16 port = quint16(config.integer(QStringLiteral("server/tcpPort")));
    // A server that stays away is not announced at every attempt (startTryTimer says it).
    if (m_backoff.failedAttempts() == 0)
        qCInfo(lcFalen) << "connecting to the message server" << host << port;
    m_connectTimer->start(kConnectTimeoutMs);
    m_asyncSocket->connectToHost(host, port);
}

void QEVConnectionTransport::close()
{
    closeSocket();
    resetReceiveBuffer();
}

void QEVConnectionTransport::closeFlushing()
{
    if (m_asyncSocket->state() != QAbstractSocket::ConnectedState
        || m_asyncSocket->bytesToWrite() == 0) {
        close();
        return;
    }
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
    resetReceiveBuffer();
}

void QEVConnectionTransport::abort()
{
    m_asyncSocket->abort();
}

void QEVConnectionTransport::stopTrying()
{
    m_tryTimer->stop();
}

void QEVConnectionTransport::signedIn()
{
    m_signedInHere = true;
    m_backoff.signedIn();
}

void QEVConnectionTransport::closeSocket()
{
    ++m_connectionGeneration;
    m_isDelegate = false;
    m_connectTimer->stop();
    m_writeTimer->stop();
    m_asyncSocket->abort();
}

void QEVConnectionTransport::resetReceiveBuffer()
{
    m_frameReader.reset();
    m_frameWatch.reset();
    m_stallTimer->stop();
    // A large frame still being read belonged to the old stream; its result is dropped.
    m_frameInWork = false;
}

bool QEVConnectionTransport::isConnected() const
{
    return m_asyncSocket->state() == QAbstractSocket::ConnectedState
        && QEVNetworkMonitor::isReachable();
}

bool QEVConnectionTransport::isConnectedOrReconnecting() const {
    if (isConnected())
        return true;
    const bool connecting =
        m_isDelegate && m_asyncSocket->state() != QAbstractSocket::UnconnectedState;
    return QEVNetworkMonitor::isReachable() && m_listener.keepsConnected() &&
           (connecting || m_tryTimer->isActive());
}

void QEVConnectionTransport::write(const QByteArray& frame)
{
    m_asyncSocket->write(frame);
    if (!m_writeTimer->isActive())
        m_writeTimer->start(kWriteTimeoutMs);
}

qint64 QEVConnectionTransport::bytesNotTaken() const
{
    return bytesNotTakenBy(*m_asyncSocket);
}

bool QEVConnectionTransport::isFrameUnderWay() const
{
    return m_frameInWork || m_frameReader.partialFrame().has_value();
}

void QEVConnectionTransport::resumeFrames(quint64 generation)
{
    if (generation != m_connectionGeneration || !m_frameInWork)
        return; // the connection started again meanwhile
    m_frameInWork = false;
    // The frames that came after it, in their order, once the caller has returned.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_connectionGeneration && !m_frameInWork && !cutFrames())
                m_asyncSocket->abort();
        },
        Qt::QueuedConnection);
}

void QEVConnectionTransport::socketDidConnect()
{
    if (!m_isDelegate)
        return;
    m_connectTimer->stop();
    m_tryTimer->stop();
    postConnectStatusChange();
    m_listener.transportConnected();
    guardAgainstDeadPath();
    // Bytes that arrived with the connection are read now.
    if (m_asyncSocket->bytesAvailable() > 0)
        socketDidReadData();
}

void QEVConnectionTransport::socketDidDisconnect()
{
    if (!m_isDelegate)
        return;
    m_isDelegate = false;
    ++m_connectionGeneration;
    m_connectTimer->stop();
    m_writeTimer->stop();
    // Bytes of a frame cut short by the end of the connection never reach the next one.
    resetReceiveBuffer();
    m_listener.transportEnded();
    if (!m_signedInHere)
        m_backoff.attemptFailed();
    if (m_signedInHere || m_backoff.failedAttempts() == 1)
        qCInfo(lcFalen) << "message server connection ended:" << m_asyncSocket->errorString();
    postConnectStatusChange();
    m_listener.transportEndAnnounced();
    prepareReconnect();
}

void QEVConnectionTransport::socketDidReadData()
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

void QEVConnectionTransport::socketBytesWritten(qint64 bytes)
{
    if (!m_isDelegate)
        return;
    m_listener.bytesLeft(bytes);
    // Progress restarts the timeout; an empty buffer ends it. Bytes the system took and the
    // other end never acknowledges are the system's to time out (guardAgainstDeadPath).
    if (m_asyncSocket->bytesToWrite() > 0)
        m_writeTimer->start(kWriteTimeoutMs);
    else
        m_writeTimer->stop();
}

void QEVConnectionTransport::guardAgainstDeadPath() {
    m_asyncSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int descriptor = int(m_asyncSocket->socketDescriptor());
    const bool set = descriptor >= 0 &&
                     setTcpOption(descriptor, TCP_USER_TIMEOUT, kWriteTimeoutMs) &&
                     setTcpOption(descriptor, TCP_KEEPIDLE, kKeepAliveIdleS) &&
                     setTcpOption(descriptor, TCP_KEEPINTVL, kKeepAliveIntervalS) &&
                     setTcpOption(descriptor, TCP_KEEPCNT, kKeepAliveProbes);
    // The client's own watch of the send queue still ends a dead connection.
    if (!set)
        qCWarning(lcFalen) << "the connection's keep-alive and user timeout could not be set";
}

void QEVConnectionTransport::watchFrameBeingReceived()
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

bool QEVConnectionTransport::cutFrames()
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
        m_listener.packetReceived(*packet, nullptr);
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

void QEVConnectionTransport::readLargeFrame(QByteArray frame)
{
    if (!m_frameQueue) {
        m_frameQueue = std::make_unique<QThreadPool>();
        m_frameQueue->setMaxThreadCount(1);
        m_frameQueue->setObjectName(QStringLiteral("message.frames"));
    }
    m_frameInWork = true;
    QPointer<QEVConnectionTransport> self(this);
    m_frameQueue->start([self, readBody = m_readBody, generation = m_connectionGeneration,
                         frame = std::move(frame)] {
        std::optional<QEVMessagePacket> packet = QEVMessagePacket::decryptFromData(frame);
        std::shared_ptr<QEVProtocol> body = packet ? readBody(*packet) : nullptr;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, packet = std::move(packet), body = std::move(body)]() mutable {
                if (self)
                    self->largeFrameRead(generation, std::move(packet), std::move(body));
            },
            Qt::QueuedConnection);
    });
}

void QEVConnectionTransport::largeFrameRead(quint64 generation,
                                            std::optional<QEVMessagePacket> packet,
                                            std::shared_ptr<QEVProtocol> body)
{
    if (generation != m_connectionGeneration || !m_frameInWork)
        return; // the connection ended or started again meanwhile
    m_frameInWork = false;
    if (packet)
        m_listener.packetReceived(*packet, std::move(body));
    else
        qCWarning(lcFalen) << "malformed large frame dropped";
    // The frames that came after it, in their order.
    if (generation == m_connectionGeneration && !cutFrames())
        m_asyncSocket->abort();
}

void QEVConnectionTransport::prepareReconnect() {
    if (QEVNetworkMonitor::isReachable() && m_listener.keepsConnected() &&
        m_asyncSocket->state() != QAbstractSocket::ConnectedState)
        startTryTimer();
}

void QEVConnectionTransport::startTryTimer() {
    const int delay = m_backoff.reconnectDelay(FalenConfig::instance().integer(
        QStringLiteral("server/reconnectDelayMs"), kReconnectDelayMs));
    // Said once per change of the wait, not at every attempt of a server that stays away.
    if (m_backoff.isNewDelay(delay) && m_backoff.failedAttempts() > 0)
        qCInfo(lcFalen) << "the message server was not reached" << m_backoff.failedAttempts()
                        << "times; trying again every" << delay << "ms";
    m_tryTimer->start(delay);
}

bool QEVConnectionTransport::isReconnectPendingForTesting() const {
    return m_tryTimer->isActive();
}

int QEVConnectionTransport::reconnectDelayForTesting() const
{
    return m_tryTimer->interval();
}

bool QEVConnectionTransport::isEverythingTakenForTesting() const {
    return m_asyncSocket->bytesToWrite() == 0 && bytesNotTakenBy(*m_asyncSocket) == 0;
}

int QEVConnectionTransport::socketOptionForTesting(int level, int name) const {
    int value = -1;
    socklen_t length = sizeof value;
    const qintptr descriptor = m_asyncSocket->socketDescriptor();
    if (descriptor < 0 || ::getsockopt(int(descriptor), level, name, &value, &length) != 0)
        return -1;
    return value;
}
