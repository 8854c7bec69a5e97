#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

//! Acknowledges an address-book download (0x1205; the reply 0x1206 is not read).
class QEVContactSignProtocol : public QEVProtocol {
public:
    //! Relation ids of stored teachers and parents, user ids of public accounts, dropped ids.
    QList<qint64> contactIds;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
