#pragma once

#include "entity/QEVContactGroup.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVContactPublic.h"
#include "entity/QEVContactSchool.h"
#include "entity/QEVContactUser.h"
#include "model/models/QEVContactSections.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class QEVContactParentProtocol;
class QEVSQLiteResult;
class QEVContactTeacherProtocol;
class QEVWorkerThread;
struct QEVContactBookRows;

//! The address book of the signed-in user in memory: friends, friend requests with their badge
//! count, public accounts and groups, with caches by user id, relation id and group id. It stores
//! the contact downloads and removes what the server no longer lists. One shared instance, used
//! on the main thread.
class QEVContactDataHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 applyContactsCount READ applyContactsCount WRITE setApplyContactsCount NOTIFY
                   applyContactsCountChanged)

public:
    static QEVContactDataHandler* handler();
    //! Test-only: drops the instance.
    static void resetForTesting();
    ~QEVContactDataHandler() override;

    // ---- Lists (shared entries)
    // Every reader rebuilds a stale address book first (see reloadContactLater()).
    QList<QEVContactGroupPtr> classes() const { return fresh().m_book.classes; }
    QList<QEVContactGroupCustomPtr> groups() const { return fresh().m_book.groups; }
    QList<QEVContactSchoolPtr> schools() const { return fresh().m_book.schools; }
    //! Friends: teachers and parents in neither the requested nor the added state.
    QList<QEVContactUserPtr> contacts() const { return fresh().m_book.contacts; }
    QList<QEVContactUserPtr> publicAccounts() const { return fresh().m_book.publicAccounts; }
    //! Friend requests: teachers and parents in the requested or the added state.
    QList<QEVContactUserPtr> applyContacts() const { return fresh().m_book.applyContacts; }
    //! While the first read is put off (loadContactOnFirstUse) the count read so far, without
    //! reading the address book: the read announces the new count.
    qint64 applyContactsCount() const {
        return m_readPutOff ? m_applyContactsCount : fresh().m_applyContactsCount;
    }
    void setApplyContactsCount(qint64 count);
    QEVContactBasePtr currentContact() const { return m_currentContact; }
    void setCurrentContact(const QEVContactBasePtr& contact) { m_currentContact = contact; }

    // ---- Loading
    //! Loads from the store unless friends are loaded already.
    void loadContact();
    //! Puts the first read off until a reader needs the address book or loadPutOffContact
    //! runs: start-up shows the shell before it reads the whole address book. Nothing when it
    //! is read.
    void loadContactOnFirstUse();
    //! Reads and announces the address book that loadContactOnFirstUse put off (only
    //! announces it when a reader needed it meanwhile); nothing otherwise. The rows are read
    //! and the book is built on a thread of its own with its own connection to the store; the
    //! main thread only takes the finished book over. Until then single lookups go on as while
    //! put off, and a reader that needs a whole list reads the book at once.
    void loadPutOffContact();
    //! The first read is put off and nobody has needed the address book yet.
    bool isReadPutOff() const { return m_readPutOff && m_stale; }
    bool isAvailable() const { return !fresh().m_book.contacts.isEmpty(); }
    //! Rebuilds every list and cache from the store and posts QEVNotifyContactUpdate.
    void reloadContact();
    //! After a pushed change is stored: marks the address book stale, posts
    //! QEVNotifyContactUpdate and rebuilds once on the next event-loop turn, however many
    //! changes came before it. A reader before then rebuilds at once.
    void reloadContactLater();
    //! How many times the address book was rebuilt from the store (for tests and benchmarks).
    quint64 rebuildCount() const { return m_rebuildCount; }

    // ---- Storing downloads
    //! Applies a download as changes; returns the ids to acknowledge (none for an incomplete
    //! download).
    QList<qint64> saveContactToDBTeacher(const QEVContactTeacherProtocol& download, bool isPush);
    QList<qint64> saveContactToDBParent(const QEVContactParentProtocol& download, bool isPush);
    //! Replaces the address book by a full download; an incomplete one removes nothing.
    void saveContactToDBTeacherWithServerContactData(const QEVContactTeacherProtocol& download);
    void saveContactToDBParentWithServerContactData(const QEVContactParentProtocol& download);

    // ---- Lookups (memory only)
    QEVContactUserPtr getContact(qint64 userId) const;
    QEVContactUserPtr getContactByRelaID(qint64 relationId) const;
    QEVContactGroupCustomPtr getGroup(qint64 groupId) const;
    QEVContactGroupPtr getClass(qint64 classId) const;
    //! The custom group (type 1) or class group (type 0); nothing for other types.
    QEVContactGroupPtr getGroup(qint64 groupId, qint16 type) const;
    //! How many members that group has; counted in the store while the address book's read is
    //! put off and the group was not read yet.
    qsizetype memberCount(qint64 groupId, qint16 type) const;
    bool isExistedContact(qint64 userId) const { return getContact(userId) != nullptr; }
    //! The relation ids of the users, 0 for a user the address book does not hold.
    QList<qint64> getRelaIdsWithContactIds(const QList<qint64>& userIds) const;

    // ---- Editing
    void addGroupWithGroupId(qint64 groupId, const QString& groupName,
                             const QList<qint64>& contactIds);
    void deleteGroup(const QEVContactGroupCustomPtr& group);
    void modifyContactWithRelaId(qint64 relationId, const QString& alias);
    void removeContact(const QEVContactUserPtr& contact);
    void removeContactWithContactId(qint64 userId);
    void removeContactWithRelaId(qint64 relationId);
    //! Clears the selection marks of every contact, class group and custom group.
    void clearCheckedAll();
    //! Deletes the pending requests from the store and empties the request list.
    void clearFriendApply();

    //! The entries in display order: "#", then "*" (no letter), then "A" to "Z" by the first
    //! letter of the pinyin name, each section by pinyin name. Empty input gives nothing.
    template <typename Ptr> static QList<Ptr> GetSortedContacts(const QList<Ptr>& entries);
    //! The entry of one contact_table row (teacher, parent or public account, without their
    //! extra information); none for any other kind of row.
    static QEVContactUserPtr contactFromRow(const QEVSQLiteResult& rows, int row);
    //! The section key of a pinyin name: "#", "A"-"Z", or "*" for anything else.
    static QChar sectionKey(const QString& pinyinName);

    //! Drops every list, cache and count of the signed-out account.
    void logout();

Q_SIGNALS:
    void applyContactsCountChanged(qint64 count);

private:
    //! Every list and cache of a whole address book, built from the store's rows.
    struct Book {
        QList<QEVContactGroupPtr> classes;
        QList<QEVContactGroupCustomPtr> groups;
        QList<QEVContactSchoolPtr> schools;
        QList<QEVContactUserPtr> contacts;
        QList<QEVContactUserPtr> publicAccounts;
        QList<QEVContactUserPtr> applyContacts;
        QHash<qint64, QEVContactUserPtr> contactCache;
        QHash<qint64, QEVContactUserPtr> contactCacheWithRelayId;
        QHash<qint64, QEVContactGroupCustomPtr> groupCache;
        QHash<qint64, QEVContactGroupPtr> classCache;
        QHash<qint64, QEVContactSchoolPtr> schoolCache;
        //! Newly accepted friends of the last rebuild, greeted outside the readers.
        QList<QEVContactUserPtr> toGreet;
    };

    QEVContactDataHandler();
    //! The address book of the rows; touches nothing of the handler (any thread).
    static Book buildBook(const QEVContactBookRows& rows);
    void installBook(Book&& book);
    //! Reads and builds the book on the reading thread from the user database at `path`.
    void readBookInBackground(const QString& path);
    //! Takes over the book the reading thread built from the store as it was at `generation`,
    //! unless something changed since; reads it here when the thread could not (`read` false).
    void takeBookReadInBackground(Book&& book, quint64 generation, bool read);
    //! The put-off read is done: greets and announces.
    void announcePutOffRead();
    //! This handler with the lists and caches rebuilt if a stored change made them stale. The
    //! caches are derived from the store, so rebuilding them does not change what the handler
    //! holds; hence callable from const readers.
    const QEVContactDataHandler& fresh() const;
    void rebuildIfStale();
    //! Rebuilds every list and cache from the store; the newly accepted friends found are
    //! left in m_book.toGreet.
    void rebuildFromStore();
    //! While the whole read is put off: one contact, or one group not in the cache yet with its
    //! members (`contacts`: their rows of the contact and info tables), read alone and kept
    //! until the whole read.
    QEVContactUserPtr readOneContact(qint64 userId);
    template <typename Entry, typename Cache, typename MemberContacts>
    typename Cache::mapped_type readOneGroup(const QEVSQLiteResult& rows,
                                             const QEVSQLiteResult& members, const QString& table,
                                             Cache& cache, const MemberContacts& contacts);
    void performScheduledReload();
    void greetPending();
    void storeApplyContactsCount(qint64 count);
    void removeHeldContact(const QEVContactUserPtr& contact);
    //! Whether the store holds the user as a friend, as the next rebuild will.
    static bool isStoredAsFriend(qint64 userId);
    void installFriendLookup();
    //! Stores the public accounts, teachers and parents of a download; collects the ids to
    //! acknowledge and the user ids listed.
    template <typename Download>
    void storePeople(const Download& download, bool isPush, bool withPubInfo,
                     QList<qint64>& acknowledged, QSet<qint64>& listed);
    template <typename Download>
    QList<qint64> saveChanges(const Download& download, bool isPush, bool withPubInfo);
    template <typename Download> void replaceWith(const Download& download, bool withPubInfo);
    void greetNewlyAcceptedFriend(const QEVContactUserPtr& contact);
    void removeDroppedContact(qint64 userId);
    //! The entries of a group table with their members out of `contacts`, added to `cache`.
    template <typename Entry, typename Cache, typename Fill>
    static QList<std::shared_ptr<Entry>>
    loadMemberLists(const QEVSQLiteResult& rows, const QEVSQLiteResult& memberRows,
                    const QString& table, Cache& cache,
                    const QHash<qint64, QEVContactUserPtr>& contacts, Fill fill);

    Book m_book;
    qint64 m_applyContactsCount = 0;
    QEVContactBasePtr m_currentContact;
    //! The store changed since the last rebuild.
    bool m_stale = false;
    //! loadContactOnFirstUse put the first read off, and loadPutOffContact has not run yet.
    bool m_readPutOff = false;
    //! A rebuild (or the greeting after one) waits for the next event-loop turn.
    bool m_reloadScheduled = false;
    quint64 m_rebuildCount = 0;
    //! Counts the changes of the store's address book and of the book in memory: a book read
    //! in the background is taken over only when nothing changed since the read began.
    quint64 m_generation = 0;
    //! The background read runs (its result is not taken yet).
    bool m_readingInBackground = false;
    std::unique_ptr<QEVWorkerThread> m_reader;
};

template <typename Ptr>
QList<Ptr> QEVContactDataHandler::GetSortedContacts(const QList<Ptr>& entries) {
    // Keys sort by character code: '#' (0x23) < '*' (0x2A) < 'A'..'Z'; within a key the pinyin
    // names compare by code unit.
    return QEVContactSections::sorted(entries, QLatin1Char('*'));
}
