#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Asks a user for friendship (0x1209; the reply 0x1210 is not read).
class QEVContactAddRequestProtocol : public QEVProtocol {
public:
    qint64 guest = 0;
    QString verifyStr;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
