/*
 * Sends parentID as the whole request and reads the total from the reply, which does not touch
 * parentID.
 */
#include "protocol/settings/QEVSafflowerCountProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVSafflowerCountProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(parentID);
}

void QEVSafflowerCountProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] { totalCount = packet.readInt(); });
}
