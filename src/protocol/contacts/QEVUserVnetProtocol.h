#pragma once

#include "protocol/common/QEVProtocol.h"

//! Asks whether a virtual-network call to a user is allowed (0x1277 -> 0x1278).
class QEVUserVnetProtocol : public QEVProtocol {
public:
    qint64 calledId = 0;
    bool hasAuthority = false;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
