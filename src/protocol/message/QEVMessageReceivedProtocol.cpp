/*
 * Packs the received message's id as the whole body.
 */
#include "protocol/message/QEVMessageReceivedProtocol.h"

#include "network/QEVMessagePacket.h"

void QEVMessageReceivedProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(terminateID);
}
