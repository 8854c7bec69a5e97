#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <optional>

#include "protocol/message/QEVMessageStatus.h"

//! Delivery state of each receiver of a sent mass message (0x2119 -> 0x211A).
class QEVMassMessageStatusProtocol : public QEVProtocol {
public:
    qint64 messageID = 0;
    std::optional<QList<QEVMessageStatus>> status;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
