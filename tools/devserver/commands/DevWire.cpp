/*
 * Writes message records into packets and works out the sizes that follow from them. The budget
 * measures a record with the same writer that sends it, so a change to the layout reaches both.
 */
#include "devserver/commands/DevWire.h"

#include "foundation/FalenConfig.h"

#include <algorithm>

namespace falen::devserver::DevWire {

void appendMessageRecord(QEVMessagePacket& packet, const DevMessageRecord& record)
{
    packet.appendLong(record.messageId);
    packet.appendLong(record.senderId);
    packet.appendByte(record.sessionType);
    packet.appendLong(record.sessionId);
    packet.appendInt(record.kind);
    // The length is on the wire only when this bit of the kind is set: kind 1 goes without it,
    // kind 5 with it.
    if (record.kind & 4)
        packet.appendInt(record.length);
    packet.appendLong(record.timeMs);
    packet.appendInt(qint32(record.content.size()));
    packet.appendData(record.content);
    packet.appendByte(record.reply);
    packet.appendByte(record.silent ? 1 : 0);
}

qsizetype messageRecordBytes(const DevMessageRecord& record)
{
    QEVMessagePacket written;
    appendMessageRecord(written, record);
    return written.data().size();
}

void appendMessageRecords(QEVMessagePacket& packet, const QList<DevMessageRecord>& records)
{
    const qsizetype count = std::min<qsizetype>(records.size(), 127);
    packet.appendByte(int(count));
    for (qsizetype i = 0; i < count; ++i)
        appendMessageRecord(packet, records.at(i));
}

// A packet of 10 bytes is padded to 12 and gives 13; one of 5 bytes is raised to 8 and gives 9.
qint64 frameLength(qsizetype packetBytes)
{
    // The padding count and the packet zero-padded to at least 8 bytes, then to a multiple of 4.
    return 1 + std::max<qint64>(8, (qint64(packetBytes) + 3) / 4 * 4);
}

qint64 maxFrameLength()
{
    return FalenConfig::instance().integer64(QStringLiteral("server/maxFrameBytes"), 16 << 20);
}

bool ReplyBudget::take(const DevMessageRecord& record)
{
    const qsizetype bytes = messageRecordBytes(record);
    // The first record passes whatever its size, or an oversized one could never be delivered.
    if (m_records > 0 && m_bytes + bytes > kBytes)
        return false;
    m_bytes += bytes;
    ++m_records;
    return true;
}

} // namespace falen::devserver::DevWire
