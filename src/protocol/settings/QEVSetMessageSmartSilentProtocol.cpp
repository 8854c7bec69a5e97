/*
 * Writes the isSilent byte unchanged as the whole request body.
 */
#include "protocol/settings/QEVSetMessageSmartSilentProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVSetMessageSmartSilentProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(isSilent);
}
