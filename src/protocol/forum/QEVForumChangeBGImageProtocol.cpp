/*
 * Packs the board id, the picture's suffix and its bytes, which go last behind their own length.
 */
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVForumChangeBGImageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(forumId);
        falen::codec::appendText(packet, imageSuffix);
        falen::codec::appendBytesWithLength(packet, image);
    });
}
