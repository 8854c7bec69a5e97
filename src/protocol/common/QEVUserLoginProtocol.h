#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QDateTime>
#include <QString>

#include "protocol/common/QEVCodecSupport.h"

//! Signs the user in on the connection (0x1101 -> 0x1102).
class QEVUserLoginProtocol : public QEVProtocol {
public:
    // Request.
    qint64 userId = 0;
    //! Plain text; the frame cipher protects it on the wire. Never logged.
    QString password;
    qint32 version = falen::codec::kClientProtocolVersion;
    QString currentDeviceId;
    QString clientVersion;
    QString phoneModel;
    QString systemVersion;

    // Reply (userId above is read back too).
    qint32 exp = 0;
    qint32 level = 0;
    //! Non-zero: the address book changed since the last download.
    qint8 bSynSign = 0;
    qint8 hiden = 0;
    QString lastDeviceId;
    QDateTime lastLoginTime;
    qint8 bSameDevice = 0;
    qint32 relation = 0;
    //! Non-zero: the server asks for a full address-book download.
    qint8 bSynContactSign = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
