/*
 * Sends an empty request and keeps the reply's single byte as it came, without reducing it to 0 or
 * 1.
 */
#include "protocol/settings/QEVGetMessageSmartSilentProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVGetMessageSmartSilentProtocol::clientPackImpl(QEVMessagePacket& /*packet*/) const
{
    // The query has no body.
}

void QEVGetMessageSmartSilentProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] { isSilent = packet.readByte(); });
}
