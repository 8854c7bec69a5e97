#pragma once

#include "protocol/common/QEVProtocol.h"

//! Deletes a topic (0x4111 -> 0x4112, result only).
class QEVForumDeletePublishProtocol : public QEVProtocol {
public:
    qint64 topicId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
