/*
 * Sends a class id and reads back an id and the table text; the id in the reply replaces the one
 * asked for.
 */
#include "protocol/settings/QEVCourseTableSearchProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVCourseTableSearchProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(classID);
}

void QEVCourseTableSearchProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        classID = packet.readLong();
        courseTable = packet.readUTF8String();
    });
}
