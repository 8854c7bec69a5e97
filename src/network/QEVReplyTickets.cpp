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

void QEVReplyTickets::retire(quint64 ticket)
{
    m_waiting.removeIf([ticket](const Claim& claim) { return claim.ticket == ticket; });
}

bool QEVReplyTickets::isWaiting(qint16 replyCommand) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [replyCommand](const Claim& c) { return c.replyCommand == replyCommand; });
}

QList<QEVReplyTickets::Claim> QEVReplyTickets::takeAll()
{
    return std::exchange(m_waiting, {});
}
