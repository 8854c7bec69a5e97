/*
 * Packs the friend request as the 64-bit guest followed by the verifyStr text, told apart only by
 * their order.
 */
#include "protocol/contacts/QEVContactAddRequestProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactAddRequestProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(guest);
        falen::codec::appendText(packet, verifyStr);
    });
}
