#include "protocol/message/QEVSyncCloudMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"
#include "protocol/message/QEVPushMessageProtocol.h"

using namespace falen::codec;

void QEVSyncCloudMessageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(sessionType);
    packet.appendInt(static_cast<qint32>(sessionIndex));
    packet.appendLong(millisFromDate(date));
    packet.appendByte(isAscending);
    packet.appendByte(length);
}

void QEVSyncCloudMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        sessionType = packet.readByte();
        sessionIndex = packet.readInt();
        messages = QEVPushMessageProtocol::messagesWithPacket(packet);
    });
}
