/*
 * Decodes a pushed comment notice. The record reader is static and also decodes the comment
 * records of the pulled notice list.
 */
#include "protocol/forum/QEVNoticeForumCommentProtocol.h"

#include "entity/QEVNotice.h"
#include "protocol/common/QEVCodecSupport.h"

void QEVNoticeForumCommentProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    // The member is assigned after the record's last field, so a body that ends early leaves no
    // half-filled notice.
    falen::codec::readGuarded([&] { notice = noticeWithPacket(packet); });
}

std::shared_ptr<QEVNotice> QEVNoticeForumCommentProtocol::noticeWithPacket(
    QEVMessagePacket& packet)
{
    auto notice = std::make_shared<QEVNotice>();
    // The fields are untagged and read in wire order; a pulled list holds records back to back, so
    // a missed field would shift the next record too.
    notice->followerID = packet.readLong();
    notice->followerName = packet.readUTF8String();
    notice->followerAvatarURL = packet.readUTF8String();
    notice->forumID = packet.readLong();
    notice->topicID = packet.readLong();
    notice->topicWithGfx = packet.readByte();
    notice->topicContent = packet.readUTF8String();
    notice->commentID = packet.readLong();
    notice->commentAuthorID = packet.readLong();
    notice->commentAuthorName = packet.readUTF8String();
    notice->replyID = packet.readLong();
    notice->content = packet.readUTF8String();
    notice->date = falen::codec::dateFromMillis(packet.readLong());
    return notice;
}
