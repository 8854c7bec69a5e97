/*
 * Reads the board id and then the topic id of a pushed new-topic notice.
 */
#include "protocol/forum/QEVNoticeForumTopicProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVNoticeForumTopicProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        forumID = packet.readLong();
        topicID = packet.readLong();
    });
}
