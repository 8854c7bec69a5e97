#pragma once

#include <QtGlobal>

#include <ctime>

namespace falen::bench {

//! CPU time the calling thread has used, in nanoseconds.
inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

//! The same in milliseconds.
inline double threadCpuMs()
{
    return double(threadCpuNs()) / 1e6;
}

} // namespace falen::bench
