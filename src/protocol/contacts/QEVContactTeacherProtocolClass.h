#pragma once

#include <QList>
#include <QString>

#include <optional>

class QEVMessagePacket;

//! One class of a teacher account's address-book download.
struct QEVContactTeacherProtocolClass {
    qint64 classID = 0;
    qint8 classType = 0;
    QString className;
    //! Members' user ids; absent when the class has none.
    std::optional<QList<qint64>> classUserIDs;

    static QEVContactTeacherProtocolClass read(QEVMessagePacket& packet);
};
