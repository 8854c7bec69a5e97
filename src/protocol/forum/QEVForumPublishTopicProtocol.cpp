/*
 * Packs a topic with its text and its pictures as two separately counted lists, suffixes before
 * bytes.
 */
#include "protocol/forum/QEVForumPublishTopicProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

void QEVForumPublishTopicProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        packet.appendByte(type);
        packet.appendLong(forumId);
        appendText(packet, text);
        appendCount(packet, imageSuffixs.size(), 32);
        for (const QString& suffix : imageSuffixs)
            appendText(packet, suffix);
        // Suffix and picture pair up by index only: two pictures give count 2, two suffixes, count
        // 2, then two length-prefixed blocks.
        appendCount(packet, image.size(), 32);
        for (const QByteArray& picture : image)
            appendBytesWithLength(packet, picture);
    });
}
