#include "connection/QEVReplyPairing.h"

#include "connection/QEVConnectionBackoff.h"
#include "connection/QEVConnectionTransport.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVTimer.h"
#include "network/QEVData.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/common/QEVClaimedReply.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

std::unique_ptr<QEVTimer> makeTimer()
{
    auto timer = std::make_unique<QEVTimer>();
    timer->setSingleShot(true);
    return timer;
}

} // namespace

QEVReplyPairing::QEVReplyPairing(QEVConnectionTransport& transport, QEVConnectionBackoff& backoff,
                                 ReplyOf replyOf, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_backoff(backoff)
    , m_replyOf(replyOf)
    , m_replyTimer(makeTimer())
    , m_sendQueueTimer(makeTimer())
{
    connect(m_replyTimer.get(), &QEVTimer::timeout, this, &QEVReplyPairing::watchReplies);
    connect(m_sendQueueTimer.get(), &QEVTimer::timeout, this, &QEVReplyPairing::noteBytesTaken);
}

QEVReplyPairing::~QEVReplyPairing() = default;

std::optional<quint64> QEVReplyPairing::send(QEVMessagePacket packet, qint64 forumId,
                                             qint64 subjectId)
{
    if (!QEVNetworkMonitor::isReachable()) {
        Q_EMIT failureMessage(QStringLiteral("没有连接网络"));
        return std::nullopt;
    }
    const QAbstractSocket::SocketState state = m_transport.state();
    if (state == QAbstractSocket::UnconnectedState || !m_transport.handlesSocket()) {
        // Like the socket the protocol was written for: a write with no connection is discarded.
        qCDebug(lcFalen) << "no connection; packet dropped";
        return std::nullopt;
    }
    const qint16 command = QEVData::readShort(packet.data(), 0);
    const qint16 reply = m_replyOf(command);
    const quint64 ticket = reply != 0 ? m_tickets.add(reply, forumId, subjectId) : 0;
    if (m_awaitsSignIn && QEVMessagePacket::requestNeedsSignIn(command)) {
        // The server refuses it before the sign-in: it goes out right after the login reply.
        m_heldPackets.append({std::move(packet), ticket});
        return ticket;
    }
    writeRequest({std::move(packet), ticket});
    return ticket;
}

quint64 QEVReplyPairing::writeAgain(const QEVMessagePacket& packet, qint16 replyCommand)
{
    const quint64 ticket = m_tickets.add(replyCommand);
    writeRequest({packet, ticket});
    return ticket;
}

void QEVReplyPairing::signedIn()
{
    m_awaitsSignIn = false;
    const QList<HeldPacket> held = std::exchange(m_heldPackets, {});
    for (const HeldPacket& packet : held)
        writeRequest(packet);
}

void QEVReplyPairing::connectionEnded()
{
    m_awaitsSignIn = false;
    m_heldPackets.clear();
    m_bytesQueued = 0;
    m_bytesLeft = 0;
    m_bytesTaken = 0;
    m_sendQueueTimer->stop();
    failWaitingRequests();
    m_replyTimer->stop();
}

bool QEVReplyPairing::namesItsSubject(qint16 reply)
{
    // A contact deleted or renamed, a group deleted: the reply names the record.
    return reply == 0x1240 || reply == 0x1242 || reply == 0x1246;
}

bool QEVReplyPairing::namesNothing(qint16 reply)
{
    // Replies that name what they answer find their requests whatever came before them: a send's
    // acceptance names its message, a cloud page its session, a contact's change the contact.
    return reply != 0x2102 && reply != 0x2113 && !namesItsSubject(reply);
}

void QEVReplyPairing::retire(quint64 ticket)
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

bool QEVReplyPairing::claim(qint16 command, bool answersRequest)
{
    // A reply acts only as the answer to a request of this connection still waiting for it:
    // another (a server's mistake, or a stream that lies) would act on whatever screen or
    // conversation happens to be open. A reply that names its record is matched to the request
    // about it by its handler.
    m_reply = QEVReplyTickets::Claim{};
    // A send's answer is matched to the send it names by its handler, also across connections;
    // a cloud page to the page of the session it names, or to none: a page repeated or naming a
    // session never asked spends no other page's wait.
    const bool namesWhatItAnswers = command == 0x2102 || command == 0x2113;
    const bool matchedByHandler = namesItsSubject(command) || namesWhatItAnswers;
    if (answersRequest && !matchedByHandler)
        m_reply = m_tickets.take(command);
    const bool waited =
        namesWhatItAnswers ||
        (namesItsSubject(command) ? m_tickets.isWaiting(command) : m_reply.ticket != 0);
    if (answersRequest && !waited)
        return false;
    // The server answers this kind again: a later loss of it is restarted for at once.
    if (m_reply.ticket != 0)
        m_backoff.answered(command);
    return true;
}

bool QEVReplyPairing::claimAnswerAbout(qint16 reply, qint64 subjectId)
{
    m_reply = m_tickets.take(reply, subjectId);
    if (m_reply.ticket != 0)
        return true;
    qCWarning(lcFalen) << "reply names" << subjectId << ", which no request waiting asked about;"
                       << "dropped";
    return false;
}

const QEVReplyTickets::Claim& QEVReplyPairing::claimOldest(qint16 reply)
{
    m_reply = m_tickets.take(reply);
    return m_reply;
}

void QEVReplyPairing::failWaitingRequests()
{
    // Taken first: an observer may send a new request, which waits for the next connection.
    for (const QEVReplyTickets::Claim& claim : m_tickets.takeAll()) {
        // One given up on has been told already.
        if (!claim.retired)
            announceFailure(claim, QEVClaimedReply::kResultConnectionLost,
                            QStringLiteral("网络连接已断开"));
    }
}

void QEVReplyPairing::announceFailure(const QEVReplyTickets::Claim& claim, qint16 result,
                                      const QString& text)
{
    // The notification each waiting reply fails with; the profile and a published topic have
    // none (nobody waits on them beyond their ticket).
    static const QHash<qint16, const char*> kFailures = {
        {0x4104, QEVNotifyForumBrowseFailed},
        {0x4116, QEVNotifyUserPageBrowseFailed},
        {0x4122, QEVNotifyGetTopicFailed},
        {0x4108, QEVNotifyPublicCommentFailed},
        {0x4110, QEVNotifyPublicLikeFailed},
        {0x4132, QEVNotifyDeleteLikeFailed},
        {0x4112, QEVNotifyDeleteTopicFailed},
        {0x4114, QEVNotifyDeleteCommentFailed},
        {0x4118, QEVNotifyChangeForumBgImageFailed},
        {0x4126, QEVNotifyChangeHomePageBgImageFailed},
        {0x6106, QEVMasterNoticeListErrorNotify},
    };
    QEVClaimedReply reply;
    reply.ticket = claim.ticket;
    reply.forumId = claim.forumId;
    reply.result = result;
    reply.text = text;
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // Every screen's wait for the reply of this request ends here, whatever the command.
    center->postObject(QString::fromLatin1(QEVNotifyRequestFailed), reply);
    if (const char* failure = kFailures.value(claim.replyCommand, nullptr))
        center->postObject(QString::fromLatin1(failure), reply);
}

void QEVReplyPairing::announceRefusal(const QEVReplyTickets::Claim& claim, const QString& text)
{
    Q_EMIT failureMessage(text);
    QEVClaimedReply reply;
    reply.ticket = claim.ticket;
    reply.result = 1;
    reply.text = text;
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVNotifyRequestRefused), reply);
}

void QEVReplyPairing::writeRequest(HeldPacket held) {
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
    const QByteArray frame = held.packet.encrypt();
    m_transport.write(frame);
    m_bytesQueued += frame.size();
    const qint64 through = m_bytesQueued;
    if (held.ticket == 0)
        return;
    // Its bytes and those before it, on the slowest link, after the connection is made.
    const qint64 crossingMs = (through - m_bytesTaken) * 1000 / kSlowestLinkBytesPerSecond;
    const bool connected = m_transport.state() == QAbstractSocket::ConnectedState;
    m_tickets.markQueued(held.ticket, through,
                         QEVClock::steadyMSecs() + crossingMs +
                             (connected ? 0 : QEVConnectionTransport::kConnectTimeoutMs));
    watchReplies();
}

void QEVReplyPairing::watchReplies() {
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
    if (left > 0 || m_transport.isFrameUnderWay()) {
        m_replyTimer->start(int(std::clamp<qint64>(left, 200, overdueMs)));
        return;
    }
    restartForUnanswered(now - overdueMs);
}

void QEVReplyPairing::restartForUnanswered(qint64 overdueSince) {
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
    m_transport.abort();
}

void QEVReplyPairing::noteBytesTaken()
{
    // A request's reply is awaited from when the other end has taken its last byte: one queued
    // behind a long upload on a slow link is not late for the upload. The system's send queue
    // tells no one when it empties, so it is looked at again while a request waits in it.
    const qint64 taken = m_bytesLeft - m_transport.bytesNotTaken();
    m_bytesTaken = std::max(m_bytesTaken, taken);
    m_tickets.bytesLeft(taken, QEVClock::steadyMSecs());
    if (m_tickets.hasUnwrittenThrough(m_bytesLeft))
        m_sendQueueTimer->start(kSendQueuePollMs);
    else
        m_sendQueueTimer->stop();
    watchReplies();
}

void QEVReplyPairing::bytesLeft(qint64 bytes)
{
    m_bytesLeft += bytes;
    noteBytesTaken();
}

bool QEVReplyPairing::isSendQueueWatchedForTesting() const {
    return m_sendQueueTimer->isActive();
}
