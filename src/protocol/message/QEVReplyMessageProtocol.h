#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Quick reply to a received message (0x2116 -> 0x2117).
class QEVReplyMessageProtocol : public QEVProtocol {
public:
    qint64 messageID = 0;
    //! At most 255 UTF-16 units: its length travels in one byte.
    QString content;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
