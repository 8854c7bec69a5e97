#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

class QEVMessage;

//! Pulls messages that waited on the server (0x2107 -> 0x2108).
class QEVPullMessageProtocol : public QEVProtocol {
public:
    //! Page size.
    qint8 count = 10;
    //! Messages still waiting after this page.
    qint32 remain = 0;
    std::optional<QList<std::shared_ptr<QEVMessage>>> messages;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
