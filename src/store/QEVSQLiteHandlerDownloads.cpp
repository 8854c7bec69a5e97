// The batch writers that store a contact download: one transaction per list.
#include "store/QEVSQLiteHandler.h"

#include "protocol/contacts/QEVContactTeacherProtocolClass.h"
#include "protocol/contacts/QEVContactTeacherProtocolGroup.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolSchool.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"

namespace {

QEVContactUser teacherContact(const QEVContactTeacherProtocolTeacher& r, qint32 friendState) {
    QEVContactUser c;
    c.contactID = r.teacherID;
    c.contactRelaID = r.teacherContactID;
    c.contactName = r.teacherName;
    c.pinyinName = r.teacherAliasesPY;
    c.sex = r.teacherSex;
    c.alias = r.teacherAliase;
    c.isPreset = r.teacherPreset != 0;
    c.verifyText = r.teacherVerifyText;
    c.level = r.teacherLevel;
    c.phonenumber = r.teacherPhone;
    c.signature = r.teacherSignature;
    c.birthday = r.teacherBirthday;
    c.avatarAdress = r.teacherAvatarURL;
    c.contactType = ContactType::Teacher;
    c.vnet = r.teacherVnet != 0;
    c.contactFriendState = friendState;
    return c;
}

QEVContactUser parentContact(const QEVContactTeacherProtocolParent& r, qint32 friendState) {
    QEVContactUser c;
    c.contactID = r.parentID;
    c.contactRelaID = r.parentContactID;
    c.contactName = r.parentName;
    c.pinyinName = r.parentAliasesPY;
    c.sex = r.parentSex;
    c.alias = r.parentAliase;
    c.isPreset = r.parentPreset != 0;
    c.verifyText = r.parentVerifyText;
    c.level = r.parentLevel;
    c.phonenumber = r.parentPhone;
    c.signature = r.parentSignature;
    c.birthday = r.parentBirthday;
    c.avatarAdress = r.childAvatarURL; // a parent shows the child's avatar
    c.contactType = ContactType::Parent;
    c.vnet = r.parentVnet != 0;
    c.contactFriendState = friendState;
    return c;
}

QEVContactUser publicContact(const QEVContactTeacherProtocolPubAccount& r) {
    QEVContactUser c;
    c.contactID = r.pubAccountID;
    c.contactRelaID = r.pubAccountContactID;
    c.contactName = r.pubAccountName;
    c.pinyinName = r.pubAccountNamePY;
    c.alias = r.pubAccountName;
    c.isPreset = r.pubAccountPreset != 0;
    c.verifyText = QStringLiteral("");
    c.phonenumber = QStringLiteral("");
    c.signature = r.pubAccountSignature;
    c.birthday = QStringLiteral("");
    c.avatarAdress = r.pubAccountAvatarURL;
    c.contactType = ContactType::PublicAccount;
    c.contactFriendState = FriendState::Requested;
    return c;
}

} // namespace

bool QEVSQLiteHandler::insertClassWithContactTeacherProtocolClasses(
    const QList<QEVContactTeacherProtocolClass>& classes) {
    Transaction t(*this);
    for (const auto& record : classes) {
        if (!insertClassWithClassId(record.classID, record.className))
            return false;
        for (const qint64 member : record.classUserIDs.value_or(QList<qint64>())) {
            if (!insertClassMemberWithClassId(record.classID, member))
                return false;
        }
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertGroupWithContactTeacherProtocolGroups(
    const QList<QEVContactTeacherProtocolGroup>& groups) {
    Transaction t(*this);
    for (const auto& record : groups) {
        if (!insertGroupWithGroupId(record.groupID, record.groupName))
            return false;
        for (const qint64 member : record.groupUserIDs.value_or(QList<qint64>())) {
            if (!insertGroupMemberWithGroupId(record.groupID, member))
                return false;
        }
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertClassWithContactTeacherProtocolSchools(
    const QList<QEVContactTeacherProtocolSchool>& schools) {
    Transaction t(*this);
    for (const auto& record : schools) {
        if (!insertSchoolWithSchoolId(record.schoolID, record.schoolName) ||
            !insertSchoolMemberWithSchoolId(record.schoolID,
                                            record.schoolUserIDs.value_or(QList<qint64>())))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertContactWithContactTeacherProtocolTeachers(
    const QList<QEVContactTeacherProtocolTeacher>& teachers, bool isPush) {
    Transaction t(*this);
    for (const auto& record : teachers) {
        const qint32 state = friendStateToStore(
            record.teacherFriendState, record.teacherPreset != 0, record.teacherID, isPush);
        if (!insertContactWithContact(teacherContact(record, state)))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertContactWithContactTeacherProtocolParents(
    const QList<QEVContactTeacherProtocolParent>& parents, bool isPush) {
    Transaction t(*this);
    for (const auto& record : parents) {
        const qint32 state = friendStateToStore(record.parentFriendState, record.parentPreset != 0,
                                                record.parentID, isPush);
        if (!insertContactWithContact(parentContact(record, state)))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertContactWithContactTeacherProtocolPubAccounts(
    const QList<QEVContactTeacherProtocolPubAccount>& accounts) {
    Transaction t(*this);
    for (const auto& record : accounts) {
        if (!insertContactWithContact(publicContact(record)))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertTeacherInfosWithContactTeacherProtocolTeachers(
    const QList<QEVContactTeacherProtocolTeacher>& teachers) {
    Transaction t(*this);
    for (const auto& record : teachers) {
        if (!insertTeacherInfoWithHonorInfo(record.teacherHonorInfo,
                                            record.teacherClassInfos.value_or(QStringList()),
                                            record.teacherVisible != 0, record.teacherID))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertParentInfosWithContactTeacherProtocolParents(
    const QList<QEVContactTeacherProtocolParent>& parents) {
    Transaction t(*this);
    for (const auto& record : parents) {
        if (!insertParentInfoWithContactId(record.parentID, record.childID, record.childAvatarURL,
                                           record.childName, record.childSex, record.childBirthday,
                                           record.childClassInfos.value_or(QStringList()),
                                           record.childVisible != 0))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertPubInfosWithContactParentProtocolPubAccounts(
    const QList<QEVContactTeacherProtocolPubAccount>& accounts) {
    Transaction t(*this);
    for (const auto& record : accounts) {
        if (!insertPubInfoWithPubAccountID(record.pubAccountID, record.pubAccountVisible ? 1 : 0))
            return false;
    }
    return t.commit();
}
