/*
 * Pairs one request field with one reply field; totalCount stays 0 until a reply has been read.
 */
#pragma once

#include "protocol/common/QEVProtocol.h"

//! A child's red-flower total (0x210B -> 0x210C).
class QEVSafflowerCountProtocol : public QEVProtocol {
public:
    qint64 parentID = 0;
    qint32 totalCount = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
