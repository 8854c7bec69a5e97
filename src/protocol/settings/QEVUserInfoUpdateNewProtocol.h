#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>
#include <QString>

//! Changes one field of the user's profile (0x1261 -> 0x1262).
class QEVUserInfoUpdateNewProtocol : public QEVProtocol {
public:
    //! Which field: 1 avatar, 2 name, 3 birthday, 4 sex, 5 signature.
    qint8 type = 0;
    //! Avatar picture suffix ("webp") and bytes.
    QString filename;
    QByteArray content;
    QString userName;
    //! "yyyy-MM-dd".
    QString birthday;
    qint8 sex = 0;
    QString signature;

    // Reply (type above is read back too).
    QString avatarURL;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
