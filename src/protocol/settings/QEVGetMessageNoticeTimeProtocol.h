#pragma once

#include "protocol/common/QEVProtocol.h"

//! The daily notification time window (0x211D -> 0x211E; the request is bare).
class QEVGetMessageNoticeTimeProtocol : public QEVProtocol {
public:
    qint8 startHour = 0;
    qint8 startMinute = 0;
    qint8 endHour = 0;
    qint8 endMinute = 0;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
