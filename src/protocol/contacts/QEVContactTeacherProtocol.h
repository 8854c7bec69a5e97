#pragma once

#include "protocol/common/QEVProtocol.h"
#include "protocol/contacts/QEVContactTeacherProtocolClass.h"
#include "protocol/contacts/QEVContactTeacherProtocolGroup.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolSchool.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"

#include <QList>

#include <optional>

//! A teacher account's address-book download: request 0x1203, reply 0x1204, push 0x1222.
//! A list that the body ended before (or inside) stays absent; a zero count is an empty list.
class QEVContactTeacherProtocol : public QEVProtocol {
public:
    qint8 synType = 0;
    bool bPush = false;
    std::optional<QList<QEVContactTeacherProtocolClass>> classes;
    std::optional<QList<QEVContactTeacherProtocolGroup>> groups;
    std::optional<QList<QEVContactTeacherProtocolSchool>> schools;
    std::optional<QList<QEVContactTeacherProtocolTeacher>> teachers;
    std::optional<QList<QEVContactTeacherProtocolParent>> parents;
    std::optional<QList<QEVContactTeacherProtocolPubAccount>> pubAccounts;
    std::optional<QList<qint64>> delContactIds;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;

    static QList<QEVContactTeacherProtocolClass> classesWithPacket(QEVMessagePacket& packet);
    static QList<QEVContactTeacherProtocolGroup> groupsWithPacket(QEVMessagePacket& packet);
    static QList<QEVContactTeacherProtocolSchool> schoolsWithPacket(QEVMessagePacket& packet);
};
