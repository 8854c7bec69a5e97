/*
 * Packs the client's version and reads back whether an upgrade is offered, keeping the fields read
 * before a short reply ends.
 */
#include "protocol/common/QEVClientUpgradeCheckProtocol.h"

using namespace falen::codec;

void QEVClientUpgradeCheckProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendInt(version);
        falen::codec::appendText(packet, versionNum);
    });
}

void QEVClientUpgradeCheckProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        bUpgrade = packet.readByte();
        // These four fields are on the wire only when the flag is not 0; otherwise appURL follows
        // the flag directly.
        if (bUpgrade != 0) {
            upgradeType = packet.readByte();
            lastVesionNum = packet.readUTF8String();
            upgradeText = packet.readUTF8String();
            upgradeURL = packet.readUTF8String();
        }
        appURL = packet.readUTF8String();
        pxURL = packet.readUTF8String();
    });
}
