/*
 * Requests topics by id and decodes the full records, nested lists included. A request goes out as
 * count, mode and ids, and the reply puts its own count and mode before the records. The fields
 * carry no tags, so the reads must keep the exact wire order: one read moved, added or dropped
 * shifts everything after it, the following topics included.
 */
#include "protocol/forum/QEVForumGetTopicProtocol.h"

#include "entity/QEVForumTopic.h"
#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

namespace {

std::shared_ptr<QEVComment> commentWithPacket(QEVMessagePacket& packet)
{
    auto comment = std::make_shared<QEVComment>();
    comment->aId = packet.readLong();
    comment->author = packet.readLong();
    comment->authorName = packet.readUTF8String();
    comment->replyID = packet.readLong();
    comment->replier = packet.readLong();
    comment->replyName = packet.readUTF8String();
    comment->content = packet.readUTF8String();
    // Comment times travel as text, unlike the like times below, which are milliseconds.
    comment->time = dateFromBoardText(packet.readUTF8String());
    return comment;
}

} // namespace

void QEVForumGetTopicProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        appendCount(packet, topicIds.size(), 8);
        // With no ids the body is the count alone, without a mode byte; clientUnpackImpl accepts
        // the same short form.
        if (topicIds.isEmpty())
            return;
        packet.appendByte(mode);
        for (const qint64 id : topicIds)
            packet.appendLong(id);
    });
}

void QEVForumGetTopicProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        const qint8 count = packet.readByte();
        // A count byte above 127 is negative in qint8 and ends here too; mode and topics then keep
        // their earlier values.
        if (count <= 0)
            return;
        mode = packet.readByte();
        topics = readRecords(count, [&] { return topicWithPacket(packet); });
    });
}

std::shared_ptr<QEVForumTopic> QEVForumGetTopicProtocol::topicWithPacket(QEVMessagePacket& packet)
{
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = packet.readLong();
    topic->type = packet.readByte();
    topic->author = packet.readLong();
    topic->authorName = packet.readUTF8String();
    topic->authorURL = packet.readUTF8String();
    topic->setContent(packet.readUTF8String());
    topic->imgCount = packet.readByte();
    // Addresses come in pairs, thumbnail first: an imgCount of 2 reads four strings, and the two
    // lists stay matched by index.
    for (int i = 0; i < topic->imgCount; ++i) {
        topic->thumbUrl.append(packet.readUTF8String());
        topic->imgUrl.append(packet.readUTF8String());
    }
    topic->time = dateFromBoardText(packet.readUTF8String());
    const qint32 commentCount = packet.readInt();
    if (const auto comments = readRecords(commentCount, [&] { return commentWithPacket(packet); }))
        topic->setComments(*comments);
    const qint32 likeCount = packet.readInt();
    if (const auto likes = readRecords(likeCount, [&] {
            auto like = std::make_shared<QEVLike>();
            like->author = packet.readLong();
            like->authorName = packet.readUTF8String();
            like->time = dateFromMillis(packet.readLong());
            // The like record carries no topic id, so it is taken from aId, which was read first.
            like->topicId = topic->aId;
            return like;
        }))
        topic->likes = *likes;
    topic->forumId = packet.readLong();
    topic->title = packet.readUTF8String();
    topic->filetype = packet.readInt();
    topic->fileformat = packet.readUTF8String();
    topic->url = packet.readUTF8String();
    return topic;
}
