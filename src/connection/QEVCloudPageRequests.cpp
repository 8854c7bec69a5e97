#include "connection/QEVCloudPageRequests.h"

#include "foundation/QEVLog.h"

#include <algorithm>
#include <utility>

namespace {

// Pages answered on a connection whose messages are kept to know a repeat by.
constexpr qsizetype kAnsweredKept = 64;
// Pages that ended kept for their late reply once the server is known to name its sessions.
constexpr qsizetype kEndedKept = 64;

bool sameSession(const QEVCloudPageRequests::Page& a, const QEVCloudPageRequests::Page& b)
{
    return a.sessionType == b.sessionType && a.sessionIndex == b.sessionIndex;
}

// A page asked from a date holds nothing newer than it: a reply that does answers another request
// of its session (a page asked again, or one answered twice).
bool fits(const QEVCloudPageRequests::Page& page, const QDateTime& newest)
{
    return !page.date.isValid() || !newest.isValid() || newest <= page.date;
}

} // namespace

QEVCloudPageRequests::Way QEVCloudPageRequests::way(qint8 sessionType, qint64 sessionIndex,
                                                    qint64 nowMs) const
{
    Way out = Way::Clear;
    for (const Page& page : m_pages) {
        if (page.sessionType != sessionType)
            continue;
        const bool same = page.sessionIndex == sessionIndex;
        // Two pages of one session waited for at once could each take the other's reply.
        if (!page.hasEnded() && same)
            return Way::BehindWaiting;
        if (m_echo == Echo::Echoed || same)
            continue;
        if (!page.hasEnded())
            return Way::BehindWaiting;
        if (holdsItsType(page, nowMs))
            out = Way::BehindEnded;
    }
    return out;
}

void QEVCloudPageRequests::asked(const Page& page)
{
    // The session asked again: a reply to either request is the session's page.
    m_pages.removeIf([&](const Page& kept) { return kept.hasEnded() && sameSession(kept, page); });
    m_pages.append(page);
}

QEVCloudPageRequests::Settled QEVCloudPageRequests::answered(const Reply& reply, qint64 nowMs)
{
    QList<qsizetype> ofType;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).sessionType == reply.sessionType)
            ofType << i;
    }
    if (ofType.isEmpty()) {
        qCWarning(lcFalen) << "cloud page of session type" << reply.sessionType
                           << "answers no page asked; dropped";
        return {};
    }
    QList<qint64> ids = reply.serverIds;
    std::sort(ids.begin(), ids.end());
    qsizetype at = -1;
    // Index 0 is what a server that leaves the field unused sends too: it names a session only
    // once the server is known to echo.
    const bool named = m_echo == Echo::Echoed || (m_echo == Echo::Unknown && reply.sessionIndex != 0);
    if (named) {
        for (const qsizetype i : std::as_const(ofType)) {
            const Page& page = m_pages.at(i);
            if (page.sessionIndex == reply.sessionIndex && fits(page, reply.newest)) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            qCWarning(lcFalen) << "cloud page of session" << reply.sessionType << reply.sessionIndex
                               << "answers no page asked, or one answered already; dropped";
            return {};
        }
        if (m_echo == Echo::Unknown)
            m_echo = Echo::Echoed;
    } else {
        const Page& first = m_pages.at(ofType.first());
        const bool oneSession = std::all_of(ofType.cbegin(), ofType.cend(), [&](qsizetype i) {
            return sameSession(m_pages.at(i), first);
        });
        const Answered* before = answeredBefore(ids);
        if (before
            && (before->sessionType != first.sessionType
                || before->sessionIndex != first.sessionIndex)) {
            qCWarning(lcFalen) << "cloud page repeats one answered already; dropped";
            return {};
        }
        if (!oneSession) {
            qCWarning(lcFalen) << "cloud page without its session, while pages of several "
                                  "sessions of its type wait; dropped";
            return {};
        }
        for (const qsizetype i : std::as_const(ofType)) {
            if (fits(m_pages.at(i), reply.newest)) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            qCWarning(lcFalen) << "cloud page newer than the page waited for; dropped";
            return {};
        }
        // A page asked with another index and answered with 0: the server leaves it unused.
        if (m_echo == Echo::Unknown && m_pages.at(at).sessionIndex != 0)
            m_echo = Echo::NotEchoed;
    }
    Settled out;
    out.answered = m_pages.takeAt(at);
    noteAnswered(*out.answered, std::move(ids));
    out.unanswered = settleUnclaimed(nowMs);
    return out;
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::failed(qint64 nowMs)
{
    if (std::all_of(m_pages.cbegin(), m_pages.cend(),
                    [](const Page& page) { return page.hasEnded(); }))
        return {};
    // A failure nobody can claim belongs to one of the pages waited for; once there are as many
    // as they are, each has had its answer.
    ++m_unclaimed;
    return settleUnclaimed(nowMs);
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::settleUnclaimed(qint64 nowMs)
{
    const qsizetype waiting = std::count_if(m_pages.cbegin(), m_pages.cend(),
                                            [](const Page& page) { return !page.hasEnded(); });
    // What nobody could claim belonged to pages still waited for; with none left it is void.
    if (waiting == 0)
        m_unclaimed = 0;
    if (m_unclaimed == 0 || m_unclaimed < waiting)
        return {};
    m_unclaimed = 0;
    QList<Page> out;
    for (Page& page : m_pages) {
        if (!page.hasEnded()) {
            page.endedAt = std::max<qint64>(1, nowMs);
            out << page;
        }
    }
    return out;
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::takeOverdue(qint64 nowMs)
{
    QList<Page> out;
    for (Page& page : m_pages) {
        if (!page.hasEnded() && page.dueAt <= nowMs) {
            page.endedAt = std::max<qint64>(1, nowMs);
            out.append(page);
        }
    }
    if (std::none_of(m_pages.cbegin(), m_pages.cend(),
                     [](const Page& kept) { return !kept.hasEnded(); }))
        m_unclaimed = 0;
    return out;
}

void QEVCloudPageRequests::expire(qint64 nowMs)
{
    if (m_echo != Echo::Echoed) {
        // Its late reply, should it still come, is taken as a reply that names nothing.
        m_pages.removeIf([&](const Page& page) {
            return page.hasEnded() && page.endedAt + m_endedHoldMs <= nowMs;
        });
        return;
    }
    // Named replies find them however many wait; only the oldest go beyond a bound.
    qsizetype ended = std::count_if(m_pages.cbegin(), m_pages.cend(),
                                    [](const Page& page) { return page.hasEnded(); });
    m_pages.removeIf([&ended](const Page& page) {
        if (!page.hasEnded() || ended <= kEndedKept)
            return false;
        --ended;
        return true;
    });
}

std::optional<qint64> QEVCloudPageRequests::nextDue() const
{
    std::optional<qint64> next;
    for (const Page& page : m_pages) {
        if (!page.hasEnded() && (!next || page.dueAt < *next))
            next = page.dueAt;
    }
    return next;
}

std::optional<qint64> QEVCloudPageRequests::endedHoldUntil() const
{
    if (m_echo == Echo::Echoed)
        return std::nullopt;
    std::optional<qint64> first;
    for (const Page& page : m_pages) {
        if (page.hasEnded() && (!first || page.endedAt + m_endedHoldMs < *first))
            first = page.endedAt + m_endedHoldMs;
    }
    return first;
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::takeAll()
{
    m_unclaimed = 0;
    m_echo = Echo::Unknown;
    m_answered.clear();
    return std::exchange(m_pages, {});
}

bool QEVCloudPageRequests::hasDue(bool chain) const
{
    return std::any_of(m_pages.cbegin(), m_pages.cend(), [chain](const Page& page) {
        return !page.hasEnded() && page.isChain == chain;
    });
}

bool QEVCloudPageRequests::holdsItsType(const Page& page, qint64 nowMs) const
{
    return m_echo != Echo::Echoed && page.hasEnded() && nowMs < page.endedAt + m_endedHoldMs;
}

const QEVCloudPageRequests::Answered*
QEVCloudPageRequests::answeredBefore(const QList<qint64>& sortedIds) const
{
    if (sortedIds.isEmpty())
        return nullptr;
    const auto found = std::find_if(m_answered.cbegin(), m_answered.cend(),
                                    [&](const Answered& a) { return a.serverIds == sortedIds; });
    return found == m_answered.cend() ? nullptr : &*found;
}

void QEVCloudPageRequests::noteAnswered(const Page& page, QList<qint64> sortedIds)
{
    if (sortedIds.isEmpty())
        return;
    m_answered.append({page.sessionType, page.sessionIndex, std::move(sortedIds)});
    if (m_answered.size() > kAnsweredKept)
        m_answered.removeFirst();
}
