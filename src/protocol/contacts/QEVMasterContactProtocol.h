#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

class QEVMasterContactSchool;

//! A school administrator's contact tree (0x6101 -> 0x6102).
class QEVMasterContactProtocol : public QEVProtocol {
public:
    qint8 groupType = 0;
    //! The schools; absent when the reply had none or ended inside them.
    std::optional<QList<std::shared_ptr<QEVMasterContactSchool>>> groups;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;

    //! One school record with its classes and their people.
    static std::shared_ptr<QEVMasterContactSchool> schoolWithPacket(QEVMessagePacket& packet);
};
