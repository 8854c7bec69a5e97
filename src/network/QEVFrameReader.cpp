#include "network/QEVFrameReader.h"

#include "network/QEVMessagePacket.h"

#include <QtEndian>

#include <utility>

QEVFrameReader::QEVFrameReader(qint64 maxFrameBytes)
    : m_maxFrameBytes(maxFrameBytes)
{
}

void QEVFrameReader::append(const QByteArray& chunk)
{
    if (m_broken)
        return;
    // Drop what was consumed before growing, so the buffer holds one partial frame at most.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(chunk);
}

std::optional<QByteArray> QEVFrameReader::nextFrame()
{
    if (m_broken || pendingBytes() < 4)
        return std::nullopt;
    const qint64 length = qFromBigEndian<qint32>(m_buffer.constData() + m_offset);
    if (length < QEVMessagePacket::kMinFrameLength || length > m_maxFrameBytes) {
        m_broken = true;
        m_brokenLength = length;
        m_buffer.clear();
        m_offset = 0;
        return std::nullopt;
    }
    if (pendingBytes() < 4 + length)
        return std::nullopt;
    // A frame that is all the buffer holds (a large one most often) is handed over, not copied.
    if (m_offset == 0 && m_buffer.size() == 4 + length)
        return std::exchange(m_buffer, QByteArray());
    QByteArray frame = m_buffer.mid(m_offset, 4 + length);
    m_offset += frame.size();
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return frame;
}

void QEVFrameReader::reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_broken = false;
    m_brokenLength = 0;
}
