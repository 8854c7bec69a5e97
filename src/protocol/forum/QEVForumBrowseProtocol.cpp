/*
 * Asks for topic changes of one board and decodes the reply into change records that carry ids and
 * operations instead of full topics. The reply decoder is static and writes through references, so
 * the personal page reply can fill its own fields with it.
 */
#include "protocol/forum/QEVForumBrowseProtocol.h"

#include "entity/QEVForumTopic.h"
#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

namespace {

std::shared_ptr<QEVForumTopic> topicChangeWithPacket(QEVMessagePacket& packet)
{
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = packet.readLong();
    topic->oper = packet.readByte();
    const qint32 count = packet.readInt();
    const auto comments = readRecords(count, [&] {
        auto comment = std::make_shared<QEVComment>();
        comment->aId = packet.readLong();
        comment->oper = packet.readByte();
        return comment;
    });
    // Without comment records the optional is empty, and the topic keeps the comments it was built
    // with.
    if (comments)
        topic->setComments(*comments);
    return topic;
}

} // namespace

void QEVForumBrowseProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(forumId);
    packet.appendByte(mode);
    packet.appendLong(topicId);
}

void QEVForumBrowseProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] { topicChangesWithPacket(packet, mode, topics); });
}

void QEVForumBrowseProtocol::topicChangesWithPacket(QEVMessagePacket& packet, qint8& mode,
                                                    std::optional<TopicList>& topics)
{
    // The reply's mode replaces the value that went out with the request.
    mode = packet.readByte();
    const qint8 count = packet.readByte();
    topics = readRecords(count, [&] { return topicChangeWithPacket(packet); });
}
