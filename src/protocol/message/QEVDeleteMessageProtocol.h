#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>
#include <QMap>

#include <optional>

#include "protocol/message/QEVSessionPair.h"

//! Deletes sent or received messages or whole sessions on the server (0x211B -> 0x211C).
class QEVDeleteMessageProtocol : public QEVProtocol {
public:
    QList<qint64> originateMessageIDs;
    QList<qint64> terminateMessageIDs;
    QList<QEVSessionPair> sessions;

    // Reply: id (or session) -> result; each set only when read whole.
    std::optional<QMap<qint64, qint8>> originateResults;
    std::optional<QMap<qint64, qint8>> terminateResults;
    std::optional<QMap<QEVSessionPair, qint8>> sessionResults;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
