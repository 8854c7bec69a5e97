#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Publishes a comment (0x4107 -> 0x4108).
class QEVForumPublishCommentProtocol : public QEVProtocol {
public:
    qint64 forumId = 0;
    qint64 topicId = 0;
    //! The comment replied to, or 0 (request); the new comment's id (reply).
    qint64 commentId = 0;
    QString text;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
