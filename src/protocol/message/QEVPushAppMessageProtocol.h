#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>

//! Push 0x7101: a message of a web app.
class QEVPushAppMessageProtocol : public QEVProtocol {
public:
    qint64 receiver = 0;
    QByteArray content;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
