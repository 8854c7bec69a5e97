/*
 * Decodes one receiver's state from a mass message reply.
 */
#include "protocol/message/QEVMessageStatus.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVMessageStatus::read(QEVMessagePacket& packet)
{
    messageID = packet.readLong();
    receiver = packet.readLong();
    isReceived = packet.readByte() != 0;
    isReply = falen::codec::replyStateFromByte(packet.readByte());
    const bool hasContent = packet.readByte() != 0;
    // The text is on the wire only when the flag is non-zero; reading it otherwise would eat into
    // the next record.
    content = hasContent ? packet.readUTF8String() : QStringLiteral("");
}
