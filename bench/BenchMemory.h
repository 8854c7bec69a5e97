#pragma once

#include <QFile>
#include <QString>

namespace falen::bench {

//! Peak resident memory (VmHWM) of a process in MiB, "self" for this one; 0 when it cannot be
//! read.
inline double peakResidentMiB(const QString& pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace falen::bench
