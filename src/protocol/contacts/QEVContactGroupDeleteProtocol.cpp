/*
 * Sends a group id and reads one back; the id in the reply overwrites the one that was sent.
 */
#include "protocol/contacts/QEVContactGroupDeleteProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactGroupDeleteProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(groupId);
}

void QEVContactGroupDeleteProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] { groupId = packet.readLong(); });
}
