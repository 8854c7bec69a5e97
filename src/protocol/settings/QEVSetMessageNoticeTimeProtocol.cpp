/*
 * Writes the window as four bytes in the order the matching query reads them: start, then end.
 */
#include "protocol/settings/QEVSetMessageNoticeTimeProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVSetMessageNoticeTimeProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(startHour);
    packet.appendByte(startMinute);
    packet.appendByte(endHour);
    packet.appendByte(endMinute);
}
