/*
 * Packs an administrator notice with its pictures and reads the new notice's id from the reply.
 */
#include "protocol/message/QEVSendNoticeMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

void QEVSendNoticeMessageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        appendText(packet, receiverIDs);
        packet.appendLong(schoolId);
        appendText(packet, text);
        appendCount(packet, imageSuffixs.size(), 32);
        // All suffixes go out before the first picture, so a suffix and its picture are matched by
        // index alone; reordering one list means reordering the other.
        for (const QString& suffix : imageSuffixs)
            appendText(packet, suffix);
        // Each picture as its byte count and bytes, as the other picture bodies carry them.
        appendCount(packet, images.size(), 32);
        for (const QByteArray& image : images)
            appendBytesWithLength(packet, image);
    });
}

void QEVSendNoticeMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] { sendMsgId = packet.readLong(); });
}
