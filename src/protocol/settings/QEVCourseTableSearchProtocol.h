#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! A class's course table (0x1127 -> 0x1128).
class QEVCourseTableSearchProtocol : public QEVProtocol {
public:
    qint64 classID = 0;
    //! One JSON text.
    QString courseTable;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
