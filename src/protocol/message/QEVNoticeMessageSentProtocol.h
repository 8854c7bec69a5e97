#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QDateTime>

//! Push 0x2105: a sent message was forwarded to one receiver.
class QEVNoticeMessageSentProtocol : public QEVProtocol {
public:
    qint64 terminateID = 0;
    QDateTime sendTime;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
