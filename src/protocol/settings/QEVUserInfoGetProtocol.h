/*
 * Holds the id to ask for and the profile that comes back. Which of the optional reply fields are
 * filled depends on role, so callers should look at role first.
 */
#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>
#include <QStringList>

#include <optional>

#include "entity/QEVParentClassInfo.h"
#include "entity/QEVTeachInfo.h"
#include "entity/QEVUserInfo.h"

//! A user's profile (0x1237 -> 0x1238).
class QEVUserInfoGetProtocol : public QEVProtocol {
public:
    // Request.
    qint64 userID = 0;

    // Reply.
    //! Set only once its four fields were read.
    std::optional<QEVUserInfo> user;
    bool bAddFriendCheck = false;
    bool bSearchPhoneCheck = false;
    bool bTeacherPhoneShow = false;
    // 2 fills state, ecCode and the two child lists; 1 fills teachInfos; other values fill none of
    // these.
    qint8 role = 0;
    qint8 state = 0;
    QString ecCode;
    // Runs parallel to parentInfos: the same index in both belongs to one record.
    std::optional<QStringList> childClassInfos;
    std::optional<QList<QEVParentClassInfo>> parentInfos;
    std::optional<QList<QEVTeachInfo>> teachInfos;
    bool vNet = false;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
