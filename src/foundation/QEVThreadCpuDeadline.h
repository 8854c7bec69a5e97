#pragma once

#include <QtGlobal>

#include <chrono>
#include <ctime>
#include <limits>

//! A limit on the processor time one thread spends. A deadline on the wall clock also runs out
//! while the thread only waits for its turn, so a machine busy with other work would make work
//! fail that is well within its limit; this one counts only what the thread itself ran.
class QEVThreadCpuDeadline {
public:
    //! Never expires.
    QEVThreadCpuDeadline() = default;
    //! Expires once the calling thread has run for `budget` more.
    static QEVThreadCpuDeadline forCurrentThread(std::chrono::milliseconds budget);

    //! Whether the thread has used its budget. Any thread may ask while the thread lives; a
    //! thread whose clock cannot be read counts as expired.
    bool hasExpired() const { return remaining().count() == 0; }
    //! What the thread may still run: zero once expired, the largest duration for a deadline
    //! that never expires.
    std::chrono::nanoseconds remaining() const;

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    clockid_t m_clock = CLOCK_THREAD_CPUTIME_ID;
    qint64 m_endNsec = kNever;
};
