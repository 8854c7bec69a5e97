/*
 * Packs the sign-in request and reads its reply as two fixed sequences of values. Neither body
 * names its fields, so adding, dropping or moving one shifts the meaning of everything after it.
 */
#include "protocol/common/QEVUserLoginProtocol.h"

using namespace falen::codec;

void QEVUserLoginProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(userId);
        falen::codec::appendText(packet, password);
        packet.appendInt(version);
        falen::codec::appendText(packet, currentDeviceId);
        falen::codec::appendText(packet, clientVersion);
        falen::codec::appendText(packet, phoneModel);
        falen::codec::appendText(packet, systemVersion);
    });
}

void QEVUserLoginProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        // Each value is stored as soon as it is read, so a reply that ends early leaves the later
        // members as they were.
        userId = packet.readLong();
        exp = packet.readInt();
        level = packet.readInt();
        bSynSign = packet.readByte();
        hiden = packet.readByte();
        lastDeviceId = packet.readUTF8String();
        lastLoginTime = dateFromMillis(packet.readLong());
        bSameDevice = packet.readByte();
        relation = packet.readInt();
        bSynContactSign = packet.readByte();
    });
}
