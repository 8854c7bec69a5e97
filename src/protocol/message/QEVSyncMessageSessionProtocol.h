#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <optional>

//! Lists the user's cloud-history sessions (0x2110, no body -> 0x2111).
class QEVSyncMessageSessionProtocol : public QEVProtocol {
public:
    //! Each session is the list of its participants' ids. A list the server sent with no
    //! sessions stays absent; one with a negative count is empty.
    std::optional<QList<QList<qint64>>> personSessions;
    std::optional<QList<QList<qint64>>> classSessions;
    std::optional<QList<QList<qint64>>> groupSessions;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
