/*
 * Asks for one page of history and reads the answer into the same object, replacing sessionType
 * and sessionIndex. The records go to messages, and isWhole tells the caller whether they may be
 * used.
 */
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
    // Returning from the lambda is a normal end of the read, so a negative count needs a flag of
    // its own to make isWhole false.
    bool countBelowNone = false;
    const bool read = readGuarded([&] {
        sessionType = packet.readByte();
        sessionIndex = packet.readInt();
        // No page holds fewer records than none: such a count is no page, not an empty one.
        const qint8 count = packet.readByte();
        if (count < 0) {
            countBelowNone = true;
            return;
        }
        messages =
            readRecords(count, [&] { return QEVPushMessageProtocol::messageWithPacket(packet); });
    });
    isWhole = read && !countBelowNone;
}
