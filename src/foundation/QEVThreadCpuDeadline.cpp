#include "foundation/QEVThreadCpuDeadline.h"

#include <pthread.h>

namespace {

// Nanoseconds a thread has run, by its processor clock; -1 when the clock cannot be read.
qint64 runNsec(clockid_t clock)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return -1;
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

QEVThreadCpuDeadline QEVThreadCpuDeadline::forCurrentThread(std::chrono::milliseconds budget)
{
    QEVThreadCpuDeadline deadline;
    // The clock of this very thread, which other threads can read too (the one named
    // CLOCK_THREAD_CPUTIME_ID is always the reader's own).
    if (pthread_getcpuclockid(pthread_self(), &deadline.m_clock) != 0) {
        deadline.m_endNsec = 0; // unreadable: spent at once rather than never
        return deadline;
    }
    const qint64 start = runNsec(deadline.m_clock);
    deadline.m_endNsec = start < 0 ? 0 : start + std::chrono::nanoseconds(budget).count();
    return deadline;
}

std::chrono::nanoseconds QEVThreadCpuDeadline::remaining() const
{
    if (m_endNsec == kNever)
        return std::chrono::nanoseconds::max();
    const qint64 now = runNsec(m_clock);
    if (now < 0 || now >= m_endNsec)
        return std::chrono::nanoseconds::zero();
    return std::chrono::nanoseconds(m_endNsec - now);
}
