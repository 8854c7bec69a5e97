/*
 * Packs a cover's suffix and its length-prefixed bytes; no page or user id goes into the body.
 */
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVForumChangeHomepageBGImageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendText(packet, imageSuffix);
        falen::codec::appendBytesWithLength(packet, image);
    });
}
