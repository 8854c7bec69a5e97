/*
 * Asks for the state of one mass message by id and decodes a counted list of receiver states.
 */
#include "protocol/message/QEVMassMessageStatusProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVMassMessageStatusProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(messageID);
}

void QEVMassMessageStatusProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        // The reply's id replaces the requested one and comes before the count.
        messageID = packet.readLong();
        const qint32 count = packet.readInt();
        status = falen::codec::readRecords(count, [&] {
            QEVMessageStatus record;
            record.read(packet);
            return record;
        });
    });
}
