/*
 * Requests a page of favourites by position and size, and turns the reply into shared QEVFavorite
 * records.
 */
#include "protocol/favorite/QEVUserGetFavoriteListProtocol.h"

#include "entity/QEVFavorite.h"
#include "protocol/common/QEVCodecSupport.h"

namespace {
// Has to stay within 1 to 127: the size is a signed byte, and 0 is what selects this default.
constexpr qint8 kDefaultPageSize = 20;
} // namespace

void QEVUserGetFavoriteListProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    // Packing is const, so pageSize is mutable to let the default be stored; other values go out
    // unchanged.
    if (pageSize == 0)
        pageSize = kDefaultPageSize;
    packet.appendLong(favoriteID);
    packet.appendByte(pageSize);
}

void QEVUserGetFavoriteListProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        // This count is a signed byte, not 32 bits as in the contact tree, so a page holds at most
        // 127 records.
        const qint8 count = packet.readByte();
        favorites = falen::codec::readRecords(count, [&] { return favoriteWithPacket(packet); });
    });
}

std::shared_ptr<QEVFavorite> QEVUserGetFavoriteListProtocol::favoriteWithPacket(
    QEVMessagePacket& packet)
{
    auto favorite = std::make_shared<QEVFavorite>();
    // The favourite's own id precedes the author's; swapped reads would still parse.
    favorite->favoriteID = packet.readLong();
    favorite->authorId = packet.readLong();
    favorite->authorName = packet.readUTF8String();
    favorite->type = packet.readByte();
    favorite->content = packet.readUTF8String();
    favorite->time = falen::codec::dateFromMillis(packet.readLong());
    favorite->avatarURL = packet.readUTF8String();
    return favorite;
}
