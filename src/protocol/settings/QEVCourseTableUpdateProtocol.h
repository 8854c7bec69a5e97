#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Stores a class's course table (0x1129 -> 0x1130, result only).
class QEVCourseTableUpdateProtocol : public QEVProtocol {
public:
    qint64 classID = 0;
    //! Pretty-printed JSON: one array of course names per weekday.
    QString courseTable;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
