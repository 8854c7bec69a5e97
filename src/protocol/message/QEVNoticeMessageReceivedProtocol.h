#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QDateTime>

//! Push 0x2109: one receiver received a sent message.
class QEVNoticeMessageReceivedProtocol : public QEVProtocol {
public:
    qint64 terminateID = 0;
    QDateTime receiveTime;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
