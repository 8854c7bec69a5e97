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

bool QEVReplyTickets::isWaiting(qint16 replyCommand) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [replyCommand](const Claim& c) { return c.replyCommand == replyCommand; });
}

void QEVReplyTickets::markWritten(quint64 ticket, qint64 nowMs)
{
    for (Claim& claim : m_waiting) {
        if (claim.writtenAt < 0 && (ticket == 0 || claim.ticket == ticket))
            claim.writtenAt = nowMs;
    }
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

QList<QEVReplyTickets::Claim> QEVReplyTickets::takeAll()
{
    return std::exchange(m_waiting, {});
}
