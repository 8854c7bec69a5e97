#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

#include "protocol/common/QEVCodecSupport.h"

//! Version check on every connect (0x1249 -> 0x1250).
class QEVClientUpgradeCheckProtocol : public QEVProtocol {
public:
    // Request.
    qint32 version = falen::codec::kClientProtocolVersion;
    QString versionNum;

    // Reply.
    qint8 bUpgrade = 0;
    //! 1 forced, 2 optional; only with an upgrade.
    qint8 upgradeType = 0;
    QString lastVesionNum;
    QString upgradeText;
    QString upgradeURL;
    QString appURL;
    QString pxURL;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
