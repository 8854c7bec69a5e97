#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Registers or clears the push token (0x1257, no reply).
class QEVIOSTokenProtocol : public QEVProtocol {
public:
    qint64 userId = 0;
    //! Base64 of the token's bytes; empty to clear it.
    QString token;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
