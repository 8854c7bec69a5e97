/*
 * Packs two id lists, topics first and comments second; the order alone tells them apart.
 */
#include "protocol/forum/QEVForumNoticeReceivedProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVForumNoticeReceivedProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendLongList(packet, topicIDs);
        falen::codec::appendLongList(packet, commentIDs);
    });
}
