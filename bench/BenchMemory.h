#pragma once

#include <QFile>
#include <QString>

#include <malloc.h>

namespace falen::bench {

//! A memory figure of /proc/PID/status ("VmHWM:", "VmRSS:") in MiB; 0 when it cannot be read.
inline double statusMiB(const QString& pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble()
                / 1024.0;
    }
    return 0;
}

//! Peak resident memory (VmHWM) of a process in MiB, "self" for this one; 0 when it cannot be
//! read.
inline double peakResidentMiB(const QString& pid = QStringLiteral("self"))
{
    return statusMiB(pid, "VmHWM:");
}

//! Resident memory of this process now (VmRSS) in MiB; 0 when it cannot be read.
inline double residentMiB()
{
    return statusMiB(QStringLiteral("self"), "VmRSS:");
}

//! Gives the memory freed so far back to the system: kept by the allocator and reused, it would
//! hide what the next steps allocate from the resident figures.
inline void releaseFreedMemory()
{
    malloc_trim(0);
}

//! Starts the peak of this process's resident memory afresh from what it holds now, so that
//! peakResidentMiB() afterwards tells the peak of what followed.
inline void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace falen::bench
