#pragma once

#include "protocol/common/QEVProtocol.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"

#include <QList>

#include <optional>

// The parent-side records have the teacher side's fields and wire layout.
using QEVContactParentProtocolTeacher = QEVContactTeacherProtocolTeacher;
using QEVContactParentProtocolParent = QEVContactTeacherProtocolParent;
using QEVContactParentProtocolPubAccount = QEVContactTeacherProtocolPubAccount;

//! A parent account's address-book download: request 0x1211, reply 0x1212, push 0x1224.
//! A list that the body ended before (or inside) stays absent; a zero count is an empty list.
class QEVContactParentProtocol : public QEVProtocol {
public:
    qint8 synType = 0;
    qint8 bPush = 0;
    std::optional<QList<QEVContactParentProtocolTeacher>> teachers;
    std::optional<QList<QEVContactParentProtocolParent>> parents;
    std::optional<QList<QEVContactParentProtocolPubAccount>> pubAccounts;
    std::optional<QList<qint64>> delContactIds;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;

    static QList<QEVContactParentProtocolTeacher> teachersWithPacket(QEVMessagePacket& packet);
    static QList<QEVContactParentProtocolParent> parentsWithPacket(QEVMessagePacket& packet);
    static QList<QEVContactParentProtocolPubAccount> pubAccountsWithPacket(
        QEVMessagePacket& packet);
    static QList<qint64> delContactIdsWithPacket(QEVMessagePacket& packet);
};
