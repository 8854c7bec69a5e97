#pragma once

#include <QString>

//! One teaching assignment of a teacher account.
struct QEVTeachInfo {
    QString schoolName;
    //! The class the teacher heads.
    QString leadClassName;
    //! The classes taught.
    QString teachClassName;
    QString subjectName;

    bool operator==(const QEVTeachInfo&) const = default;
};
