/*
 * Packs the ids and text of a comment and unpacks the id given to it.
 */
#include "protocol/forum/QEVForumPublishCommentProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVForumPublishCommentProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(forumId);
        packet.appendLong(topicId);
        packet.appendLong(commentId);
        falen::codec::appendText(packet, text);
    });
}

void QEVForumPublishCommentProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    // Replaces the replied-to id, so packing this object again would answer the new comment.
    falen::codec::readGuarded([&] { commentId = packet.readLong(); });
}
