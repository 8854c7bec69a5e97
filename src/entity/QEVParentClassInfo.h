#pragma once

#include <QString>

//! One class of a parent's child.
struct QEVParentClassInfo {
    QString className;
    qint64 classId = 0;

    bool operator==(const QEVParentClassInfo&) const = default;
};
