#pragma once

#include "protocol/common/QEVProtocol.h"

//! Sets the silent filter (0x2124, answered under 0x2124 with the result only).
class QEVSetMessageSmartSilentProtocol : public QEVProtocol {
public:
    qint8 isSilent = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
