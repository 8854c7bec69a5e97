#pragma once

#include "protocol/common/QEVProtocol.h"

//! Acknowledges one received message (0x2106, no reply).
class QEVMessageReceivedProtocol : public QEVProtocol {
public:
    //! The received record's message id.
    qint64 terminateID = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
