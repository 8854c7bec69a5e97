#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Finds a user by phone number (0x1207 -> 0x1208); fields are kept as they are read.
class QEVContactSearchProtocol : public QEVProtocol {
public:
    QString search;
    qint64 guest = 0;
    QString avatarURL;
    QString userName;
    QString signature;
    qint8 sex = 0;
    qint8 role = 0;
    bool bExist = false;
    bool bAddFriendCheck = false;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
    //! Reads the reply body as clientUnpackImpl does; false when the packet ended before the
    //! last field (the fields read before the cut stay).
    bool readReply(QEVMessagePacket& packet);
};
