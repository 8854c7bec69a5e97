#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>
#include <QString>

//! Saves a multi-person conversation as a custom group (0x1225 -> 0x1226).
class QEVContactQuickGroupCreateProtocol : public QEVProtocol {
public:
    QString groupName;
    //! Members' relation ids in member order; 0 for a member the address book does not hold.
    QList<qint64> contactIds;
    qint64 groupId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
