/*
 * Reads an id and the time of receipt, sent as milliseconds, from a delivery push.
 */
#include "protocol/message/QEVNoticeMessageReceivedProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVNoticeMessageReceivedProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        terminateID = packet.readLong();
        receiveTime = falen::codec::dateFromMillis(packet.readLong());
    });
}
