#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Takes a like back (0x4131 -> 0x4132, result only).
class QEVForumCancelLikeProtocol : public QEVProtocol {
public:
    qint64 topicid = 0;

    QString description() const;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
