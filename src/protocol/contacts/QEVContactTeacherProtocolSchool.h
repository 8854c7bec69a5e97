#pragma once

#include <QList>
#include <QString>

#include <optional>

class QEVMessagePacket;

//! One school of a teacher account's address-book download.
struct QEVContactTeacherProtocolSchool {
    qint64 schoolID = 0;
    QString schoolName;
    //! Members' user ids; absent when the school has none.
    std::optional<QList<qint64>> schoolUserIDs;

    static QEVContactTeacherProtocolSchool read(QEVMessagePacket& packet);
    //! "QEVContactTeacherProtocolSchool schoolID:<id> schoolName:<name>", for logs.
    QString description() const;
};
