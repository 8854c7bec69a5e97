#include "foundation/QEVManualTimeline.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVTimer.h"

#include <algorithm>

namespace {
QEVManualTimeline* g_current = nullptr;
}

QEVManualTimeline::QEVManualTimeline(const QDateTime& start) : m_start(start)
{
    Q_ASSERT(!g_current);
    g_current = this;
    QEVClock::setNowForTesting(m_start);
}

QEVManualTimeline::~QEVManualTimeline()
{
    for (QEVTimer* timer : m_timers) {
        timer->m_manualActive = false;
        timer->m_timeline = nullptr;
    }
    g_current = nullptr;
    QEVClock::setNowForTesting(std::nullopt);
}

QEVManualTimeline* QEVManualTimeline::current()
{
    return g_current;
}

QDateTime QEVManualTimeline::defaultStart()
{
    return QDateTime(QDate(2026, 3, 2), QTime(9, 0));
}

int QEVManualTimeline::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(),
                             [](const QEVTimer* t) { return t->m_manualActive; }));
}

void QEVManualTimeline::schedule(QEVTimer* timer)
{
    if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end())
        m_timers.push_back(timer);
    timer->m_manualActive = true;
    timer->m_due = m_now + timer->m_interval;
    timer->m_order = m_nextOrder++;
}

void QEVManualTimeline::unschedule(QEVTimer* timer)
{
    timer->m_manualActive = false;
}

void QEVManualTimeline::forget(QEVTimer* timer)
{
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

void QEVManualTimeline::advance(qint64 msecs)
{
    const qint64 target = m_now + qMax<qint64>(0, msecs);
    for (;;) {
        // Timers may start, stop or destroy timers while firing: pick the next one afresh.
        QEVTimer* next = nullptr;
        for (QEVTimer* t : m_timers) {
            if (!t->m_manualActive || t->m_due > target)
                continue;
            if (!next || t->m_due < next->m_due
                || (t->m_due == next->m_due && t->m_order < next->m_order))
                next = t;
        }
        if (!next)
            break;
        m_now = next->m_due;
        QEVClock::setNowForTesting(m_start.addMSecs(m_now));
        if (next->m_singleShot) {
            next->m_manualActive = false;
        } else {
            // A zero interval would never let time move on; treat it as one millisecond.
            next->m_due = m_now + qMax(1, next->m_interval);
            next->m_order = m_nextOrder++;
        }
        Q_EMIT next->timeout();
    }
    m_now = target;
    QEVClock::setNowForTesting(m_start.addMSecs(m_now));
}
