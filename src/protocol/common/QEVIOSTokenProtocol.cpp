#include "protocol/common/QEVIOSTokenProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVIOSTokenProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(userId);
    falen::codec::appendText(packet, token);
}
