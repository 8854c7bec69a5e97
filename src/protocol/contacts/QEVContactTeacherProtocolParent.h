#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QEVMessagePacket;

//! One parent of an address-book download (both account kinds use this record).
struct QEVContactTeacherProtocolParent {
    qint8 parentType = 0;
    qint8 parentState = 0;
    //! Relation id: the server's record of this contact for the signed-in user.
    qint64 parentContactID = 0;
    //! User id.
    qint64 parentID = 0;
    QString parentAvatarURL;
    QString parentName;
    qint8 parentSex = 0;
    QString parentBirthday;
    qint32 parentLevel = 0;
    QString parentSignature;
    QString parentAliase;
    QString parentAliasesPY;
    qint8 parentFriendState = 0;
    qint8 parentPreset = 0;
    QString parentVerifyText;
    QString parentPhone;
    //! Always sent; shown as the parent contact's avatar.
    QString childAvatarURL;
    //! Non-zero: the child's fields were sent.
    qint8 childVisible = 0;
    qint64 childID = 0;
    QString childName;
    qint8 childSex = 0;
    QString childBirthday;
    std::optional<QStringList> childClassInfos;
    //! No reply fills it.
    QString childSignatures;
    qint8 parentVnet = 0;

    static QEVContactTeacherProtocolParent read(QEVMessagePacket& packet);
};
