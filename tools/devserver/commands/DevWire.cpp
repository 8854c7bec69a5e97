#include "devserver/commands/DevWire.h"

namespace falen::devserver::DevWire {

void appendMessageRecord(QEVMessagePacket& packet, const DevMessageRecord& record)
{
    packet.appendLong(record.messageId);
    packet.appendLong(record.senderId);
    packet.appendByte(record.sessionType);
    packet.appendLong(record.sessionId);
    packet.appendInt(record.kind);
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

} // namespace falen::devserver::DevWire
