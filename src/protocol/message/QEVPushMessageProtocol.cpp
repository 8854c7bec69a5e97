#include "protocol/message/QEVPushMessageProtocol.h"

#include "entity/QEVMessage.h"
#include "protocol/common/QEVCodecSupport.h"

#include <QStringDecoder>

using namespace falen::codec;

void QEVPushMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        receiver = packet.readLong();
        messages = messagesWithPacket(packet);
    });
}

QList<QEVMasterMessage> QEVPushMessageProtocol::masterMessages() const
{
    QList<QEVMasterMessage> notices;
    for (const std::shared_ptr<QEVMessage>& record : messages.value_or(QList<QEVMessagePtr>())) {
        if (!record)
            continue;
        QEVMasterMessage notice;
        notice.messageId = record->mOriginateMessageID();
        notice.author = record->mSenderId;
        notice.content = record->mContent;
        notice.time = record->mRecvTime;
        notices.append(notice);
    }
    return notices;
}

std::shared_ptr<QEVMessage> QEVPushMessageProtocol::messageWithPacket(QEVMessagePacket& packet)
{
    constexpr qint64 kVoiceBit = 4;
    auto message = std::make_shared<QEVMessage>();
    message->setMOriginateMessageID(packet.readLong());
    message->mSenderId = packet.readLong();
    message->sessionType = packet.readByte();
    message->sessionID = packet.readLong();
    message->mType = static_cast<quint64>(static_cast<qint64>(packet.readInt()));
    if (message->mType & kVoiceBit)
        message->length = packet.readInt();
    // The service's own time, to the millisecond: a conversation shows its messages in the order
    // the service took them in, and a list of tips asks for the page after its oldest by that
    // exact time.
    message->mRecvTime = messageDateFromMillis(packet.readLong());
    const qint32 contentLength = packet.readInt();
    if (contentLength > 0) {
        const QByteArray bytes = packet.readData(contentLength);
        // Stateless, so a character cut off at the end counts as invalid rather than being
        // held back silently; the content is kept byte for byte, a leading BOM included.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom
                                                         | QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        // Bytes that are not UTF-8 leave the text absent.
        message->mContent = decoder.hasError() ? QString() : text;
    } else {
        message->mContent = QStringLiteral("");
    }
    message->reply = replyStateFromByte(packet.readByte());
    message->silent = packet.readByte() != 0;
    return message;
}

std::optional<QList<std::shared_ptr<QEVMessage>>> QEVPushMessageProtocol::messagesWithPacket(
    QEVMessagePacket& packet)
{
    const qint8 count = packet.readByte();
    return readRecords(count, [&] { return messageWithPacket(packet); });
}
