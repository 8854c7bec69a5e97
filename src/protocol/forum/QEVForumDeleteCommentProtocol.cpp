/*
 * Packs the comment id as the whole request body.
 */
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"

#include "network/QEVMessagePacket.h"

void QEVForumDeleteCommentProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(commentId);
}
