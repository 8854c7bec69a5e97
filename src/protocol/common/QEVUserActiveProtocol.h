#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "entity/QEVTeachInfo.h"
#include "protocol/common/QEVCodecSupport.h"

//! Activates the account on first connection (0x1201 -> 0x1202).
class QEVUserActiveProtocol : public QEVProtocol {
public:
    // Request.
    QString phoneNumber;
    //! Plain text; the frame cipher protects it on the wire. Never logged.
    QString password;
    qint32 version = falen::codec::kClientProtocolVersion;

    // Reply.
    qint64 userId = 0;
    QString userName;
    qint32 exp = 0;
    qint32 level = 0;
    qint8 sex = 0;
    QString signature;
    //! "big#small".
    QString avatarURL;
    //! "yyyy-MM-dd".
    QString birthday;
    //! 1 teacher, 2 parent.
    qint8 role = 0;
    QString childName;
    qint8 childSex = 0;
    std::optional<QStringList> childClassInfos;
    std::optional<QList<QEVTeachInfo>> teachInfos;
    std::optional<QList<qint64>> favoriteIDs;
    std::optional<QStringList> favoriteNames;
    QString province;
    qint8 isSchoolMaster = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;

    //! An int32 count and that many teaching records of four strings (school, led class,
    //! taught class, subject); absent for a count of 0 or less.
    static std::optional<QList<QEVTeachInfo>> teachInfosWithPacket(QEVMessagePacket& packet);
};
