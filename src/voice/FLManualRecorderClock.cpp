/*
 * Keeps a time that moves only in advance(), and the timers waiting on it. advance() goes from one
 * due timer to the next, sets the time to that timer's due moment and runs the tick with the lock
 * released, so a tick can read the clock or start and stop timers.
 */
#include "voice/FLManualRecorderClock.h"

#include <QThread>

#include <algorithm>

FLManualRecorderClock::FLManualRecorderClock(double secondsSince1970) : m_start(secondsSince1970)
{
}

double FLManualRecorderClock::secondsSince1970() const
{
    QMutexLocker locker(&m_lock);
    return m_start + double(m_now) / 1000.0;
}

qint64 FLManualRecorderClock::elapsedMSecs() const
{
    QMutexLocker locker(&m_lock);
    return m_now;
}

int FLManualRecorderClock::startTimer(QObject* context, int msec, bool repeating, Tick tick)
{
    QMutexLocker locker(&m_lock);
    Timer timer;
    timer.id = ++m_lastId;
    timer.context = context;
    // At least 1 ms: a repeating timer of 0 would stay due at the same moment and advance() would
    // never end.
    timer.interval = qMax(1, msec);
    timer.due = m_now + timer.interval;
    timer.repeating = repeating;
    timer.order = m_nextOrder++;
    timer.tick = std::move(tick);
    m_timers.push_back(std::move(timer));
    return m_lastId;
}

void FLManualRecorderClock::stopTimer(int id)
{
    QMutexLocker locker(&m_lock);
    std::erase_if(m_timers, [id](const Timer& t) { return t.id == id; });
}

int FLManualRecorderClock::activeTimerCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_timers.size());
}

void FLManualRecorderClock::advance(qint64 msecs)
{
    const qint64 target = [&] {
        QMutexLocker locker(&m_lock);
        return m_now + qMax<qint64>(0, msecs);
    }();
    for (;;) {
        QPointer<QObject> context;
        Tick tick;
        {
            // Ticks may start or stop timers: pick the next one afresh each time.
            QMutexLocker locker(&m_lock);
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->due > target)
                    continue;
                // Timers due together tick in the order they were queued. A repeating timer queues
                // anew at each tick: one of 50 ms started before a single one of 100 ms ticks at
                // 50, then comes second at 100.
                if (next == m_timers.end() || it->due < next->due
                    || (it->due == next->due && it->order < next->order))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            m_now = next->due;
            context = next->context;
            tick = next->tick;
            if (next->repeating) {
                next->due = m_now + next->interval;
                next->order = m_nextOrder++;
            } else {
                m_timers.erase(next);
            }
        }
        if (!context)
            continue;
        // A blocking call to the thread's own queue would deadlock, so the tick runs directly; on
        // another thread it is waited for, which keeps the ticks in time order.
        if (context->thread() == QThread::currentThread())
            tick();
        else
            QMetaObject::invokeMethod(context, tick, Qt::BlockingQueuedConnection);
    }
    QMutexLocker locker(&m_lock);
    m_now = target;
}
