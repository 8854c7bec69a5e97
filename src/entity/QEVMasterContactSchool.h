#pragma once

#include "entity/QEVMasterContactClass.h"

#include <QList>

#include <optional>

//! A school of the administrator's contact tree.
class QEVMasterContactSchool {
public:
    qint64 schoolId = 0;
    QString schoolName;
    //! The school's classes; absent when it has none on the wire.
    std::optional<QList<QEVMasterContactClassPtr>> classes;

    quint64 schoolState() const { return m_schoolState; }
    //! Stores the state; None and All pass down to every class (and so to every person).
    void setSchoolState(quint64 state);

    //! Reads the record with its members; a count of 0 or less leaves the list absent. Raises
    //! QEVPacketRangeError on a short packet.
    void unPack(QEVMessagePacket& packet);
    //! Writes the same layout; an absent list is written as the count 0.
    void pack(QEVMessagePacket& packet) const;
    QString description() const;

private:
    quint64 m_schoolState = RecipientSelectionState::Unset;
};

using QEVMasterContactSchoolPtr = std::shared_ptr<QEVMasterContactSchool>;
