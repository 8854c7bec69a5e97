/*
 * Packs an outgoing chat message and reads the reply into the same object, so the reply overwrites
 * clientMessageID and sessionType, and content too when it carries any. Both directions are
 * positional: a field is found only by what came before it, so the order of the calls is the
 * format.
 */
#include "protocol/message/QEVSendMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

namespace {
// A contentType of 2 adds the suffix alone; 4 or 6 adds the suffix and then the length.
constexpr qint32 kPictureBit = 2;
constexpr qint32 kVoiceBit = 4;
} // namespace

void QEVSendMessageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(clientMessageID);
        packet.appendByte(receiverType);
        appendCount(packet, receiverIDs.size(), 16);
        for (const qint64 id : receiverIDs)
            packet.appendLong(id);
        packet.appendInt(contentType);
        // Which optional fields follow is told by the kind's bits alone.
        if (contentType & (kPictureBit | kVoiceBit))
            appendText(packet, suffix);
        if (contentType & kVoiceBit)
            packet.appendInt(length);
        appendBytesWithLength(packet, content);
        packet.appendInt(msgtype);
        packet.appendByte(sessionType);
    });
}

void QEVSendMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        clientMessageID = packet.readLong();
        originateMessageID = packet.readLong();
        sessionType = packet.readByte();
        sessionID = packet.readLong();
        const qint16 pairs = packet.readShort();
        if (pairs > 0) {
            // Filled locally and assigned after the loop, so a reply that ends among the pairs
            // leaves no partial map behind.
            QMap<qint64, qint64> map;
            for (int i = 0; i < pairs; ++i) {
                const qint64 receiver = packet.readLong();
                // The receiver is read in a statement of its own because C++ does not fix the
                // order in which arguments are evaluated; two reads inside one insert could swap
                // key and value.
                map.insert(receiver, packet.readLong());
            }
            terminateMessageIDs = map;
        }
        recvTime = messageDateFromMillis(packet.readLong());
        const qint32 contentLength = packet.readInt();
        if (contentLength > 0)
            content = packet.readData(contentLength);
    });
}
