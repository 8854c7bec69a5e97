#pragma once

#include <QString>

class QEVMessagePacket;

//! One public account of an address-book download (both account kinds use this record).
struct QEVContactTeacherProtocolPubAccount {
    qint8 pubAccountType = 0;
    qint64 pubAccountContactID = 0;
    qint64 pubAccountID = 0;
    QString pubAccountAvatarURL;
    QString pubAccountName;
    QString pubAccountNamePY;
    QString pubAccountSignature;
    bool pubAccountVisible = false;
    qint8 pubAccountPreset = 0;

    static QEVContactTeacherProtocolPubAccount read(QEVMessagePacket& packet);
};
