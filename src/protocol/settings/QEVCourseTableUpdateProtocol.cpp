/*
 * Writes the class id and then the course table text, both inside one packGuarded call.
 */
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVCourseTableUpdateProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(classID);
        falen::codec::appendText(packet, courseTable);
    });
}
