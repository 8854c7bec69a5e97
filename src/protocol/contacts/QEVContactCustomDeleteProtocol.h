#pragma once

#include "protocol/common/QEVProtocol.h"

//! Deletes a contact by relation id (0x1239 -> 0x1240).
class QEVContactCustomDeleteProtocol : public QEVProtocol {
public:
    qint64 contactId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
