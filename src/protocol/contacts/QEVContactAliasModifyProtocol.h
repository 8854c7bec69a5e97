#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Sets a contact's remark name (0x1245 -> 0x1246).
class QEVContactAliasModifyProtocol : public QEVProtocol {
public:
    //! Relation id.
    qint64 contactId = 0;
    QString alias;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
