#pragma once

#include "protocol/common/QEVProtocol.h"

//! The daily notification time window (0x211D -> 0x211E; the request is bare).
class QEVGetMessageNoticeTimeProtocol : public QEVProtocol {
public:
    // Each read as a signed byte: take the low 8 bits when folding them into the window value
    // (four 0xFF bytes are the all-day window 0xFFFFFFFF).
    qint8 startHour = 0;
    qint8 startMinute = 0;
    qint8 endHour = 0;
    qint8 endMinute = 0;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
