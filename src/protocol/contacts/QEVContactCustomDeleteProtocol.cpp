/*
 * Sends one relation id and reads one back into the same member, so the reply's id replaces the
 * requested one.
 */
#include "protocol/contacts/QEVContactCustomDeleteProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactCustomDeleteProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(contactId);
}

void QEVContactCustomDeleteProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] { contactId = packet.readLong(); });
}
