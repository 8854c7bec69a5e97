#pragma once

#include "protocol/common/QEVProtocol.h"

//! Sets the daily notification time window (0x2120, no reply).
class QEVSetMessageNoticeTimeProtocol : public QEVProtocol {
public:
    qint8 startHour = 0;
    qint8 startMinute = 0;
    qint8 endHour = 0;
    qint8 endMinute = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
