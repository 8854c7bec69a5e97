/*
 * Packs the acknowledged ids as one list, without marking which kind of contact each belongs to.
 */
#include "protocol/contacts/QEVContactSignProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactSignProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendLongList(packet, contactIds);
    });
}
