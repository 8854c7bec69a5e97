/*
 * Writes contact downloads to the store and removes contacts the server has dropped. A change
 * download goes through saveChanges, which stores the people, removes the relations listed for
 * deletion and returns the ids to acknowledge. A full download goes through replaceWith, which
 * stores the people and then drops the held contacts it does not list. Both rely on storePeople
 * and work inside a store transaction. Removals are worked out from m_book, so a stale book is
 * rebuilt before anything is written when contacts may have to go.
 */
#include "model/handler/QEVContactDataHandler.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVLog.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "protocol/contacts/QEVContactTeacherProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QSet>

using Record = QEVSQLiteHandler::ContactRecord;

namespace {

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

// The template parameter Record is a download type here and hides the alias above. An absent list
// makes a download incomplete, while a list that is present but empty does not.
template <typename Record> bool isComplete(const Record& download);

template <> bool isComplete(const QEVContactParentProtocol& download) {
    return download.teachers && download.parents && download.pubAccounts && download.delContactIds;
}

template <> bool isComplete(const QEVContactTeacherProtocol& download) {
    return download.classes && download.groups && download.schools && download.teachers &&
           download.parents && download.pubAccounts && download.delContactIds;
}

template <typename Record> bool removesContacts(const Record& download) {
    return download.delContactIds && !download.delContactIds->isEmpty();
}

} // namespace

// ---- Storing downloads

void QEVContactDataHandler::installFriendLookup() {
    // A pushed friendship of someone the last load did not hold as a friend is newly accepted.
    // While the book waits for its rebuild the store holds what the rebuild will: asking it
    // spares a rebuild per change of a burst.
    store().setFriendLookup([this](qint64 userId) {
        // m_stale is tested at each call, not when the lookup is installed, so one lookup serves
        // both states of the book.
        if (m_stale)
            return isStoredAsFriend(userId);
        const QEVContactUserPtr held = getContact(userId);
        return held && held->isLogicDelete == 0 && held->contactFriendState == FriendState::Friend;
    });
}

bool QEVContactDataHandler::isStoredAsFriend(qint64 userId) {
    const QEVSQLiteResult rows = store().queryContactRecord(Record::Contact, userId);
    if (rows.isEmpty())
        return false;
    // A rebuild keeps the last row of a user, and only the three kinds of contact.
    const int row = rows.size() - 1;
    const qint8 type = rows.int8(row, QStringLiteral("contact_type"));
    const bool kept = type == ContactType::Teacher || type == ContactType::Parent ||
                      type == ContactType::PublicAccount;
    return kept &&
           rows.int32(row, QStringLiteral("contact_friend_state")) == FriendState::Friend;
}

// The two id collections differ: acknowledged takes relation ids, listed takes the user ids that
// replaceWith compares with contactCache. A teacher with teacherContactID 900 and teacherID 17
// adds 900 to the first and 17 to the second; a public account adds its single id to both. Absent
// or empty lists are skipped.
template <typename Download>
void QEVContactDataHandler::storePeople(const Download& download, bool isPush, bool withPubInfo,
                                        QList<qint64>& acknowledged, QSet<qint64>& listed) {
    if (download.pubAccounts && !download.pubAccounts->isEmpty()) {
        for (const auto& record : *download.pubAccounts) {
            acknowledged.append(record.pubAccountID);
            listed.insert(record.pubAccountID);
        }
        store().insertContactWithContactTeacherProtocolPubAccounts(*download.pubAccounts);
        // Only a parent account's download carries the accounts' visibility.
        if (withPubInfo)
            store().insertPubInfosWithContactParentProtocolPubAccounts(*download.pubAccounts);
    }
    if (download.teachers && !download.teachers->isEmpty()) {
        for (const auto& record : *download.teachers) {
            acknowledged.append(record.teacherContactID);
            listed.insert(record.teacherID);
        }
        store().insertContactWithContactTeacherProtocolTeachers(*download.teachers, isPush);
        store().insertTeacherInfosWithContactTeacherProtocolTeachers(*download.teachers);
    }
    if (download.parents && !download.parents->isEmpty()) {
        for (const auto& record : *download.parents) {
            acknowledged.append(record.parentContactID);
            listed.insert(record.parentID);
        }
        store().insertContactWithContactTeacherProtocolParents(*download.parents, isPush);
        store().insertParentInfosWithContactTeacherProtocolParents(*download.parents);
    }
}

// What arrived is stored even when the download is incomplete: commit() runs before isComplete()
// is tested, and only the ids are held back. The friend lookup is installed first so that it is in
// place during the inserts.
template <typename Download>
QList<qint64> QEVContactDataHandler::saveChanges(const Download& download, bool isPush,
                                                 bool withPubInfo) {
    QList<qint64> acknowledged;
    QSet<qint64> listed;
    installFriendLookup();
    QEVSQLiteHandler::Transaction transaction(store());
    storePeople(download, isPush, withPubInfo, acknowledged, listed);
    if (download.delContactIds) {
        for (const qint64 relationId : *download.delContactIds) {
            // The id is acknowledged even when no held contact has that relation. Otherwise the
            // lookup turns the relation id into the user id that removeDroppedContact takes.
            acknowledged.append(relationId);
            if (const QEVContactUserPtr contact = getContactByRelaID(relationId))
                removeDroppedContact(contact->contactID);
        }
    }
    // Only what is stored is acknowledged; an incomplete download is asked for again.
    if (!transaction.commit() || !isComplete(download))
        return {};
    return acknowledged;
}

// Reads m_book.contactCache directly, which does not refresh a stale book, so callers run
// rebuildIfStale() first and pass only complete downloads. With users 5, 7 and 9 held and 5, 9 and
// 12 listed, 12 is stored and 7 is dropped.
template <typename Download>
void QEVContactDataHandler::replaceWith(const Download& download, bool withPubInfo) {
    QList<qint64> acknowledged;
    QSet<qint64> listed;
    QEVSQLiteHandler::Transaction transaction(store());
    storePeople(download, false, withPubInfo, acknowledged, listed);
    // Whoever the last load held and the server no longer lists goes, with the conversations.
    QList<qint64> dropped;
    for (auto it = m_book.contactCache.keyBegin(); it != m_book.contactCache.keyEnd(); ++it) {
        if (!listed.contains(*it))
            dropped.append(*it);
    }
    // Removal works from a separate list because changing the hash while iterating over it would
    // invalidate the iterators. An id that has left the cache meanwhile is skipped.
    for (const qint64 userId : std::as_const(dropped)) {
        if (m_book.contactCache.contains(userId))
            removeDroppedContact(userId);
    }
    if (!transaction.commit())
        qCWarning(lcFalen) << "contact download not stored";
}

QList<qint64>
QEVContactDataHandler::saveContactToDBTeacher(const QEVContactTeacherProtocol& download,
                                              bool isPush) {
    // A background read begun at generation 4 is no longer taken over once this makes it 5.
    ++m_generation;
    // Removals work on the held entries: a stale book is rebuilt before anything is written.
    if (removesContacts(download))
        rebuildIfStale();
    // saveChanges opens its own transaction inside this one, and the ids are returned only when
    // both commits report success.
    QEVSQLiteHandler::Transaction transaction(store());
    if (download.classes && !download.classes->isEmpty())
        store().insertClassWithContactTeacherProtocolClasses(*download.classes);
    if (download.groups && !download.groups->isEmpty())
        store().insertGroupWithContactTeacherProtocolGroups(*download.groups);
    if (download.schools && !download.schools->isEmpty())
        store().insertClassWithContactTeacherProtocolSchools(*download.schools);
    QList<qint64> acknowledged = saveChanges(download, isPush, false);
    return transaction.commit() ? acknowledged : QList<qint64>();
}

QList<qint64> QEVContactDataHandler::saveContactToDBParent(const QEVContactParentProtocol& download,
                                                           bool isPush) {
    ++m_generation;
    if (removesContacts(download))
        rebuildIfStale();
    return saveChanges(download, isPush, true);
}

void QEVContactDataHandler::saveContactToDBTeacherWithServerContactData(
    const QEVContactTeacherProtocol& download) {
    ++m_generation;
    if (!isComplete(download)) {
        // A cut or failed download would read as "the server dropped everyone".
        qCWarning(lcFalen) << "incomplete contact download: nothing replaced";
        return;
    }
    // Whoever the held book lists and the download does not is dropped: hold it up to date.
    rebuildIfStale();
    QEVSQLiteHandler::Transaction transaction(store());
    // Old rows go first, so that classes, groups and memberships the download leaves out do not
    // stay behind. The lists need no presence test after isComplete().
    store().deleteAllClasses();
    store().deleteAllClasseMembers();
    if (!download.classes->isEmpty())
        store().insertClassWithContactTeacherProtocolClasses(*download.classes);
    store().deleteAllGroups();
    store().deleteAllGroupMembers();
    if (!download.groups->isEmpty())
        store().insertGroupWithContactTeacherProtocolGroups(*download.groups);
    if (!download.schools->isEmpty())
        store().insertClassWithContactTeacherProtocolSchools(*download.schools);
    replaceWith(download, false);
    transaction.commit();
}

void QEVContactDataHandler::saveContactToDBParentWithServerContactData(
    const QEVContactParentProtocol& download) {
    ++m_generation;
    if (!isComplete(download)) {
        qCWarning(lcFalen) << "incomplete contact download: nothing replaced";
        return;
    }
    // Someone in the store but not yet in the held book would otherwise not be recognised as
    // dropped, and would stay.
    rebuildIfStale();
    replaceWith(download, true);
}
