/*
 * Reads an id and the forwarding time, sent as milliseconds, from a push.
 */
#include "protocol/message/QEVNoticeMessageSentProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVNoticeMessageSentProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        terminateID = packet.readLong();
        sendTime = falen::codec::dateFromMillis(packet.readLong());
    });
}
