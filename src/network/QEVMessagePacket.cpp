/*
 * Turns message fields into an encrypted frame and a received frame back into readable fields. A
 * request starts in packetFromCommand, grows through the append calls and leaves through encrypt;
 * a reply enters through decryptFromData and is consumed from a cursor that starts at 0. Appending
 * leaves that cursor alone. The packet version is shared by the process, so it has to be set
 * before the first request that should carry it.
 */
#include "network/QEVMessagePacket.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "network/QEVXXTEA.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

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

// The words of the configured frame key ("crypto/frameKey"), worked out again only when the
// configuration's text changes. One per thread: the local service may cut frames on its own.
const QEVXXTEA::Key& frameKey()
{
    struct Cached {
        QString text;
        QEVXXTEA::Key words{};
        // Makes the first call on a thread compute the words whatever the text is, so the length
        // check below runs at least once.
        bool known = false;
    };
    thread_local Cached cached;
    const QString text = FalenConfig::instance().string(QStringLiteral("crypto/frameKey"));
    if (!cached.known || text != cached.text) {
        const QByteArray bytes = text.toUtf8();
        // The length is counted in UTF-8 bytes, not characters. Another length is only logged:
        // makeKey takes the first 16 bytes and fills a shorter key with zeros.
        if (bytes.size() != 16)
            qCWarning(lcFalen) << "frame key is" << bytes.size() << "bytes, expected 16";
        cached = {text, QEVXXTEA::makeKey(bytes), true};
    }
    return cached.words;
}

// Reads a fixed-width value at the cursor; the cursor moves only when the read succeeded.
template <typename Reader>
auto readAdvancing(const QByteArray& data, int& cursor, Reader reader, int width)
{
    // A reader that throws leaves the function here, before the cursor is moved. The width must
    // match what the reader consumes.
    const auto value = reader(data, cursor);
    cursor += width;
    return value;
}

} // namespace

QEVMessagePacket::QEVMessagePacket(const QByteArray& data)
    : m_data(data)
{
}

bool QEVMessagePacket::requestNeedsSignIn(qint16 command)
{
    // Unsigned, so that commands from 0x8000 up compare as positive labels. A command added to the
    // protocol needs a sign-in unless it is listed here.
    switch (quint16(command)) {
    case 0x0105: // heartbeat
    case 0x1101: // login
    case 0x1103: // logout
    case 0x1201: // activation
    case 0x1249: // client version check
        return false;
    default:
        return true;
    }
}

void QEVMessagePacket::setPacketVersion(double version)
{
    PacketVersion& stored = packetVersionStorage();
    // The flag, not the value, decides: a first version of 0 is also kept against later calls.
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
    // The version is 0 until one is set, and the request is then the 2 command bytes alone; with a
    // version, the fields start after 10 bytes.
    if (packetVersion() > 0)
        packet.appendDouble(packetVersion());
    return packet;
}

std::optional<QEVMessagePacket> QEVMessagePacket::decryptFromData(QByteArray frame)
{
    // At least 4 + 9 = 13 bytes, which also makes reading the four length bytes valid.
    if (frame.size() < 4 + kMinFrameLength)
        return std::nullopt;
    const qint64 length = qFromBigEndian<qint32>(frame.constData());
    // The length does not count its own four bytes, but does count the padding byte. A 17-byte
    // frame must say 13, leaving 12 bytes of ciphertext, a multiple of 4.
    if (length != frame.size() - 4 || (length - 1) % 4 != 0)
        return std::nullopt;
    if (!QEVXXTEA::decrypt(frame.data() + kFrameHeadBytes, frame.size() - kFrameHeadBytes,
                           frameKey()))
        return std::nullopt;
    // Dropping the head moves the start of the same buffer; the bytes stay where they are.
    frame.remove(0, kFrameHeadBytes);
    // The padding count went with the head, so the packet keeps the zeros at its end: 10 bytes
    // sent are 12 here.
    return QEVMessagePacket(frame);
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
    // Comparing with what is left avoids adding the length to the cursor, which could overflow.
    // The check is needed because mid would shorten a request that is too long and take a negative
    // length as everything left.
    if (length < 0 || length > m_data.size() - m_currentPostion)
        throw QEVPacketRangeError("packet read past its end");
    QByteArray bytes = m_data.mid(m_currentPostion, length);
    m_currentPostion += length;
    return bytes;
}

QByteArray QEVMessagePacket::encrypt() const
{
    const qsizetype size = m_data.size();
    // Rounds up to whole words: 10 bytes become 13 / 4 * 4 = 12, while 0 or 5 become 8, the least
    // the cipher takes.
    const qsizetype padded = std::max<qsizetype>(8, (size + 3) / 4 * 4);
    QByteArray frame(kFrameHeadBytes + padded, Qt::Uninitialized);
    char* head = frame.data();
    // The extra 1 is the padding byte: 12 padded bytes give a length of 13 and a frame of 17.
    qToBigEndian(qint32(padded + 1), head);
    head[4] = char(padded - size);
    char* body = head + kFrameHeadBytes;
    if (size > 0)
        std::memcpy(body, m_data.constData(), size_t(size));
    // The buffer was allocated uninitialized, so the padding has to be written before it is
    // encrypted.
    std::memset(body + size, 0, size_t(padded - size));
    QEVXXTEA::encrypt(body, padded, frameKey());
    return frame;
}
