/*
 * Packs the user id and then the push token; an empty token is still written as a string field.
 */
#include "protocol/common/QEVIOSTokenProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVIOSTokenProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(userId);
        falen::codec::appendText(packet, token);
    });
}
