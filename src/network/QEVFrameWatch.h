#pragma once

#include "network/QEVFrameReader.h"

#include <optional>

//! Watches the frame being received. From its first bytes it has a grace period; after that it
//! must keep pace with a floor rate: `elapsed` past the grace, at least `elapsed` × the floor
//! rate of it must have come. Every byte after a frame's length belongs to that frame, so a
//! false length is behind soon after the grace ends however busy the line is, while a frame
//! that comes at the floor rate or faster is never behind.
class QEVFrameWatch {
public:
    QEVFrameWatch(qint64 graceMs, qint64 floorBytesPerSecond);

    //! Whether a frame `elapsedMs` after its first bytes, of which `received` bytes have come,
    //! is behind.
    bool isBehind(qint64 elapsedMs, qint64 received) const;
    //! Takes the frame being received as it is at `nowMs` (none when none is: whole frames
    //! waiting to be cut are not). How many milliseconds it may stay as it is before it falls
    //! behind; 0 when it is behind already; nothing when no frame is being received.
    std::optional<qint64> observe(const std::optional<QEVFrameReader::PartialFrame>& frame,
                                  qint64 nowMs);
    //! The watched frame's bytes so far and its time since its first bytes (0 without one).
    qint64 received() const { return m_frame ? m_frame->received : 0; }
    qint64 elapsedMs(qint64 nowMs) const { return m_frame ? nowMs - m_since : 0; }
    void reset() { m_frame.reset(); }

private:
    //! The last moment a frame with `received` bytes of it is not behind, from its first bytes.
    qint64 lastMomentMs(qint64 received) const;

    qint64 m_graceMs;
    qint64 m_floorBytesPerSecond;
    std::optional<QEVFrameReader::PartialFrame> m_frame;
    qint64 m_since = 0;
};
