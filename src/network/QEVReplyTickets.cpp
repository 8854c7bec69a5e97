/*
 * Keeps a connection's unanswered requests in sending order and matches replies to them. A request
 * enters through add, gets its byte position and deadline from markQueued and its write time from
 * bytesLeft, and leaves through take, retire or takeAll; keepRetired leaves it in line. Matching
 * walks from the front, so the list must stay in the order of the add calls. The timing queries
 * share awaitedFrom, which ignores requests still held back.
 */
#include "network/QEVReplyTickets.h"

#include <algorithm>
#include <utility>

namespace {
// Tickets never repeat within a process, also across connections, so that a requester never
// takes a later reply for one it gave up on.
quint64 nextTicket()
{
    static quint64 last = 0;
    // Counts from 1, which leaves 0 free to mean that no request matched.
    return ++last;
}

// When the request's reply is awaited from: the moment its bytes were taken, or at the latest
// when they should have been; none while it is held back.
std::optional<qint64> awaitedFrom(const QEVReplyTickets::Claim& claim) {
    // The earlier of the two times wins: written at 500 and due by 800 gives 500; not written, or
    // written at 900, gives 800.
    if (claim.writtenAt >= 0 && (claim.dueWrittenBy < 0 || claim.writtenAt < claim.dueWrittenBy))
        return claim.writtenAt;
    if (claim.dueWrittenBy >= 0)
        return claim.dueWrittenBy;
    return std::nullopt;
}
} // namespace

quint64 QEVReplyTickets::add(qint16 replyCommand, qint64 forumId, qint64 subjectId)
{
    const quint64 ticket = nextTicket();
    // The members not given here keep their defaults, so the request starts as held back, with no
    // position and no times.
    m_waiting.append({ticket, replyCommand, forumId, subjectId});
    return ticket;
}

QEVReplyTickets::Claim QEVReplyTickets::take(qint16 replyCommand,
                                             std::optional<qint64> subjectId)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        const Claim& claim = m_waiting.at(i);
        // With requests about records 7 and 9 waiting, a reply naming 9 takes the second and
        // leaves the first in place. Retired requests match as well, so the caller has to look at
        // the flag before passing the reply on.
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
    // A match is returned as a copy; changing it does not change the waiting request.
    return std::nullopt;
}

std::optional<qint16> QEVReplyTickets::retire(quint64 ticket)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->ticket == ticket) {
            // Copied first, because erasing invalidates the iterator.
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
            // Assigned, not accumulated: a later call with false withdraws the wish. A ticket that
            // no longer waits changes nothing.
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
    // Retired requests count too, as their replies may still come.
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [replyCommand](const Claim& c) { return c.replyCommand == replyCommand; });
}

bool QEVReplyTickets::hasRetired(qint16 replyCommand) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(), [replyCommand](const Claim& c) {
        return c.retired && c.replyCommand == replyCommand;
    });
}

void QEVReplyTickets::markQueued(quint64 ticket, qint64 through, qint64 dueWrittenBy) {
    for (Claim& claim : m_waiting) {
        if (claim.ticket == ticket) {
            claim.queuedThrough = through;
            claim.dueWrittenBy = dueWrittenBy;
        }
    }
}

void QEVReplyTickets::bytesLeft(qint64 through, qint64 nowMs)
{
    for (Claim& claim : m_waiting) {
        // The first write time is kept, and a held-back request is excluded by its -1, which would
        // otherwise lie below any position. With `through` at 300, requests ending at 200 and 300
        // are written and one ending at 450 is not.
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
        const std::optional<qint64> from = awaitedFrom(claim);
        if (from && counts(claim.replyCommand) && (!oldest || *from < *oldest))
            oldest = from;
    }
    return oldest;
}

qint16 QEVReplyTickets::oldestWrittenCommand(const std::function<bool(qint16)>& counts) const
{
    const std::optional<qint64> oldest = oldestWritten(counts);
    for (const Claim& claim : m_waiting) {
        // Without the test of `oldest`, a held-back request would match when nothing is awaited,
        // since two empty optionals compare equal. The filter is applied again so that an excluded
        // request with the same time is not named.
        if (oldest && awaitedFrom(claim) == oldest && counts(claim.replyCommand))
            return claim.replyCommand;
    }
    return 0;
}

QList<QEVReplyTickets::Claim>
QEVReplyTickets::writtenBy(qint64 writtenBy, const std::function<bool(qint16)>& counts) const
{
    QList<Claim> out;
    for (const Claim& claim : m_waiting) {
        const std::optional<qint64> from = awaitedFrom(claim);
        // Requests already marked for a restart are left out, so repeated calls do not report them
        // again; other retired ones are still listed.
        if (!claim.wantsRestart && from && *from <= writtenBy && counts(claim.replyCommand))
            out << claim;
    }
    return out;
}

QList<QEVReplyTickets::Claim> QEVReplyTickets::takeAll()
{
    // The list is already empty when the caller gets the result, so requests added while it is
    // worked through are not mixed in.
    return std::exchange(m_waiting, {});
}
