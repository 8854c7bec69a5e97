#include "network/QEVReplyTickets.h"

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

QEVReplyTickets::Claim QEVReplyTickets::take(qint16 replyCommand)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).replyCommand == replyCommand)
            return m_waiting.takeAt(i);
    }
    return Claim{0, replyCommand, 0, 0};
}

QList<QEVReplyTickets::Claim> QEVReplyTickets::takeAll()
{
    return std::exchange(m_waiting, {});
}
