/*
 * Packs the topic id as the whole request body.
 */
#include "protocol/forum/QEVForumDeletePublishProtocol.h"

#include "network/QEVMessagePacket.h"

void QEVForumDeletePublishProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(topicId);
}
