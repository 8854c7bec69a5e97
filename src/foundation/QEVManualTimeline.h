#pragma once

#include <QDateTime>

#include <vector>

class QEVTimer;

//! Test-only time machine: while it exists, QEVClock is fixed and every QEVTimer started runs
//! on this timeline, firing in time order as advance() moves the clock forward.
class QEVManualTimeline {
public:
    explicit QEVManualTimeline(const QDateTime& start = defaultStart());
    ~QEVManualTimeline();
    QEVManualTimeline(const QEVManualTimeline&) = delete;
    QEVManualTimeline& operator=(const QEVManualTimeline&) = delete;

    //! Moves the clock forward by `msecs`, firing every timer that falls due on the way.
    void advance(qint64 msecs);
    //! Milliseconds advanced since the timeline was created.
    qint64 elapsed() const { return m_now; }
    int activeTimerCount() const;

    static QEVManualTimeline* current();
    static QDateTime defaultStart();

private:
    friend class QEVTimer;
    void schedule(QEVTimer* timer);
    void unschedule(QEVTimer* timer);
    void forget(QEVTimer* timer);
    QDateTime m_start;
    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
    std::vector<QEVTimer*> m_timers;
};
