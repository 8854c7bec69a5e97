/*
 * Builds reply bodies field by field and compares packed request bodies as hex; the Body writers
 * append to one packet and finish in wrote(), which notes where each top-level field ends.
 */
#include "protocol/CodecTestSupport.h"

namespace falen::test {

Body& Body::byte(int value)
{
    m_packet.appendByte(value);
    return wrote();
}

Body& Body::i16(int value)
{
    m_packet.appendShort(value);
    return wrote();
}

Body& Body::i32(qint32 value)
{
    m_packet.appendInt(value);
    return wrote();
}

Body& Body::i64(qint64 value)
{
    m_packet.appendLong(value);
    return wrote();
}

Body& Body::str(const QString& text)
{
    m_packet.appendUTF8String(text);
    return wrote();
}

Body& Body::raw(const QByteArray& bytes)
{
    m_packet.appendData(bytes);
    return wrote();
}

Body& Body::begin()
{
    ++m_depth;
    return *this;
}

Body& Body::end()
{
    // The depth drops before wrote() runs, so closing the outermost group leaves one mark after
    // all its bytes, while an inner end() leaves none.
    --m_depth;
    return wrote();
}

Body& Body::wrote()
{
    if (m_depth == 0)
        m_marks.append(int(m_packet.data().size()));
    return *this;
}

QByteArray packBody(const QEVProtocol& codec)
{
    QEVMessagePacket packet;
    codec.clientPackImpl(packet);
    return packet.data();
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

QByteArray unhex(const QString& text)
{
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    return QByteArray::fromHex(compact.toLatin1());
}

void expectPacks(const QList<PackCase>& cases)
{
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides pass through hex(), so blanks and letter case in expectedHex do not matter
        // and a mismatch prints as readable digits.
        EXPECT_EQ(hex(c.pack()), hex(unhex(c.expectedHex)));
    }
}

} // namespace falen::test
