#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

class QEVMessage;

//! One page of cloud history (0x2112 -> 0x2113; a 0x2115 preview reads the same).
class QEVSyncCloudMessageProtocol : public QEVProtocol {
public:
    qint8 sessionType = 0;
    //! Position of the session in its list; sent as int32 (-1 for the notice pages).
    qint64 sessionIndex = 0;
    //! Page anchor; no date asks for the newest messages.
    QDateTime date;
    qint8 isAscending = 0;
    qint8 length = 10;
    std::optional<QList<std::shared_ptr<QEVMessage>>> messages;
    //! The reply held every record it announced: false when it ended early or announced fewer
    //! than none, and nothing of it can be taken as the page.
    bool isWhole = true;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
