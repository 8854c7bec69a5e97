// How the connection finds out that it carries nothing any more, and how it comes back: written
// bytes the other end stops taking, replies that never come, and the waits before connecting
// again.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVConnectionAccount.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVTimer.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/common/QEVClaimedReply.h"

#include <algorithm>
#include <limits>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// Bytes handed to the system that the other end has not taken yet: those still to be sent and
// those it has not acknowledged. On a slow link they are most of a long upload; on a path that
// drops everything they never go.
qint64 bytesNotTaken(const QTcpSocket& socket) {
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

void QEVMessageHandler::writeRequest(HeldPacket held) {
    const std::optional<QEVReplyTickets::Claim> claim = m_tickets.find(held.ticket);
    if (claim && m_tickets.hasRetired(claim->replyCommand)) {
        // A request of its kind was given up on but asked: its reply may still come, and would
        // be taken for this one's. Waiting silently behind it could take minutes; the restart
        // that clears it comes on its own.
        m_tickets.retire(held.ticket);
        QMetaObject::invokeMethod(
            this,
            [claim = *claim] {
                announceFailure(claim, QEVClaimedReply::kResultTimedOut,
                                QStringLiteral("网络请求超时"));
            },
            Qt::QueuedConnection);
        return;
    }
    const qint64 through = writePacket(held.packet);
    if (held.ticket == 0)
        return;
    // Its bytes and those before it, on the slowest link, after the connection is made.
    const qint64 crossingMs = (through - m_bytesTaken) * 1000 / kSlowestLinkBytesPerSecond;
    const bool connected = m_asyncSocket->state() == QAbstractSocket::ConnectedState;
    m_tickets.markQueued(held.ticket, through,
                         QEVClock::steadyMSecs() + crossingMs +
                             (connected ? 0 : kConnectTimeoutMs));
    watchReplies();
}

void QEVMessageHandler::watchReplies() {
    const std::optional<qint64> since = m_tickets.oldestWritten(namesNothing);
    if (!since) {
        m_replyTimer->stop();
        return;
    }
    const int overdueMs =
        std::max(1, FalenConfig::instance().integer(QStringLiteral("server/replyTimeoutMs"),
                                                    kReplyOverdueMs));
    const qint64 now = QEVClock::steadyMSecs();
    const qint64 left = m_tickets.wantsRestart() ? 0 : *since + overdueMs - now;
    // Replies wait behind a frame still coming or being handled: they are not late for that.
    const bool frameUnderWay = m_frameInWork || m_frameReader.partialFrame().has_value();
    if (left > 0 || frameUnderWay) {
        m_replyTimer->start(int(std::clamp<qint64>(left, 200, overdueMs)));
        return;
    }
    restartForUnanswered(now - overdueMs);
}

void QEVMessageHandler::restartForUnanswered(qint64 overdueSince) {
    const qint64 now = QEVClock::steadyMSecs();
    const qint16 late = m_tickets.oldestWrittenCommand(namesNothing);
    const qint64 allowedAt = m_backoff.restartAllowedAt(late, now);
    if (now < allowedAt) {
        // The kind went unanswered again since the last restart for it: restarts back off. The
        // requesters of what is overdue hear now that no answer came; their replies are still
        // taken in turn should they come, later requests of their kinds fail at once, and the
        // connection starts again when it may.
        for (const QEVReplyTickets::Claim& claim :
             m_tickets.writtenBy(overdueSince, namesNothing)) {
            m_tickets.keepRetired(claim.ticket, true);
            if (!claim.retired)
                announceFailure(claim, QEVClaimedReply::kResultTimedOut,
                                QStringLiteral("网络请求超时"));
        }
        m_replyTimer->start(
            int(std::min<qint64>(allowedAt - now, std::numeric_limits<int>::max())));
        return;
    }
    const int firstGapMs = std::max(
        1, FalenConfig::instance().integer(QStringLiteral("server/unansweredRestartMs"),
                                           QEVConnectionBackoff::kUnansweredRestartFirstMs));
    // Once per series: the later restarts only follow the back-off it announces.
    if (m_backoff.restarted(late, firstGapMs, now) == 1) {
        qCWarning(lcFalen).noquote()
            << QStringLiteral("no reply 0x%1 in time; the connection starts again, or every later "
                              "reply of its kind would be taken for the one before it. While it "
                              "stays unanswered, further restarts for it back off from %2 ms")
                   .arg(QString::number(quint16(late), 16))
                   .arg(firstGapMs);
    }
    m_replyTimer->stop();
    m_asyncSocket->abort();
    // The server was there a moment ago: the new connection is made at once, not after the wait
    // meant for one that went away, as a screen that asks meanwhile hears there is no network.
    if (m_tryTimer->isActive())
        m_tryTimer->start(0);
}

void QEVMessageHandler::guardAgainstDeadPath() {
    m_asyncSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int descriptor = int(m_asyncSocket->socketDescriptor());
    const bool set = descriptor >= 0 &&
                     setTcpOption(descriptor, TCP_USER_TIMEOUT, kWriteTimeoutMs) &&
                     setTcpOption(descriptor, TCP_KEEPIDLE, kKeepAliveIdleS) &&
                     setTcpOption(descriptor, TCP_KEEPINTVL, kKeepAliveIntervalS) &&
                     setTcpOption(descriptor, TCP_KEEPCNT, kKeepAliveProbes);
    // The client's own watch of the send queue (noteBytesTaken) still ends a dead connection.
    if (!set)
        qCWarning(lcFalen) << "the connection's keep-alive and user timeout could not be set";
}

void QEVMessageHandler::noteBytesTaken()
{
    // A request's reply is awaited from when the other end has taken its last byte: one queued
    // behind a long upload on a slow link is not late for the upload. The system's send queue
    // tells no one when it empties, so it is looked at again while a request waits in it.
    const qint64 taken = m_bytesLeft - bytesNotTaken(*m_asyncSocket);
    m_bytesTaken = std::max(m_bytesTaken, taken);
    m_tickets.bytesLeft(taken, QEVClock::steadyMSecs());
    if (m_tickets.hasUnwrittenThrough(m_bytesLeft))
        m_sendQueueTimer->start(kSendQueuePollMs);
    else
        m_sendQueueTimer->stop();
    watchReplies();
}

void QEVMessageHandler::socketBytesWritten(qint64 bytes)
{
    if (!m_isDelegate)
        return;
    m_bytesLeft += bytes;
    noteBytesTaken();
    // Progress restarts the timeout; an empty buffer ends it. Bytes the system took and the
    // other end never acknowledges are the system's to time out (guardAgainstDeadPath).
    if (m_asyncSocket->bytesToWrite() > 0)
        m_writeTimer->start(kWriteTimeoutMs);
    else
        m_writeTimer->stop();
}

bool QEVMessageHandler::isSendQueueWatchedForTesting() const {
    return m_sendQueueTimer->isActive();
}

bool QEVMessageHandler::isEverythingTakenForTesting() const {
    return m_asyncSocket->bytesToWrite() == 0 && bytesNotTaken(*m_asyncSocket) == 0;
}

int QEVMessageHandler::socketOptionForTesting(int level, int name) const {
    int value = -1;
    socklen_t length = sizeof value;
    const qintptr descriptor = m_asyncSocket->socketDescriptor();
    if (descriptor < 0 || ::getsockopt(int(descriptor), level, name, &value, &length) != 0)
        return -1;
    return value;
}

bool QEVMessageHandler::isConnectedOrReconnecting() const {
    if (isConnected())
        return true;
    const bool connecting =
        m_isDelegate && m_asyncSocket->state() != QAbstractSocket::UnconnectedState;
    return QEVNetworkMonitor::isReachable() && account().isAutoLogin() &&
           (connecting || m_tryTimer->isActive());
}

void QEVMessageHandler::prepareReconnect() {
    if (QEVNetworkMonitor::isReachable() && account().isAutoLogin() &&
        m_asyncSocket->state() != QAbstractSocket::ConnectedState)
        startTryTimer();
}

void QEVMessageHandler::startTryTimer() {
    const int delay = m_backoff.reconnectDelay(FalenConfig::instance().integer(
        QStringLiteral("server/reconnectDelayMs"), kReconnectDelayMs));
    // Said once per change of the wait, not at every attempt of a server that stays away.
    if (m_backoff.isNewDelay(delay) && m_backoff.failedAttempts() > 0)
        qCInfo(lcFalen) << "the message server was not reached" << m_backoff.failedAttempts()
                        << "times; trying again every" << delay << "ms";
    m_tryTimer->start(delay);
}

void QEVMessageHandler::stopTryTimer() {
    m_tryTimer->stop();
}

bool QEVMessageHandler::isReconnectPendingForTesting() const {
    return m_tryTimer->isActive();
}
