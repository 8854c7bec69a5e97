/*
 * Packs the author, type and content of an item and reads back the id it was stored under. A reply
 * too short for the id leaves favoriteID unchanged.
 */
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVUserAddFavoriteProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(authorId);
        falen::codec::appendText(packet, authorName);
        packet.appendByte(type);
        falen::codec::appendText(packet, content);
    });
}

void QEVUserAddFavoriteProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] { favoriteID = packet.readLong(); });
}
