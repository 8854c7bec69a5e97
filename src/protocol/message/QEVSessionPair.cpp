/*
 * Puts the pair on the wire as the type byte followed by the id; read and write must keep the same
 * order.
 */
#include "protocol/message/QEVSessionPair.h"

#include "network/QEVMessagePacket.h"

void QEVSessionPair::read(QEVMessagePacket& packet)
{
    sessionType = packet.readByte();
    sessionID = packet.readLong();
}

void QEVSessionPair::write(QEVMessagePacket& packet) const
{
    packet.appendByte(sessionType);
    packet.appendLong(sessionID);
}
