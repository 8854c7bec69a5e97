#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

//! A page of a child's red-flower records (0x210D -> 0x210E).
class QEVSafflowerRecordsProtocol : public QEVProtocol {
public:
    qint32 position = 0;
    //! Page size asked for; the reply stores its record count here.
    qint8 length = 0;
    qint64 parentID = 0;

    // Reply: award texts and their dates, in wire order; absent for an empty page.
    std::optional<QStringList> contents;
    std::optional<QList<QDateTime>> dates;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
