#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Likes a topic (0x4109 -> 0x4110, result only).
class QEVForumPublishLikeProtocol : public QEVProtocol {
public:
    qint64 forumid = 0;
    qint64 topicid = 0;

    QString description() const;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
