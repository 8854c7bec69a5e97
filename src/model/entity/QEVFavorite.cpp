/*
 * Fills a favourite from a packet's fields and renders it as text.
 */
#include "model/entity/QEVFavorite.h"

#include "network/QEVMessagePacket.h"

void QEVFavorite::unPack(QEVMessagePacket& packet)
{
    // Each read moves the packet on, so these lines must keep the wire order: swapping two shifts
    // every later field. When a read raises the range error, the fields before it are already
    // overwritten.
    favoriteID = packet.readLong();
    authorId = packet.readLong();
    authorName = packet.readUTF8String();
    type = packet.readByte();
    content = packet.readUTF8String();
    // Milliseconds on the wire; whole seconds (truncated toward zero) are kept.
    time = QDateTime::fromSecsSinceEpoch(packet.readLong() / 1000);
    avatarURL = packet.readUTF8String();
}

QString QEVFavorite::description() const
{
    return QStringLiteral("<QEVFavorite, %1, favoriteID:%2, authorId:%3, authorName:%4, type:%5, "
                          "content:%6, time:%7, avatarURL:%8>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(favoriteID)
        .arg(authorId)
        .arg(authorName)
        .arg(type)
        .arg(content, time.toString(Qt::ISODate), avatarURL);
}
