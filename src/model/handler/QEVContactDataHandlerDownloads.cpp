#include "model/handler/QEVContactDataHandler.h"

#include "foundation/QEVLog.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "protocol/contacts/QEVContactTeacherProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QSet>

namespace {

QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

template <typename Record>
bool isComplete(const Record& download);

template <>
bool isComplete(const QEVContactParentProtocol& download)
{
    return download.teachers && download.parents && download.pubAccounts
           && download.delContactIds;
}

template <>
bool isComplete(const QEVContactTeacherProtocol& download)
{
    return download.classes && download.groups && download.schools && download.teachers
           && download.parents && download.pubAccounts && download.delContactIds;
}

} // namespace

// ---- Storing downloads

void QEVContactDataHandler::installFriendLookup()
{
    // A pushed friendship of someone the last load did not hold as a friend is newly accepted.
    store().setFriendLookup([this](qint64 userId) {
        const QEVContactUserPtr held = getContact(userId);
        return held && held->isLogicDelete == 0
               && held->contactFriendState == FriendState::Friend;
    });
}

QList<qint64> QEVContactDataHandler::saveContactToDBTeacher(
    const QEVContactTeacherProtocol& download, bool isPush)
{
    QList<qint64> acknowledged;
    const bool complete = isComplete(download);
    installFriendLookup();
    if (download.classes && !download.classes->isEmpty())
        store().insertClassWithContactTeacherProtocolClasses(*download.classes);
    if (download.groups && !download.groups->isEmpty())
        store().insertGroupWithContactTeacherProtocolGroups(*download.groups);
    if (download.schools && !download.schools->isEmpty())
        store().insertClassWithContactTeacherProtocolSchools(*download.schools);
    if (download.pubAccounts && !download.pubAccounts->isEmpty()) {
        for (const auto& record : *download.pubAccounts)
            acknowledged.append(record.pubAccountID);
        store().insertContactWithContactTeacherProtocolPubAccounts(*download.pubAccounts);
    }
    if (download.teachers && !download.teachers->isEmpty()) {
        for (const auto& record : *download.teachers)
            acknowledged.append(record.teacherContactID);
        store().insertContactWithContactTeacherProtocolTeachers(*download.teachers, isPush);
        store().insertTeacherInfosWithContactTeacherProtocolTeachers(*download.teachers);
    }
    if (download.parents && !download.parents->isEmpty()) {
        for (const auto& record : *download.parents)
            acknowledged.append(record.parentContactID);
        store().insertContactWithContactTeacherProtocolParents(*download.parents, isPush);
        store().insertParentInfosWithContactTeacherProtocolParents(*download.parents);
    }
    if (download.delContactIds) {
        for (const qint64 relationId : *download.delContactIds) {
            acknowledged.append(relationId);
            if (const QEVContactUserPtr contact = getContactByRelaID(relationId))
                removeDroppedContact(contact->contactID);
        }
    }
    // An incomplete download is asked for again: nothing of it is acknowledged.
    return complete ? acknowledged : QList<qint64>();
}

QList<qint64> QEVContactDataHandler::saveContactToDBParent(const QEVContactParentProtocol& download,
                                                           bool isPush)
{
    QList<qint64> acknowledged;
    const bool complete = isComplete(download);
    installFriendLookup();
    if (download.pubAccounts && !download.pubAccounts->isEmpty()) {
        for (const auto& record : *download.pubAccounts)
            acknowledged.append(record.pubAccountID);
        store().insertContactWithContactTeacherProtocolPubAccounts(*download.pubAccounts);
        store().insertPubInfosWithContactParentProtocolPubAccounts(*download.pubAccounts);
    }
    if (download.teachers && !download.teachers->isEmpty()) {
        for (const auto& record : *download.teachers)
            acknowledged.append(record.teacherContactID);
        store().insertContactWithContactTeacherProtocolTeachers(*download.teachers, isPush);
        store().insertTeacherInfosWithContactTeacherProtocolTeachers(*download.teachers);
    }
    if (download.parents && !download.parents->isEmpty()) {
        for (const auto& record : *download.parents)
            acknowledged.append(record.parentContactID);
        store().insertContactWithContactTeacherProtocolParents(*download.parents, isPush);
        store().insertParentInfosWithContactTeacherProtocolParents(*download.parents);
    }
    if (download.delContactIds) {
        for (const qint64 relationId : *download.delContactIds) {
            acknowledged.append(relationId);
            if (const QEVContactUserPtr contact = getContactByRelaID(relationId))
                removeDroppedContact(contact->contactID);
        }
    }
    return complete ? acknowledged : QList<qint64>();
}

void QEVContactDataHandler::saveContactToDBTeacherWithServerContactData(
    const QEVContactTeacherProtocol& download)
{
    if (!isComplete(download)) {
        // A cut or failed download would read as "the server dropped everyone".
        qCWarning(lcFalen) << "incomplete contact download: nothing replaced";
        return;
    }
    store().deleteAllClasses();
    store().deleteAllClasseMembers();
    if (!download.classes->isEmpty())
        store().insertClassWithContactTeacherProtocolClasses(*download.classes);
    store().deleteAllGroups();
    store().deleteAllGroupMembers();
    if (!download.groups->isEmpty())
        store().insertGroupWithContactTeacherProtocolGroups(*download.groups);
    QSet<qint64> candidates(m_contactCache.keyBegin(), m_contactCache.keyEnd());
    if (!download.pubAccounts->isEmpty()) {
        for (const auto& record : *download.pubAccounts)
            candidates.remove(record.pubAccountID);
        store().insertContactWithContactTeacherProtocolPubAccounts(*download.pubAccounts);
    }
    if (!download.schools->isEmpty())
        store().insertClassWithContactTeacherProtocolSchools(*download.schools);
    if (!download.teachers->isEmpty()) {
        for (const auto& record : *download.teachers)
            candidates.remove(record.teacherID);
        store().insertContactWithContactTeacherProtocolTeachers(*download.teachers, false);
        store().insertTeacherInfosWithContactTeacherProtocolTeachers(*download.teachers);
    }
    if (!download.parents->isEmpty()) {
        for (const auto& record : *download.parents)
            candidates.remove(record.parentID);
        store().insertContactWithContactTeacherProtocolParents(*download.parents, false);
        store().insertParentInfosWithContactTeacherProtocolParents(*download.parents);
    }
    for (const qint64 userId : std::as_const(candidates)) {
        if (m_contactCache.contains(userId))
            removeDroppedContact(userId);
    }
}

void QEVContactDataHandler::saveContactToDBParentWithServerContactData(
    const QEVContactParentProtocol& download)
{
    if (!isComplete(download)) {
        qCWarning(lcFalen) << "incomplete contact download: nothing replaced";
        return;
    }
    QSet<qint64> candidates(m_contactCache.keyBegin(), m_contactCache.keyEnd());
    if (!download.pubAccounts->isEmpty()) {
        for (const auto& record : *download.pubAccounts)
            candidates.remove(record.pubAccountID);
        store().insertContactWithContactTeacherProtocolPubAccounts(*download.pubAccounts);
        store().insertPubInfosWithContactParentProtocolPubAccounts(*download.pubAccounts);
    }
    if (!download.teachers->isEmpty()) {
        for (const auto& record : *download.teachers)
            candidates.remove(record.teacherID);
        store().insertContactWithContactTeacherProtocolTeachers(*download.teachers, false);
        store().insertTeacherInfosWithContactTeacherProtocolTeachers(*download.teachers);
    }
    if (!download.parents->isEmpty()) {
        for (const auto& record : *download.parents)
            candidates.remove(record.parentID);
        store().insertContactWithContactTeacherProtocolParents(*download.parents, false);
        store().insertParentInfosWithContactTeacherProtocolParents(*download.parents);
    }
    for (const qint64 userId : std::as_const(candidates)) {
        if (m_contactCache.contains(userId))
            removeDroppedContact(userId);
    }
}

