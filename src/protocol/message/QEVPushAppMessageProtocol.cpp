/*
 * Reads a receiver id and a length-prefixed block of bytes.
 */
#include "protocol/message/QEVPushAppMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVPushAppMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        receiver = packet.readLong();
        const qint32 length = packet.readInt();
        // A length of 0 or less leaves content as it was.
        if (length > 0)
            content = packet.readData(length);
    });
}
