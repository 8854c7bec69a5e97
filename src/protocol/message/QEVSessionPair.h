#pragma once

#include <QtGlobal>

#include <compare>

class QEVMessagePacket;

//! A cloud-history session named by its SessionType and id; a map key in delete results.
struct QEVSessionPair {
    qint8 sessionType = 0;
    qint64 sessionID = 0;

    void read(QEVMessagePacket& packet);
    void write(QEVMessagePacket& packet) const;

    auto operator<=>(const QEVSessionPair&) const = default;
};
