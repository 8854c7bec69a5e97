/*
 * Asks for up to a given number of topic and comment notices and decodes two blocks, each a
 * remaining number, a byte count and its records. The topic block must be read in full, since
 * nothing marks where the comment block starts.
 */
#include "protocol/forum/QEVPullForumNoticeProtocol.h"

#include "entity/QEVNotice.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/forum/QEVNoticeForumCommentProtocol.h"

using namespace falen::codec;

void QEVPullForumNoticeProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(topicCount);
    packet.appendByte(commentCount);
}

void QEVPullForumNoticeProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        topicRemain = packet.readInt();
        const qint8 topics = packet.readByte();
        topicNotices = readRecords(topics, [&] {
            // Only two ids travel for a topic notice; the other QEVNotice fields keep their
            // defaults.
            auto notice = std::make_shared<QEVNotice>();
            notice->forumID = packet.readLong();
            notice->topicID = packet.readLong();
            return notice;
        });
        commentRemain = packet.readInt();
        const qint8 comments = packet.readByte();
        commentNotices = readRecords(
            comments, [&] { return QEVNoticeForumCommentProtocol::noticeWithPacket(packet); });
    });
}
