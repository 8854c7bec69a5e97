/*
 * Packs the board id and then the topic id, and describes the object with its address and both
 * ids.
 */
#include "protocol/forum/QEVForumPublishLikeProtocol.h"

#include "network/QEVMessagePacket.h"

void QEVForumPublishLikeProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(forumid);
    packet.appendLong(topicid);
}

QString QEVForumPublishLikeProtocol::description() const
{
    // Each arg call fills the lowest marker left, so the call order matters.
    return QStringLiteral("<QEVForumPublishLikeProtocol, %1, forumid:%2, topicid:%3>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(forumid)
        .arg(topicid);
}
