/*
 * Packs the favourite ids as one list, so a single request can delete several favourites.
 */
#include "protocol/favorite/QEVUserDelFavoriteProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVUserDelFavoriteProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendLongList(packet, favoriteIDs);
    });
}
