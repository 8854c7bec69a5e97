#pragma once

#include "protocol/common/QEVProtocol.h"

//! Push 0x4128: a new-topic notice.
class QEVNoticeForumTopicProtocol : public QEVProtocol {
public:
    qint64 forumID = 0;
    qint64 topicID = 0;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
