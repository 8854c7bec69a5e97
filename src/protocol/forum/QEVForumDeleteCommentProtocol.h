#pragma once

#include "protocol/common/QEVProtocol.h"

//! Deletes a comment (0x4113 -> 0x4114, result only).
class QEVForumDeleteCommentProtocol : public QEVProtocol {
public:
    qint64 commentId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
