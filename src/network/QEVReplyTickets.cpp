#include "network/QEVReplyTickets.h"

#include <algorithm>
#include <utility>

namespace {
// Tickets never repeat within a process, also across connections, so that a requester never
// takes a later reply for one it gave up on.
quint64 nextTicket()
{
    static quint64 last = 0;
    return ++last;
}
} // namespace

quint64 QEVReplyTickets::add(qint16 replyCommand, qint64 forumId, qint64 subjectId)
{
    const quint64 ticket = nextTicket();
    m_waiting.append({ticket, replyCommand, forumId, subjectId});
    return ticket;
}

QEVReplyTickets::Claim QEVReplyTickets::take(qint16 replyCommand,
                                             std::optional<qint64> subjectId)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        const Claim& claim = m_waiting.at(i);
        if (claim.replyCommand == replyCommand && (!subjectId || claim.subjectId == *subjectId))
            return m_waiting.takeAt(i);
    }
    return Claim{0, replyCommand, 0, subjectId.value_or(0)};
}

std::optional<QEVReplyTickets::Claim> QEVReplyTickets::find(quint64 ticket) const
{
    for (const Claim& claim : m_waiting) {
        if (claim.ticket == ticket)
            return claim;
    }
    return std::nullopt;
}

std::optional<qint16> QEVReplyTickets::retire(quint64 ticket)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->ticket == ticket) {
            const qint16 reply = it->replyCommand;
            m_waiting.erase(it);
            return reply;
        }
    }
    return std::nullopt;
}

void QEVReplyTickets::keepRetired(quint64 ticket, bool wantsRestart)
{
    for (Claim& claim : m_waiting) {
        if (claim.ticket == ticket) {
            claim.retired = true;
            claim.wantsRestart = wantsRestart;
        }
    }
}

bool QEVReplyTickets::wantsRestart() const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [](const Claim& c) { return c.wantsRestart; });
}

bool QEVReplyTickets::isWaiting(qint16 replyCommand) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [replyCommand](const Claim& c) { return c.replyCommand == replyCommand; });
}

bool QEVReplyTickets::hasRetired(qint16 replyCommand) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(), [replyCommand](const Claim& c) {
        return c.retired && c.replyCommand == replyCommand;
    });
}

void QEVReplyTickets::markQueued(quint64 ticket, qint64 through)
{
    for (Claim& claim : m_waiting) {
        if (claim.ticket == ticket)
            claim.queuedThrough = through;
    }
}

void QEVReplyTickets::bytesLeft(qint64 through, qint64 nowMs)
{
    for (Claim& claim : m_waiting) {
        if (claim.writtenAt < 0 && claim.queuedThrough >= 0 && claim.queuedThrough <= through)
            claim.writtenAt = nowMs;
    }
}

bool QEVReplyTickets::hasUnwrittenThrough(qint64 through) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(), [through](const Claim& c) {
        return c.writtenAt < 0 && c.queuedThrough >= 0 && c.queuedThrough <= through;
    });
}

std::optional<qint64>
QEVReplyTickets::oldestWritten(const std::function<bool(qint16)>& counts) const
{
    std::optional<qint64> oldest;
    for (const Claim& claim : m_waiting) {
        if (claim.writtenAt >= 0 && counts(claim.replyCommand)
            && (!oldest || claim.writtenAt < *oldest))
            oldest = claim.writtenAt;
    }
    return oldest;
}

qint16 QEVReplyTickets::oldestWrittenCommand(const std::function<bool(qint16)>& counts) const
{
    const std::optional<qint64> oldest = oldestWritten(counts);
    for (const Claim& claim : m_waiting) {
        if (oldest && claim.writtenAt == *oldest && counts(claim.replyCommand))
            return claim.replyCommand;
    }
    return 0;
}

QList<QEVReplyTickets::Claim>
QEVReplyTickets::writtenBy(qint64 writtenBy, const std::function<bool(qint16)>& counts) const
{
    QList<Claim> out;
    for (const Claim& claim : m_waiting) {
        if (!claim.wantsRestart && claim.writtenAt >= 0 && claim.writtenAt <= writtenBy
            && counts(claim.replyCommand))
            out << claim;
    }
    return out;
}

QList<QEVReplyTickets::Claim> QEVReplyTickets::takeAll()
{
    return std::exchange(m_waiting, {});
}
