/*
 * Sends one search text and reads the found user's fields in the order the reply carries them.
 */
#include "protocol/contacts/QEVContactSearchProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactSearchProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendText(packet, search);
    });
}

void QEVContactSearchProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    // The result is not passed on; a direct call to readReply tells whether the reply was
    // complete.
    readReply(packet);
}

bool QEVContactSearchProtocol::readReply(QEVMessagePacket& packet)
{
    return falen::codec::readGuarded([&] {
        guest = packet.readLong();
        avatarURL = packet.readUTF8String();
        userName = packet.readUTF8String();
        sex = packet.readByte();
        role = packet.readByte();
        // Read after sex and role although declared before them: the wire order counts here, not
        // the declaration order.
        signature = packet.readUTF8String();
        bExist = packet.readByte() != 0;
        bAddFriendCheck = packet.readByte() != 0;
    });
}
