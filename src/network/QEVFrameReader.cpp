/*
 * Collects received bytes in one buffer and cuts length-prefixed frames from its front. append()
 * and readFrom() first drop what was consumed, then add bytes and let findPartialFrame() walk
 * ahead over the frames that are now whole. nextFrame() moves m_offset behind that walk, while
 * m_partialAt marks where the unfinished frame starts. An impossible length met by nextFrame()
 * empties the buffer and stops all cutting until reset().
 */
#include "network/QEVFrameReader.h"

#include "network/QEVMessagePacket.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <utility>

QEVFrameReader::QEVFrameReader(qint64 maxFrameBytes)
    : m_maxFrameBytes(maxFrameBytes)
{
}

void QEVFrameReader::setMaxFrameBytes(qint64 maxFrameBytes)
{
    m_maxFrameBytes = maxFrameBytes;
    // A higher cap may make whole a frame at which the earlier walk stopped, so the walk is
    // resumed.
    findPartialFrame();
}

void QEVFrameReader::compact()
{
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_partialAt -= m_offset;
        m_offset = 0;
    }
}

// Call compact() first: the length is read at index 0, which must be the start of a frame. A
// length out of range is not used for the reservation.
void QEVFrameReader::reserveFor(qsizetype incoming)
{
    qsizetype needed = m_buffer.size() + incoming;
    if (m_buffer.size() >= 4) {
        const qint64 length = qFromBigEndian<qint32>(m_buffer.constData());
        if (length >= QEVMessagePacket::kMinFrameLength && length <= m_maxFrameBytes)
            needed = std::max(needed, qsizetype(4 + length));
    }
    if (needed > m_buffer.capacity())
        m_buffer.reserve(needed);
}

void QEVFrameReader::append(const QByteArray& chunk)
{
    if (m_broken)
        return;
    compact();
    reserveFor(chunk.size());
    m_buffer.append(chunk);
    findPartialFrame();
}

qint64 QEVFrameReader::readFrom(QIODevice& device)
{
    const qint64 available = device.bytesAvailable();
    if (available <= 0)
        return 0;
    // The device is still drained on a broken stream, and the skipped bytes are returned as the
    // count.
    if (m_broken)
        return device.skip(available);
    compact();
    reserveFor(qsizetype(available));
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + qsizetype(available));
    const qint64 read = device.read(m_buffer.data() + at, available);
    // A short read shrinks the buffer to the bytes that came; a failed one (-1) counts as none.
    m_buffer.resize(at + qsizetype(std::max<qint64>(read, 0)));
    findPartialFrame();
    return std::max<qint64>(read, 0);
}

std::optional<QByteArray> QEVFrameReader::nextFrame()
{
    if (m_broken || pendingBytes() < 4)
        return std::nullopt;
    // Held in 64 bits so that 4 + length cannot overflow.
    const qint64 length = qFromBigEndian<qint32>(m_buffer.constData() + m_offset);
    if (length < QEVMessagePacket::kMinFrameLength || length > m_maxFrameBytes) {
        m_broken = true;
        m_brokenLength = length;
        m_buffer.clear();
        m_offset = 0;
        m_partialAt = 0;
        return std::nullopt;
    }
    if (pendingBytes() < 4 + length)
        return std::nullopt;
    // A frame that is all the buffer holds (a large one most often) is handed over, not copied.
    if (m_offset == 0 && m_buffer.size() == 4 + length) {
        m_partialAt = 0;
        return std::exchange(m_buffer, QByteArray());
    }
    QByteArray frame = m_buffer.mid(m_offset, 4 + length);
    m_offset += frame.size();
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
        m_partialAt = 0;
    }
    return frame;
}

void QEVFrameReader::findPartialFrame()
{
    // A length outside the sane range stops the walk: that frame never becomes whole, and
    // nextFrame() finds the stream broken when it gets there.
    while (m_buffer.size() - m_partialAt >= 4) {
        const qint64 length = qFromBigEndian<qint32>(m_buffer.constData() + m_partialAt);
        if (length < QEVMessagePacket::kMinFrameLength || length > m_maxFrameBytes
            || m_buffer.size() - m_partialAt < 4 + length)
            return;
        m_partialAt += 4 + length;
        ++m_wholeFrames;
    }
}

std::optional<QEVFrameReader::PartialFrame> QEVFrameReader::partialFrame() const
{
    const qsizetype received = m_buffer.size() - m_partialAt;
    if (m_broken || received <= 0)
        return std::nullopt;
    return PartialFrame{m_wholeFrames, received};
}

void QEVFrameReader::reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_partialAt = 0;
    // Serials restart at 0, so a QEVFrameWatch still holding serial 0 must be reset too, or it
    // would time the new frame from the old start.
    m_wholeFrames = 0;
    m_broken = false;
    m_brokenLength = 0;
}
