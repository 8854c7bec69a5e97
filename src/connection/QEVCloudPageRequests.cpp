#include "connection/QEVCloudPageRequests.h"

#include <algorithm>
#include <utility>

bool QEVCloudPageRequests::mayAsk(qint8 sessionType, qint64 sessionIndex) const
{
    if (m_echo != Echo::Echoed)
        return waitingOfType(sessionType) == 0;
    return std::none_of(m_waiting.cbegin(), m_waiting.cend(), [&](const Page& page) {
        return page.sessionType == sessionType && page.sessionIndex == sessionIndex;
    });
}

bool QEVCloudPageRequests::isClosedByOverduePage(qint8 sessionType) const
{
    return m_echo != Echo::Echoed &&
           std::any_of(m_waiting.cbegin(), m_waiting.cend(), [&](const Page& page) {
               return page.overdue && page.sessionType == sessionType;
           });
}

void QEVCloudPageRequests::asked(const Page& page)
{
    m_waiting.append(page);
}

QEVCloudPageRequests::Settled QEVCloudPageRequests::answered(qint8 sessionType, qint64 sessionIndex)
{
    Settled out;
    const qsizetype ofType = waitingOfType(sessionType);
    if (ofType == 0)
        return out;
    if (m_echo == Echo::Echoed) {
        const auto echoed = std::find_if(m_waiting.cbegin(), m_waiting.cend(), [&](const Page& p) {
            return p.sessionType == sessionType && p.sessionIndex == sessionIndex;
        });
        if (echoed != m_waiting.cend()) {
            out.answered = take(echoed - m_waiting.cbegin());
            out.unanswered = settleUnclaimed();
            return out;
        }
        // The server stopped echoing: from now on only a page alone of its type is told apart.
        m_echo = Echo::NotEchoed;
    }
    if (ofType > 1) {
        // Several pages could be its: it is counted, and the pages it may belong to end once
        // the replies cover them.
        ++m_unclaimed;
        out.unanswered = settleUnclaimed();
        return out;
    }
    const auto alone = std::find_if(m_waiting.cbegin(), m_waiting.cend(),
                                    [&](const Page& p) { return p.sessionType == sessionType; });
    out.answered = take(alone - m_waiting.cbegin());
    out.unanswered = settleUnclaimed();
    // Index 0 is what a server that leaves the field unused sends too: it shows nothing.
    if (m_echo == Echo::Unknown && out.answered->sessionIndex != 0)
        m_echo = sessionIndex == out.answered->sessionIndex ? Echo::Echoed : Echo::NotEchoed;
    return out;
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::failed()
{
    if (m_waiting.isEmpty())
        return {};
    ++m_unclaimed;
    return settleUnclaimed();
}

QEVCloudPageRequests::Page QEVCloudPageRequests::take(qsizetype at)
{
    Page page = m_waiting.takeAt(at);
    // What nobody could claim belonged to pages still waiting; with none left it is void.
    if (m_waiting.isEmpty())
        m_unclaimed = 0;
    return page;
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::settleUnclaimed()
{
    if (m_unclaimed == 0 || m_unclaimed < m_waiting.size())
        return {};
    m_unclaimed = 0;
    return std::exchange(m_waiting, {});
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::takeOverdue(qint64 nowMs)
{
    QList<Page> out;
    for (Page& page : m_waiting) {
        if (!page.overdue && page.dueAt <= nowMs) {
            page.overdue = true;
            out.append(page);
        }
    }
    return out;
}

std::optional<qint64> QEVCloudPageRequests::nextDue() const
{
    std::optional<qint64> next;
    for (const Page& page : m_waiting) {
        if (!page.overdue && (!next || page.dueAt < *next))
            next = page.dueAt;
    }
    return next;
}

QList<QEVCloudPageRequests::Page> QEVCloudPageRequests::takeAll()
{
    m_unclaimed = 0;
    m_echo = Echo::Unknown;
    return std::exchange(m_waiting, {});
}

bool QEVCloudPageRequests::hasDue(bool chain) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(), [chain](const Page& page) {
        return !page.overdue && page.isChain == chain;
    });
}

qsizetype QEVCloudPageRequests::waitingOfType(qint8 sessionType) const
{
    return std::count_if(m_waiting.cbegin(), m_waiting.cend(),
                         [&](const Page& page) { return page.sessionType == sessionType; });
}
