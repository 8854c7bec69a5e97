/*
 * Sends the type byte followed by the value of the one field it selects, so the other fields may
 * stay unset. The reply repeats the type, which decides whether an avatar address follows.
 */
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVUserInfoUpdateNewProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendByte(type);
        switch (type) {
        case 1:
            // The only type that sends two values: the suffix, then the picture's bytes.
            falen::codec::appendText(packet, filename);
            falen::codec::appendBytesWithLength(packet, content);
            break;
        case 2:
            falen::codec::appendText(packet, userName);
            break;
        case 3:
            falen::codec::appendText(packet, birthday);
            break;
        case 4:
            packet.appendByte(sex);
            break;
        case 5:
            falen::codec::appendText(packet, signature);
            break;
        // Another type sends its byte with nothing after it.
        default:
            break;
        }
    });
}

void QEVUserInfoUpdateNewProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        type = packet.readByte();
        // The test uses the type just read from the reply, not the one that was sent.
        if (type == 1)
            avatarURL = packet.readUTF8String();
    });
}
