/*
 * Converts values to and from the packet byte layout. The writers reduce a value to unsigned bits
 * of its wire width and append them high byte first; the readers check the range before touching
 * the buffer, then cast back to the signed type. Strings are built on the short functions for
 * their count. There is no cursor here: the caller advances the offset itself, with *length
 * helping for strings.
 */
#include "network/QEVData.h"

#include "foundation/QEVLog.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace {

void ensure(const QByteArray& data, qsizetype offset, qsizetype size)
{
    // The remaining room is computed by subtraction once offset is known to lie inside the buffer;
    // offset + size could overflow for a huge offset.
    if (offset < 0 || size < 0 || offset > data.size() || data.size() - offset < size)
        throw QEVPacketRangeError("packet read past its end");
}

template <typename T>
void appendBigEndian(QByteArray& data, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    data.append(bytes, sizeof(T));
}

template <typename T>
T readBigEndian(const QByteArray& data, qsizetype offset)
{
    ensure(data, offset, sizeof(T));
    return qFromBigEndian<T>(data.constData() + offset);
}

} // namespace

namespace QEVData {

void appendByte(QByteArray& data, int value)
{
    data.append(char(quint8(value)));
}

void appendShort(QByteArray& data, int value)
{
    appendBigEndian(data, quint16(value));
}

void appendInt(QByteArray& data, qint32 value)
{
    appendBigEndian(data, quint32(value));
}

void appendLong(QByteArray& data, qint64 value)
{
    appendBigEndian(data, quint64(value));
}

void appendDouble(QByteArray& data, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(data, bits);
}

void appendUTF8String(QByteArray& data, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kMaxStringBytes) {
        // A three-byte character starting at 65534 has a continuation byte at 65535, so the cut
        // moves back to 65534 and the whole character goes.
        qsizetype cut = kMaxStringBytes;
        // Step back over continuation bytes so the cut falls between two characters.
        while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        qCWarning(lcFalen) << "text of" << bytes.size() << "UTF-8 bytes cut to" << cut
                           << "to fit a string field";
        bytes.truncate(cut);
    }
    appendShort(data, int(bytes.size()));
    data.append(bytes);
}

qint8 readByte(const QByteArray& data, qsizetype offset)
{
    ensure(data, offset, 1);
    return qint8(data.at(offset));
}

qint16 readShort(const QByteArray& data, qsizetype offset)
{
    return qint16(readBigEndian<quint16>(data, offset));
}

qint32 readInt(const QByteArray& data, qsizetype offset)
{
    return qint32(readBigEndian<quint32>(data, offset));
}

qint64 readLong(const QByteArray& data, qsizetype offset)
{
    return qint64(readBigEndian<quint64>(data, offset));
}

double readDouble(const QByteArray& data, qsizetype offset)
{
    const quint64 bits = readBigEndian<quint64>(data, offset);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString readUTF8String(const QByteArray& data, qsizetype offset, int* length)
{
    // The count is unsigned: 40000 comes back from readShort() as -25536, and the cast restores
    // it.
    const int count = quint16(readShort(data, offset));
    ensure(data, offset + 2, count);
    // Set before decoding, so a caller can step over a text that turns out not to be UTF-8.
    if (length)
        *length = 2 + count;
    if (count == 0)
        return QStringLiteral("");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom
                                                     | QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() means something only after it.
    QString text = decoder.decode(QByteArrayView(data.constData() + offset + 2, count));
    if (decoder.hasError())
        return QString();
    return text;
}

} // namespace QEVData
