#pragma once

#include "protocol/common/QEVProtocol.h"

//! Accepts a friend request (0x1213; the reply 0x1214 is not read).
class QEVContactAddConfirmProtocol : public QEVProtocol {
public:
    //! Relation id of the requesting contact.
    qint64 contactId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
