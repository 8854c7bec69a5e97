/*
 * Packs the accepted contact's relation id as the whole request body.
 */
#include "protocol/contacts/QEVContactAddConfirmProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVContactAddConfirmProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(contactId);
}
