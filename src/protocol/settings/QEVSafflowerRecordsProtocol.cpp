/*
 * Asks for a page of records starting at position and splits the reply into two parallel lists,
 * where one index names the same record in both.
 */
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

void QEVSafflowerRecordsProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendInt(position);
    packet.appendByte(length);
    packet.appendLong(parentID);
}

void QEVSafflowerRecordsProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    // Guarded like every other reply: a short page keeps the count and drops the records.
    readGuarded([&] {
        length = packet.readByte();
        if (length <= 0)
            return;
        // Text and time alternate on the wire. Both lists are assigned only after the last record,
        // so they cannot differ in length.
        QStringList texts;
        QList<QDateTime> times;
        for (int i = 0; i < length; ++i) {
            texts.append(packet.readUTF8String());
            times.append(dateFromMillis(packet.readLong()));
        }
        contents = texts;
        dates = times;
    });
}
