/*
 * Packs the group name and then the member ids, and takes the new group's id from the reply. Until
 * that is read, groupId keeps its earlier value, 0 on a fresh object.
 */
#include "protocol/contacts/QEVContactQuickGroupCreateProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactQuickGroupCreateProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendText(packet, groupName);
        falen::codec::appendLongList(packet, contactIds);
    });
}

void QEVContactQuickGroupCreateProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] { groupId = packet.readLong(); });
}
