/*
 * Reads the window as four bytes, start before end and hour before minute, the order in which the
 * setting request writes them.
 */
#include "protocol/settings/QEVGetMessageNoticeTimeProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVGetMessageNoticeTimeProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        startHour = packet.readByte();
        startMinute = packet.readByte();
        endHour = packet.readByte();
        endMinute = packet.readByte();
    });
}
