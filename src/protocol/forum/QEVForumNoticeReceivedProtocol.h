#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

//! Acknowledges board notices (0x4129 -> 0x412A, result only).
class QEVForumNoticeReceivedProtocol : public QEVProtocol {
public:
    QList<qint64> topicIDs;
    //! The comment notices' replyID values.
    QList<qint64> commentIDs;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
