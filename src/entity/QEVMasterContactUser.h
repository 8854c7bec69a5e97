#pragma once

#include <QString>

#include <memory>

class QEVMessagePacket;

//! A person who can receive an administrator notice.
class QEVMasterContactUser {
public:
    qint64 userId = 0;
    QString userName;
    QString pinyin;
    qint8 role = 0;
    QString avatar;
    //! The class the person was read under (not on the wire).
    qint64 classId = 0;
    //! Ticked in the recipient picker.
    bool isChecked = false;

    //! Reads a person record; raises QEVPacketRangeError on a short packet.
    void unPack(QEVMessagePacket& packet);
    void pack(QEVMessagePacket& packet) const;
    QString description() const;
};

using QEVMasterContactUserPtr = std::shared_ptr<QEVMasterContactUser>;
