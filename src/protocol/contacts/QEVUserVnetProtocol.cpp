/*
 * Sends the id of the user to be called and reads it back with a permission byte, where any
 * non-zero value means allowed.
 */
#include "protocol/contacts/QEVUserVnetProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVUserVnetProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(calledId);
}

void QEVUserVnetProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        calledId = packet.readLong();
        hasAuthority = packet.readByte() != 0;
    });
}
