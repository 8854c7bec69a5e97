/*
 * Asks for a page of administrator notices and decodes the records. The request names a mode, a
 * message id and a page size; the reply carries its own mode, a byte count and the records. The
 * derived class for sent notices inherits both directions unchanged.
 */
#include "protocol/message/QEVNoticeMessageListProtocol.h"

#include "entity/QEVMasterMessage.h"
#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

void QEVNoticeMessageListProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(mode);
    packet.appendLong(msgId);
    packet.appendByte(count);
}

void QEVNoticeMessageListProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        mode = packet.readByte();
        // Kept apart from the member count, which stays the page size asked for.
        const qint8 records = packet.readByte();
        messages = readRecords(records, [&] { return masterMessageWithPacket(packet); });
    });
}

std::shared_ptr<QEVMasterMessage> QEVNoticeMessageListProtocol::masterMessageWithPacket(
    QEVMessagePacket& packet)
{
    auto message = std::make_shared<QEVMasterMessage>();
    message->messageId = packet.readLong();
    message->type = packet.readByte();
    message->author = packet.readLong();
    message->authorName = packet.readUTF8String();
    message->authorURL = packet.readUTF8String();
    message->content = packet.readUTF8String();
    message->imgCount = packet.readByte();
    // Thumbnail and picture addresses alternate: an imgCount of 3 means six strings.
    for (int i = 0; i < message->imgCount; ++i) {
        message->thumbUrl.append(packet.readUTF8String());
        message->imgUrl.append(packet.readUTF8String());
    }
    message->time = dateFromBoardText(packet.readUTF8String());
    return message;
}
