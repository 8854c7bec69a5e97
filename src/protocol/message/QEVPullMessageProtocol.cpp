/*
 * Asks for a page of waiting messages; the reply is the number left, then the same counted list
 * that QEVPushMessageProtocol decodes for pushes.
 */
#include "protocol/message/QEVPullMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"
#include "protocol/message/QEVPushMessageProtocol.h"

void QEVPullMessageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(count);
}

void QEVPullMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        remain = packet.readInt();
        messages = QEVPushMessageProtocol::messagesWithPacket(packet);
    });
}
