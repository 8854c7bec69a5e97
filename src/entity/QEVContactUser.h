#pragma once

#include "entity/QEVContactBase.h"

#include <QList>

//! ContactType of a contact person; stored in contact_table, do not renumber.
namespace ContactType {
enum : qint8 {
    Teacher = 1,
    Parent = 2,
    PublicAccount = 4,
};
}

//! FriendState of a contact; stored in contact_table, do not renumber.
namespace FriendState {
enum : qint32 {
    Requested = 0,
    Friend = 1,
    Added = 2,
    NewlyAccepted = 3,
};
}

//! A contact person: teacher, parent or public account.
class QEVContactUser : public QEVContactBase {
public:
    qint8 contactType = 0;
    //! The contact's user id.
    qint64 contactID = 0;
    //! Relation id: the server's id of this address-book entry.
    qint64 contactRelaID = 0;
    QString avatarAdress;
    QString contactName;
    qint8 sex = 0;
    QString birthday;
    qint32 level = 0;
    QString signature;
    //! Remark name; for a public account its name.
    QString alias;
    QString phonenumber;
    qint32 contactFriendState = FriendState::Requested;
    bool isPreset = false;
    QString verifyText;
    bool bAddFriendCheck = true;
    qint8 isLogicDelete = 0;
    qint8 state = 0;
    bool vnet = false;

    QString displayName() const override { return alias.isEmpty() ? contactName : alias; }
};

using QEVContactUserPtr = std::shared_ptr<QEVContactUser>;
Q_DECLARE_METATYPE(QEVContactUserPtr)
