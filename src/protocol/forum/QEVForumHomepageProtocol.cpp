/*
 * Asks for topic changes across a list of boards for one page owner. The reply has the same layout
 * as a single board's, so QEVForumBrowseProtocol decodes it straight into mode and topics here.
 */
#include "protocol/forum/QEVForumHomepageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"

void QEVForumHomepageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendLongList(packet, forumIds);
        packet.appendByte(mode);
        packet.appendLong(topicId);
        packet.appendLong(userId);
    });
}

void QEVForumHomepageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded(
        [&] { QEVForumBrowseProtocol::topicChangesWithPacket(packet, mode, topics); });
}
