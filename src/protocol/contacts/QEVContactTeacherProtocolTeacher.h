#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QEVMessagePacket;

//! One teacher of an address-book download (both account kinds use this record).
struct QEVContactTeacherProtocolTeacher {
    qint8 teacherType = 0;
    //! Relation id: the server's record of this contact for the signed-in user.
    qint64 teacherContactID = 0;
    //! User id.
    qint64 teacherID = 0;
    QString teacherAvatarURL;
    QString teacherName;
    qint8 teacherSex = 0;
    QString teacherBirthday;
    qint32 teacherLevel = 0;
    QString teacherSignature;
    QString teacherAliase;
    QString teacherAliasesPY;
    qint8 teacherFriendState = 0;
    qint8 teacherPreset = 0;
    QString teacherVerifyText;
    QString teacherPhone;
    //! Non-zero: the honour text and class texts were sent.
    qint8 teacherVisible = 0;
    QString teacherHonorInfo;
    std::optional<QStringList> teacherClassInfos;
    qint8 teacherVnet = 0;

    static QEVContactTeacherProtocolTeacher read(QEVMessagePacket& packet);
};
