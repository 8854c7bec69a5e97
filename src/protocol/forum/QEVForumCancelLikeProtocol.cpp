/*
 * Packs the topic id as the whole request body and formats the object's address with that id as
 * description text.
 */
#include "protocol/forum/QEVForumCancelLikeProtocol.h"

#include "network/QEVMessagePacket.h"

void QEVForumCancelLikeProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(topicid);
}

QString QEVForumCancelLikeProtocol::description() const
{
    return QStringLiteral("<QEVForumCancelLikeProtocol, %1, topicid:%2>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(topicid);
}
