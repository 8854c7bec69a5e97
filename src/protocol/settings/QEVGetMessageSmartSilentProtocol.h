#pragma once

#include "protocol/common/QEVProtocol.h"

//! The silent filter for confirmation messages (0x2122, answered under 0x2122).
class QEVGetMessageSmartSilentProtocol : public QEVProtocol {
public:
    qint8 isSilent = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
