#pragma once

#include <QList>
#include <QString>

#include <optional>

class QEVMessagePacket;

//! One custom group of a teacher account's address-book download.
struct QEVContactTeacherProtocolGroup {
    qint64 groupID = 0;
    qint8 groupType = 0;
    QString groupName;
    //! Members' user ids; absent when the group has none.
    std::optional<QList<qint64>> groupUserIDs;

    static QEVContactTeacherProtocolGroup read(QEVMessagePacket& packet);
};
