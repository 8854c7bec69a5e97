#include "protocol/contacts/QEVContactAliasModifyProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactAliasModifyProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(contactId);
        falen::codec::appendText(packet, alias);
    });
}

void QEVContactAliasModifyProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    // The reply starts with a text the client has no use for.
    falen::codec::readGuarded([&] {
        packet.readUTF8String();
        contactId = packet.readLong();
        alias = packet.readUTF8String();
    });
}
