#pragma once

#include "voice/FLRecorderClock.h"

#include <QMutex>
#include <QPointer>

#include <vector>

//! Test clock of the recorder: time stands still until advance() moves it, and the timers due on
//! the way tick in time order, each on its own thread, before advance() goes on.
class FLManualRecorderClock final : public FLRecorderClock {
public:
    explicit FLManualRecorderClock(double secondsSince1970 = 1772441400.0);

    double secondsSince1970() const override;
    qint64 elapsedMSecs() const override;
    int startTimer(QObject* context, int msec, bool repeating, Tick tick) override;
    void stopTimer(int id) override;

    //! Moves time forward by `msecs`; call from a thread other than the timers' (the main one).
    void advance(qint64 msecs);
    int activeTimerCount() const;

private:
    struct Timer {
        int id = 0;
        QPointer<QObject> context;
        qint64 due = 0;
        int interval = 0;
        bool repeating = false;
        quint64 order = 0;
        Tick tick;
    };
    mutable QMutex m_lock;
    double m_start;
    qint64 m_now = 0;
    int m_lastId = 0;
    quint64 m_nextOrder = 0;
    std::vector<Timer> m_timers;
};
