#pragma once

#include "entity/QEVMasterContactUser.h"

#include <QList>

#include <optional>

//! Selection state of a school or class in the administrator-notice recipient tree; 0 before any
//! selection.
namespace RecipientSelectionState {
enum : quint64 {
    Unset = 0,
    None = 1,
    Some = 2,
    All = 3,
};
}

//! A class of the administrator's contact tree.
class QEVMasterContactClass {
public:
    qint64 classId = 0;
    //! The enclosing school (not on the wire).
    qint64 schoolId = 0;
    QString className;
    qint8 classType = 0;
    //! The class's people; absent when the class has none on the wire.
    std::optional<QList<QEVMasterContactUserPtr>> contacts;
    bool isExpand = false;

    quint64 classState() const { return m_classState; }
    //! Stores the state; All ticks and None clears every person of the class.
    void setClassState(quint64 state);

    //! Reads the record with its members; a count of 0 or less leaves the list absent. Raises
    //! QEVPacketRangeError on a short packet.
    void unPack(QEVMessagePacket& packet);
    //! Writes the same layout; an absent list is written as the count 0.
    void pack(QEVMessagePacket& packet) const;
    QString description() const;

private:
    quint64 m_classState = RecipientSelectionState::Unset;
};

using QEVMasterContactClassPtr = std::shared_ptr<QEVMasterContactClass>;
