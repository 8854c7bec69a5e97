#pragma once

#include "protocol/common/QEVProtocol.h"

//! Deletes a custom group (0x1241 -> 0x1242).
class QEVContactGroupDeleteProtocol : public QEVProtocol {
public:
    qint64 groupId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
