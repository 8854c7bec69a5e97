/*
 * Times a frame from the observe() call that first sees its serial, and converts its received
 * bytes into the last moment it is still on time.
 */
#include "network/QEVFrameWatch.h"

#include <algorithm>

QEVFrameWatch::QEVFrameWatch(qint64 graceMs, qint64 floorBytesPerSecond)
    : m_graceMs(graceMs)
    , m_floorBytesPerSecond(std::max<qint64>(1, floorBytesPerSecond))
{
}

qint64 QEVFrameWatch::lastMomentMs(qint64 received) const
{
    // Behind when (elapsed − grace) × floor > received × 1000, in whole milliseconds.
    return m_graceMs + std::max<qint64>(0, received) * 1000 / m_floorBytesPerSecond;
}

bool QEVFrameWatch::isBehind(qint64 elapsedMs, qint64 received) const
{
    return elapsedMs > lastMomentMs(received);
}

std::optional<qint64> QEVFrameWatch::observe(
    const std::optional<QEVFrameReader::PartialFrame>& frame, qint64 nowMs)
{
    if (!frame) {
        m_frame.reset();
        return std::nullopt;
    }
    if (!m_frame || m_frame->serial != frame->serial)
        m_since = nowMs;
    m_frame = frame;
    const qint64 elapsed = nowMs - m_since;
    if (isBehind(elapsed, frame->received))
        return 0;
    // With grace 5000, floor 1000 and 2500 bytes, the last moment is 7500; at 7000 this gives 501.
    return lastMomentMs(frame->received) - elapsed + 1;
}
