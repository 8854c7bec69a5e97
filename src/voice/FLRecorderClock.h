#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

//! The recorder's time: the wall clock its file names come from, the steady clock a capture
//! paces itself by, and the timers of its thread. Tests put a hand-driven clock in its place.
class FLRecorderClock {
public:
    using Tick = std::function<void()>;

    virtual ~FLRecorderClock() = default;
    //! Seconds since 1970.
    virtual double secondsSince1970() const = 0;
    //! A steady count of milliseconds.
    virtual qint64 elapsedMSecs() const = 0;
    //! Starts a timer whose ticks run on `context`'s thread; call from that thread. Returns its
    //! id (never 0).
    virtual int startTimer(QObject* context, int msec, bool repeating, Tick tick) = 0;
    //! Stops a timer; an unknown or 0 id is ignored. Call from the timer's thread, its own tick
    //! included.
    virtual void stopTimer(int id) = 0;

    //! The system's clocks and Qt timers.
    static std::shared_ptr<FLRecorderClock> systemClock();
};
