// The batch writers that store a contact download: one transaction per list.
#include "store/QEVSQLiteHandler.h"

#include "protocol/contacts/QEVContactTeacherProtocolClass.h"
#include "protocol/contacts/QEVContactTeacherProtocolGroup.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolSchool.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"

namespace {

// The friend state comes in as an argument because the caller has already passed the record's own
// value through friendStateToStore; copying r.teacherFriendState here would bypass that step.
QEVContactUser teacherContact(const QEVContactTeacherProtocolTeacher& r, qint32 friendState) {
    QEVContactUser c;
    c.contactID = r.teacherID;
    c.contactRelaID = r.teacherContactID;
    c.contactName = r.teacherName;
    c.pinyinName = r.teacherAliasesPY;
    c.sex = r.teacherSex;
    c.alias = r.teacherAliase;
    // The record's preset and vnet numbers become flags: 0 is false and any other value is true.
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

// Same mapping as teacherContact. The ids, name and phone are the parent's own, and the child's
// remaining details are stored separately by insertParentInfosWithContactTeacherProtocolParents.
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

// Takes no friend state, since the stored one is fixed below. Sex, level and vnet are not assigned
// and keep whatever QEVContactUser starts with.
QEVContactUser publicContact(const QEVContactTeacherProtocolPubAccount& r) {
    QEVContactUser c;
    c.contactID = r.pubAccountID;
    c.contactRelaID = r.pubAccountContactID;
    c.contactName = r.pubAccountName;
    c.pinyinName = r.pubAccountNamePY;
    // The account name serves as both name and alias, so the two columns hold the same text.
    c.alias = r.pubAccountName;
    c.isPreset = r.pubAccountPreset != 0;
    // An empty literal is not a null QString, so the fields without a source here hold empty text
    // rather than null.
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

// The class row is written before its members, and the first failed insert ends the record with
// false.
bool QEVSQLiteHandler::insertClassWithContactTeacherProtocolClasses(
    const QList<QEVContactTeacherProtocolClass>& classes) {
    return writeAll(classes, [&](const auto& record) {
        if (!insertClassWithClassId(record.classID, record.className))
            return false;
        // An absent member list counts as an empty one: the class is still stored and the record
        // succeeds. value_or returns the list by value, and the loop keeps that temporary alive
        // until it ends.
        for (const qint64 member : record.classUserIDs.value_or(QList<qint64>())) {
            if (!insertClassMemberWithClassId(record.classID, member))
                return false;
        }
        return true;
    });
}

// Works like the class writer, with the group row first and then one insert for each member id.
bool QEVSQLiteHandler::insertGroupWithContactTeacherProtocolGroups(
    const QList<QEVContactTeacherProtocolGroup>& groups) {
    return writeAll(groups, [&](const auto& record) {
        if (!insertGroupWithGroupId(record.groupID, record.groupName))
            return false;
        for (const qint64 member : record.groupUserIDs.value_or(QList<qint64>())) {
            if (!insertGroupMemberWithGroupId(record.groupID, member))
                return false;
        }
        return true;
    });
}

// Writes schools, not classes. The member ids go over as one list in a single call, which is
// skipped if the school row fails.
bool QEVSQLiteHandler::insertClassWithContactTeacherProtocolSchools(
    const QList<QEVContactTeacherProtocolSchool>& schools) {
    return writeAll(schools, [&](const auto& record) {
        return insertSchoolWithSchoolId(record.schoolID, record.schoolName) &&
               insertSchoolMemberWithSchoolId(record.schoolID,
                                              record.schoolUserIDs.value_or(QList<qint64>()));
    });
}

// isPush does not change which columns are written; it is only an input to the friend state.
bool QEVSQLiteHandler::insertContactWithContactTeacherProtocolTeachers(
    const QList<QEVContactTeacherProtocolTeacher>& teachers, bool isPush) {
    return writeAll(teachers, [&](const auto& record) {
        // The state depends on the preset flag, the id and isPush as well as on the downloaded
        // value, so it is worked out per record before the contact is built.
        const qint32 state = friendStateToStore(
            record.teacherFriendState, record.teacherPreset != 0, record.teacherID, isPush);
        return insertContactWithContact(teacherContact(record, state));
    });
}

// Parents take the same route as teachers, with parentID as the id the state is worked out for.
bool QEVSQLiteHandler::insertContactWithContactTeacherProtocolParents(
    const QList<QEVContactTeacherProtocolParent>& parents, bool isPush) {
    return writeAll(parents, [&](const auto& record) {
        const qint32 state = friendStateToStore(record.parentFriendState, record.parentPreset != 0,
                                                record.parentID, isPush);
        return insertContactWithContact(parentContact(record, state));
    });
}

bool QEVSQLiteHandler::insertContactWithContactTeacherProtocolPubAccounts(
    const QList<QEVContactTeacherProtocolPubAccount>& accounts) {
    return writeAll(accounts, [&](const auto& record) {
        return insertContactWithContact(publicContact(record));
    });
}

// Stores the details that teacherContact leaves out: honours, classes and visibility. It takes the
// same downloaded list but is a separate call from the contact writer.
bool QEVSQLiteHandler::insertTeacherInfosWithContactTeacherProtocolTeachers(
    const QList<QEVContactTeacherProtocolTeacher>& teachers) {
    return writeAll(teachers, [&](const auto& record) {
        return insertTeacherInfoWithHonorInfo(record.teacherHonorInfo,
                                              record.teacherClassInfos.value_or(QStringList()),
                                              record.teacherVisible != 0, record.teacherID);
    });
}

// The row is filed under the parent's id while the remaining values describe the child. A missing
// class list is stored as an empty one.
bool QEVSQLiteHandler::insertParentInfosWithContactTeacherProtocolParents(
    const QList<QEVContactTeacherProtocolParent>& parents) {
    return writeAll(parents, [&](const auto& record) {
        return insertParentInfoWithContactId(
            record.parentID, record.childID, record.childAvatarURL, record.childName,
            record.childSex, record.childBirthday, record.childClassInfos.value_or(QStringList()),
            record.childVisible != 0);
    });
}

// Visibility is reduced to 1 or 0, so a record value of 5 would be stored as 1.
bool QEVSQLiteHandler::insertPubInfosWithContactParentProtocolPubAccounts(
    const QList<QEVContactTeacherProtocolPubAccount>& accounts) {
    return writeAll(accounts, [&](const auto& record) {
        return insertPubInfoWithPubAccountID(record.pubAccountID, record.pubAccountVisible ? 1 : 0);
    });
}
