#pragma once

#include "protocol/common/QEVProtocol.h"

//! Number of topics a user posted (0x1259 -> 0x1260).
class QEVHomePageTopicCountProtocol : public QEVProtocol {
public:
    qint64 userId = 0;
    qint32 topicCount = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
