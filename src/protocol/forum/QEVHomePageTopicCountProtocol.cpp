/*
 * Sends a user id and reads back an id with that user's topic count, the reply's id replacing the
 * one sent.
 */
#include "protocol/forum/QEVHomePageTopicCountProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVHomePageTopicCountProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(userId);
}

void QEVHomePageTopicCountProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        userId = packet.readLong();
        topicCount = packet.readInt();
    });
}
