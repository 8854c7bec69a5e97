/*
 * Implements the shared wire helpers: counted lists, length-checked writes, time conversions and
 * the building of whole requests. The append helpers throw when a value does not fit, packGuarded
 * turns that into a call of noteRefusedRequest, and buildRequest picks the noted reason up once
 * the codec returns. That reason lives in a per-thread variable, so a codec must pack on the
 * thread that called buildRequest.
 */
#include "protocol/common/QEVCodecSupport.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "protocol/common/QEVProtocol.h"

namespace falen::codec {

std::optional<QList<qint64>> readLongList(QEVMessagePacket& packet)
{
    const qint32 count = packet.readInt();
    return readRecords(count, [&] { return packet.readLong(); });
}

std::optional<QStringList> readStringList(QEVMessagePacket& packet)
{
    const qint32 count = packet.readInt();
    auto list = readRecords(count, [&] { return packet.readUTF8String(); });
    if (!list)
        return std::nullopt;
    return QStringList(*list);
}

void appendText(QEVMessagePacket& packet, const QString& text)
{
    // At most three UTF-8 bytes per UTF-16 unit: most texts need no encoding to be measured.
    if (text.size() * 3 > QEVData::kMaxStringBytes) {
        // The product is only an upper bound: 30,000 ASCII letters give 90,000 and get here, yet
        // encode to 30,000 bytes and fit.
        const qsizetype bytes = text.toUtf8().size();
        if (bytes > QEVData::kMaxStringBytes)
            throw QEVRequestTooLargeError(
                QStringLiteral("a text of %1 UTF-8 bytes is longer than the %2 a string field "
                               "can carry")
                    .arg(bytes)
                    .arg(QEVData::kMaxStringBytes)
                    .toStdString());
    }
    packet.appendUTF8String(text);
}

void appendCount(QEVMessagePacket& packet, qsizetype count, int bits)
{
    // Largest signed value of the field: 127 for 8 bits, 32,767 for 16. The shift is done in 64
    // bits because 1 << 31 would not fit a 32-bit int.
    const qint64 limit = (qint64(1) << (bits - 1)) - 1;
    if (count > limit)
        throw QEVRequestTooLargeError(
            QStringLiteral("a list of %1 entries is longer than the %2 its count field can carry")
                .arg(count)
                .arg(limit)
                .toStdString());
    switch (bits) {
    case 8:
        packet.appendByte(int(count));
        break;
    case 16:
        packet.appendShort(int(count));
        break;
    default:
        packet.appendInt(qint32(count));
        break;
    }
}

namespace {
// The refusal of the last codec packed on this thread, for buildRequest.
thread_local std::optional<QString> t_refusal;
} // namespace

void noteRefusedRequest(const QEVRequestTooLargeError& tooLarge)
{
    t_refusal = QString::fromStdString(tooLarge.what());
    qCWarning(lcFalen).noquote() << "request body refused:" << *t_refusal;
}

std::optional<QEVMessagePacket> buildRequest(qint16 command, const QEVProtocol* codec,
                                             QString* error)
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(command);
    if (!codec)
        return packet;
    // Clears a reason left by a codec packed directly on this thread, which would otherwise make
    // this request look refused.
    t_refusal.reset();
    codec->clientPackImpl(packet);
    // clientPackImpl returns nothing, so this variable is the only sign that the body was left
    // out.
    if (t_refusal) {
        qCWarning(lcFalen).noquote()
            << "request" << QStringLiteral("0x%1").arg(quint16(command), 4, 16, QLatin1Char('0'))
            << "not sent";
        if (error)
            *error = *t_refusal;
        t_refusal.reset();
        return std::nullopt;
    }
    return packet;
}

void appendLongList(QEVMessagePacket& packet, const QList<qint64>& values)
{
    // The count is checked before anything is written; two values give 4 + 16 = 20 bytes.
    appendCount(packet, values.size(), 32);
    for (const qint64 value : values)
        packet.appendLong(value);
}

void appendBytesWithLength(QEVMessagePacket& packet, const QByteArray& bytes)
{
    appendCount(packet, bytes.size(), 32);
    packet.appendData(bytes);
}

QDateTime dateFromMillis(qint64 milliseconds)
{
    // Integer division drops toward zero: 1,999 gives second 1, and -1 gives second 0.
    return QDateTime::fromSecsSinceEpoch(milliseconds / 1000);
}

QDateTime messageDateFromMillis(qint64 milliseconds)
{
    // Read once, so the limit and the substituted date come from the same instant.
    const QDateTime now = QEVClock::now();
    if (milliseconds > now.toMSecsSinceEpoch() + kMessageTimeAheadLimitMs)
        return now;
    // Before 1970 its whole seconds are taken toward zero, as every time of the wire is: a time
    // a millisecond short of 1970 is no time of the day before.
    if (milliseconds < 0)
        return dateFromMillis(milliseconds);
    return QDateTime::fromMSecsSinceEpoch(milliseconds);
}

qint64 millisFromDate(const QDateTime& date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

QDateTime dateFromBoardText(const QString& text)
{
    // The text names no time zone, so it is taken as local time.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 replyStateFromByte(qint8 byte)
{
    // The byte is signed: a wire value of 200 arrives as -56 and gives 0.
    if (byte < 0)
        return 0;
    return byte == 0 ? 2 : 1;
}

} // namespace falen::codec
