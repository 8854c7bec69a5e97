#include "network/QEVMessagePacket.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "network/QEVXXTEA.h"

#include <QtEndian>

// The configuration refuses values the frames cannot work with; it must know their sizes.
static_assert(FalenConfig::kMinFrameBytes == QEVMessagePacket::kMinFrameLength);

namespace {

struct PacketVersion {
    double value = 0;
    bool set = false;
};

PacketVersion& packetVersionStorage()
{
    static PacketVersion version;
    return version;
}

// Reads a fixed-width value at the cursor; the cursor moves only when the read succeeded.
template <typename Reader>
auto readAdvancing(const QByteArray& data, int& cursor, Reader reader, int width)
{
    const auto value = reader(data, cursor);
    cursor += width;
    return value;
}

} // namespace

QEVMessagePacket::QEVMessagePacket(const QByteArray& data)
    : m_data(data)
{
}

void QEVMessagePacket::setPacketVersion(double version)
{
    PacketVersion& stored = packetVersionStorage();
    if (stored.set)
        return;
    stored.value = version;
    stored.set = true;
}

double QEVMessagePacket::packetVersion()
{
    return packetVersionStorage().value;
}

void QEVMessagePacket::resetPacketVersionForTesting()
{
    packetVersionStorage() = PacketVersion();
}

QEVMessagePacket QEVMessagePacket::packetFromCommand(qint16 command)
{
    QEVMessagePacket packet;
    packet.appendShort(command);
    if (packetVersion() > 0)
        packet.appendDouble(packetVersion());
    return packet;
}

QByteArray QEVMessagePacket::frameKey()
{
    return FalenConfig::instance().bytes(QStringLiteral("crypto/frameKey"));
}

std::optional<QEVMessagePacket> QEVMessagePacket::decryptFromData(const QByteArray& frame)
{
    if (frame.size() < 4 + kMinFrameLength)
        return std::nullopt;
    const qint64 length = qFromBigEndian<qint32>(frame.constData());
    if (length != frame.size() - 4 || (length - 1) % 4 != 0)
        return std::nullopt;
    QByteArray plain = frame.mid(kFrameHeadBytes);
    if (!QEVXXTEA::decrypt(plain, frameKey()))
        return std::nullopt;
    return QEVMessagePacket(plain);
}

void QEVMessagePacket::appendByte(int value)
{
    QEVData::appendByte(m_data, value);
}

void QEVMessagePacket::appendShort(int value)
{
    QEVData::appendShort(m_data, value);
}

void QEVMessagePacket::appendInt(qint32 value)
{
    QEVData::appendInt(m_data, value);
}

void QEVMessagePacket::appendLong(qint64 value)
{
    QEVData::appendLong(m_data, value);
}

void QEVMessagePacket::appendDouble(double value)
{
    QEVData::appendDouble(m_data, value);
}

void QEVMessagePacket::appendUTF8String(const QString& text)
{
    QEVData::appendUTF8String(m_data, text);
}

void QEVMessagePacket::appendData(const QByteArray& bytes)
{
    m_data.append(bytes);
}

qint8 QEVMessagePacket::readByte()
{
    return readAdvancing(m_data, m_currentPostion, QEVData::readByte, 1);
}

qint16 QEVMessagePacket::readShort()
{
    return readAdvancing(m_data, m_currentPostion, QEVData::readShort, 2);
}

qint32 QEVMessagePacket::readInt()
{
    return readAdvancing(m_data, m_currentPostion, QEVData::readInt, 4);
}

qint64 QEVMessagePacket::readLong()
{
    return readAdvancing(m_data, m_currentPostion, QEVData::readLong, 8);
}

double QEVMessagePacket::readDouble()
{
    return readAdvancing(m_data, m_currentPostion, QEVData::readDouble, 8);
}

QString QEVMessagePacket::readUTF8String()
{
    int length = 0;
    QString text = QEVData::readUTF8String(m_data, m_currentPostion, &length);
    m_currentPostion += length;
    return text;
}

QByteArray QEVMessagePacket::readData(int length)
{
    if (length < 0 || length > m_data.size() - m_currentPostion)
        throw QEVPacketRangeError("packet read past its end");
    QByteArray bytes = m_data.mid(m_currentPostion, length);
    m_currentPostion += length;
    return bytes;
}

QByteArray QEVMessagePacket::encrypt()
{
    int padding = 0;
    while (m_data.size() < 8 || m_data.size() % 4 != 0) {
        m_data.append('\0');
        ++padding;
    }
    const QByteArray key = frameKey();
    static bool warned = false;
    if (key.size() != 16 && !warned) {
        warned = true;
        qCWarning(lcFalen) << "frame key is" << key.size() << "bytes, expected 16";
    }
    QEVXXTEA::encrypt(m_data, key);
    QByteArray frame;
    frame.reserve(kFrameHeadBytes + m_data.size());
    QEVData::appendInt(frame, qint32(m_data.size() + 1));
    QEVData::appendByte(frame, padding);
    frame.append(m_data);
    return frame;
}
