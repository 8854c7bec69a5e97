#include "protocol/message/QEVReplyMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

void QEVReplyMessageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendLong(messageID);
        // The byte is both the text's length and the sign that a string follows, so a text whose
        // length does not fit in it is refused rather than sent with a misleading length.
        if (content.size() > 255)
            throw QEVRequestTooLargeError(
                QStringLiteral("a quick reply of %1 characters is longer than the 255 its length "
                               "byte can carry")
                    .arg(content.size())
                    .toStdString());
        packet.appendByte(int(content.size()));
        if (!content.isEmpty())
            appendText(packet, content);
    });
}

void QEVReplyMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] { messageID = packet.readLong(); });
}
