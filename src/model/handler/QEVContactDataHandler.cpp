#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVSharedInstance.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroupClass.h"
#include "entity/QEVContactParent.h"
#include "entity/QEVContactTeacher.h"
#include "entity/QEVTopicGroup.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVWorkerThread.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QSet>

using Record = QEVSQLiteHandler::ContactRecord;

namespace {

const QString kGreeting =
    QStringLiteral("你好，我通过了你的好友验证请求，现在我们可以开始对话啦。");

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

//! The rows of an info table with the last row of each user id.
struct InfoRows {
    explicit InfoRows(QEVSQLiteResult result) : rows(std::move(result)) {
        byUser.reserve(rows.size());
        for (int row = 0; row < rows.size(); ++row)
            byUser.insert(rows.int64(row, QStringLiteral("contact_id")), row);
    }
    int rowOf(qint64 userId) const { return byUser.value(userId, -1); }
    QEVSQLiteResult rows;
    QHash<qint64, int> byUser;
};

//! Fills a contact with its row of the info table of its kind, if it has one.
void applyInfo(QEVContactUser& contact, const InfoRows& teacherInfo, const InfoRows& parentInfo,
               const InfoRows& publicInfo) {
    if (auto* teacher = dynamic_cast<QEVContactTeacher*>(&contact)) {
        if (const int row = teacherInfo.rowOf(contact.contactID); row >= 0) {
            const QEVSQLiteResult& info = teacherInfo.rows;
            teacher->honor = info.text(row, QStringLiteral("teacher_honor"));
            teacher->classInfo = QEVSQLiteHandler::splitClassInfos(
                info.text(row, QStringLiteral("teacher_class_info")));
            teacher->isVisiable = info.boolean(row, QStringLiteral("teacher_info_visible"));
        }
    } else if (auto* parent = dynamic_cast<QEVContactParent*>(&contact)) {
        if (const int row = parentInfo.rowOf(contact.contactID); row >= 0) {
            const QEVSQLiteResult& info = parentInfo.rows;
            parent->childClassInfo = QEVSQLiteHandler::splitClassInfos(
                info.text(row, QStringLiteral("child_class_info")));
            parent->childId = info.int64(row, QStringLiteral("child_id"));
            parent->childAvatarAdress = info.text(row, QStringLiteral("child_avatar"));
            parent->childName = info.text(row, QStringLiteral("child_name"));
            parent->childSex = info.int8(row, QStringLiteral("child_sex"));
            parent->childBirthday = info.text(row, QStringLiteral("child_birthday"));
            parent->isVisiable = info.boolean(row, QStringLiteral("child_info_visible"));
            parent->avatarAdress = parent->childAvatarAdress;
        }
    } else if (auto* account = dynamic_cast<QEVContactPublic*>(&contact)) {
        if (const int row = publicInfo.rowOf(contact.contactID); row >= 0)
            account->isVisiable =
                publicInfo.rows.boolean(row, QStringLiteral("pubaccount_info_visible"));
    }
}

//! Names a custom group or class read from its row.
template <typename Group>
void fillGroup(Group& group, qint64 id, const QString& name) {
    group.groupId = id;
    group.groupName = name;
}

} // namespace


QEVContactDataHandler::QEVContactDataHandler() {
    // Through the shared instance, so a group always asks the address book of the moment.
    QEVTopicGroup::setMemberLookup(
        [](qint64 groupId, qint16 groupType) {
            QList<qint64> ids;
            if (const QEVContactGroupPtr group = handler()->getGroup(groupId, groupType)) {
                for (const QEVContactUserPtr& member : std::as_const(group->users))
                    ids.append(member->contactID);
            }
            return ids;
        },
        [](qint64 groupId, qint16 groupType) { return handler()->memberCount(groupId, groupType); });
}

QEVContactDataHandler::~QEVContactDataHandler() {
    // After the thread has stopped nothing can post to this handler any more; a book already
    // posted is dropped with it.
    m_reader.reset();
}

QEVContactDataHandler* QEVContactDataHandler::handler() {
    return QEVSharedInstance<QEVContactDataHandler>::get(
        [] { return new QEVContactDataHandler(); });
}

void QEVContactDataHandler::resetForTesting() {
    QEVSharedInstance<QEVContactDataHandler>::reset();
}

void QEVContactDataHandler::setApplyContactsCount(qint64 count) {
    // A stale book first: its rebuild would otherwise overwrite the count set here.
    rebuildIfStale();
    storeApplyContactsCount(count);
}

void QEVContactDataHandler::storeApplyContactsCount(qint64 count) {
    if (count == m_applyContactsCount)
        return;
    m_applyContactsCount = count;
    Q_EMIT applyContactsCountChanged(count);
}

// ---- Loading

void QEVContactDataHandler::loadContact() {
    if (!isAvailable())
        reloadContact();
}

void QEVContactDataHandler::loadContactOnFirstUse() {
    if (m_stale || !m_book.contacts.isEmpty())
        return;
    m_readPutOff = true;
    m_stale = true;
}

void QEVContactDataHandler::loadPutOffContact() {
    if (!m_readPutOff || m_readingInBackground)
        return;
    if (!m_stale) {
        // A reader needed the whole book meanwhile: it is up to date. Read again, it would
        // also set the request count back that a screen may have cleared since.
        announcePutOffRead();
        return;
    }
    if (const QEVSQLiteDatabase* db = store().db())
        readBookInBackground(db->path());
    else
        reloadContact();
}

void QEVContactDataHandler::readBookInBackground(const QString& path) {
    if (!m_reader)
        m_reader = std::make_unique<QEVWorkerThread>(QStringLiteral("contact.book.read"));
    m_readingInBackground = true;
    const quint64 generation = m_generation;
    m_reader->post([this, path, generation] {
        auto book = std::make_shared<Book>();
        bool read = false;
        if (const auto db = QEVSQLiteDatabase::openExisting(path)) {
            *book = buildBook(QEVSQLiteHandler::queryContactBook(db.get()));
            read = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, book, generation, read] {
                takeBookReadInBackground(std::move(*book), generation, read);
            },
            Qt::QueuedConnection);
    });
}

void QEVContactDataHandler::takeBookReadInBackground(Book&& book, quint64 generation, bool read) {
    m_readingInBackground = false;
    if (!m_readPutOff)
        return; // signed out, or read in full and announced meanwhile
    if (!read) {
        reloadContact();
        return;
    }
    if (generation != m_generation && m_stale) {
        // The store changed while the rows were read: they are read again.
        if (const QEVSQLiteDatabase* db = store().db())
            readBookInBackground(db->path());
        else
            reloadContact();
        return;
    }
    // Otherwise a book rebuilt meanwhile is up to date and only announced.
    if (generation == m_generation) {
        m_stale = false;
        ++m_rebuildCount;
        ++m_generation;
        installBook(std::move(book));
    }
    announcePutOffRead();
}

void QEVContactDataHandler::announcePutOffRead() {
    m_readPutOff = false;
    // Everything a pending deferred reload would do is done now.
    m_reloadScheduled = false;
    greetPending();
    QEVNotificationCenter::defaultCenter()->post(QEVNotifyContactUpdate);
}

void QEVContactDataHandler::reloadContact() {
    m_readPutOff = false;
    rebuildFromStore();
    // Everything a pending deferred reload would do is done now.
    m_reloadScheduled = false;
    greetPending();
    QEVNotificationCenter::defaultCenter()->post(QEVNotifyContactUpdate);
}

void QEVContactDataHandler::reloadContactLater() {
    // A burst of pushed changes (several frames of one socket read, or pushes in quick
    // succession) costs one rebuild instead of one per change.
    m_stale = true;
    ++m_generation;
    if (!m_reloadScheduled) {
        m_reloadScheduled = true;
        QMetaObject::invokeMethod(this, &QEVContactDataHandler::performScheduledReload,
                                  Qt::QueuedConnection);
    }
    QEVNotificationCenter::defaultCenter()->post(QEVNotifyContactUpdate);
}

void QEVContactDataHandler::performScheduledReload() {
    if (!std::exchange(m_reloadScheduled, false))
        return; // signed out or reloaded in full meanwhile
    rebuildIfStale();
    greetPending();
}

const QEVContactDataHandler& QEVContactDataHandler::fresh() const {
    if (m_stale) {
        // The one instance is never a const object; only the derived caches change.
        const_cast<QEVContactDataHandler*>(this)->rebuildIfStale();
    }
    return *this;
}

void QEVContactDataHandler::rebuildIfStale() {
    if (m_stale)
        rebuildFromStore();
}

void QEVContactDataHandler::greetPending() {
    // Greeting writes conversations and posts message updates, so it never runs inside a
    // reader's rebuild; it waits for the deferred turn or the full reload.
    const QList<QEVContactUserPtr> toGreet = std::exchange(m_book.toGreet, {});
    for (const QEVContactUserPtr& contact : toGreet)
        greetNewlyAcceptedFriend(contact);
}

QEVContactUserPtr QEVContactDataHandler::readOneContact(qint64 userId) {
    if (const QEVContactUserPtr read = m_book.contactCache.value(userId))
        return read;
    const QEVSQLiteResult rows = store().queryContactRecord(Record::Contact, userId);
    if (rows.isEmpty())
        return nullptr;
    // As the whole read has it: the last row of a user wins.
    const QEVContactUserPtr contact = contactFromRow(rows, rows.size() - 1);
    if (!contact)
        return nullptr;
    applyInfo(*contact, InfoRows(store().queryContactRecord(Record::TeacherInfo, userId)),
              InfoRows(store().queryContactRecord(Record::ParentInfo, userId)),
              InfoRows(store().queryContactRecord(Record::PublicAccountInfo, userId)));
    m_book.contactCache.insert(userId, contact);
    return contact;
}

template <typename Entry, typename Cache, typename MemberContacts>
typename Cache::mapped_type QEVContactDataHandler::readOneGroup(const QEVSQLiteResult& rows,
                                                                const QEVSQLiteResult& members,
                                                                const QString& table, Cache& cache,
                                                                const MemberContacts& contacts) {
    // As readOneContact has it for each member, with the rows of all of them read at once.
    QHash<qint64, int> lastRow;
    for (int row = 0; row < contacts.contacts.size(); ++row)
        lastRow.insert(contacts.contacts.int64(row, QStringLiteral("contact_id")), row);
    const InfoRows teacherInfo(contacts.teacherInfo);
    const InfoRows parentInfo(contacts.parentInfo);
    const InfoRows publicInfo(contacts.publicInfo);
    const QString memberColumn = table + QStringLiteral("_member_id");
    for (int row = 0; row < members.size(); ++row) {
        const qint64 userId = members.int64(row, memberColumn);
        const int at = lastRow.value(userId, -1);
        if (at < 0 || m_book.contactCache.contains(userId))
            continue;
        if (const QEVContactUserPtr contact = contactFromRow(contacts.contacts, at)) {
            applyInfo(*contact, teacherInfo, parentInfo, publicInfo);
            m_book.contactCache.insert(userId, contact);
        }
    }
    return loadMemberLists<Entry>(rows, members, table, cache, m_book.contactCache, fillGroup<Entry>)
        .value(0);
}

void QEVContactDataHandler::rebuildFromStore() {
    m_stale = false;
    ++m_rebuildCount;
    ++m_generation;
    installBook(buildBook(store().queryContactBook()));
}

QEVContactDataHandler::Book QEVContactDataHandler::buildBook(const QEVContactBookRows& all) {
    Book book;
    const QEVSQLiteResult& rows = all.contacts;
    // The extra information of every contact, read whole (the last row of a user wins).
    const InfoRows teacherInfo(all.teacherInfo);
    const InfoRows parentInfo(all.parentInfo);
    const InfoRows publicInfo(all.publicInfo);
    book.contactCache.reserve(rows.size());
    book.contactCacheWithRelayId.reserve(rows.size());

    for (int row = 0; row < rows.size(); ++row) {
        const QEVContactUserPtr contact = contactFromRow(rows, row);
        if (!contact)
            continue;
        book.contactCache.insert(contact->contactID, contact);
        book.contactCacheWithRelayId.insert(contact->contactRelaID, contact);
        applyInfo(*contact, teacherInfo, parentInfo, publicInfo);
        const auto account = std::dynamic_pointer_cast<QEVContactPublic>(contact);

        if (account) {
            book.publicAccounts.append(contact);
        } else if (contact->contactFriendState != FriendState::Requested &&
                   contact->contactFriendState != FriendState::Added) {
            book.contacts.append(contact);
            if (contact->contactFriendState == FriendState::NewlyAccepted && !contact->isPreset)
                book.toGreet.append(contact);
        } else {
            book.applyContacts.append(contact);
        }
    }

    // Custom groups, class groups and schools are rebuilt from their tables with their members,
    // so the group conversations expand to the people of the group after every load and
    // restart.
    book.groups = loadMemberLists<QEVContactGroupCustom>(
        all.groups, all.groupMembers, QStringLiteral("group"), book.groupCache, book.contactCache,
        fillGroup<QEVContactGroupCustom>);
    const QList<std::shared_ptr<QEVContactGroupClass>> classes =
        loadMemberLists<QEVContactGroupClass>(all.classes, all.classMembers,
                                              QStringLiteral("class"), book.classCache,
                                              book.contactCache, fillGroup<QEVContactGroupClass>);
    book.classes = QList<QEVContactGroupPtr>(classes.cbegin(), classes.cend());
    book.schools = loadMemberLists<QEVContactSchool>(
        all.schools, all.schoolMembers, QStringLiteral("school"), book.schoolCache,
        book.contactCache, [](QEVContactSchool& school, qint64 id, const QString& name) {
            school.schoolId = id;
            school.schoolName = name;
        });
    return book;
}

void QEVContactDataHandler::installBook(Book&& book) {
    // The friends to greet come with the caches they need: the greeting's conversation is found
    // by the contact.
    m_book = std::move(book);
    storeApplyContactsCount(m_book.applyContacts.size());
}

QEVContactUserPtr QEVContactDataHandler::contactFromRow(const QEVSQLiteResult& rows, int row) {
    const qint8 type = rows.int8(row, QStringLiteral("contact_type"));
    QEVContactUserPtr contact;
    switch (type) {
    case ContactType::Teacher:
        contact = std::make_shared<QEVContactTeacher>();
        break;
    case ContactType::Parent:
        contact = std::make_shared<QEVContactParent>();
        break;
    case ContactType::PublicAccount:
        contact = std::make_shared<QEVContactPublic>();
        break;
    default:
        return nullptr;
    }
    contact->contactType = type;
    contact->contactID = rows.int64(row, QStringLiteral("contact_id"));
    contact->contactRelaID = rows.int64(row, QStringLiteral("contact_server_id"));
    contact->contactName = rows.text(row, QStringLiteral("contact_name"));
    contact->pinyinName = rows.text(row, QStringLiteral("contact_pinyin_name"));
    contact->sex = rows.int8(row, QStringLiteral("contact_sex"));
    contact->birthday = rows.text(row, QStringLiteral("contact_student_birthday"));
    contact->level = rows.int32(row, QStringLiteral("contact_level"));
    contact->signature = rows.text(row, QStringLiteral("contact_signature"));
    contact->alias = rows.text(row, QStringLiteral("contact_aliass"));
    contact->phonenumber = rows.text(row, QStringLiteral("contact_phone_number"));
    contact->avatarAdress = rows.text(row, QStringLiteral("contact_avatar"));
    contact->contactFriendState = rows.int32(row, QStringLiteral("contact_friend_state"));
    contact->verifyText = rows.text(row, QStringLiteral("contact_verify"));
    contact->isPreset = rows.boolean(row, QStringLiteral("contact_preset"));
    contact->vnet = rows.boolean(row, QStringLiteral("contact_vnet"));
    return contact;
}

template <typename Entry, typename Cache, typename Fill>
QList<std::shared_ptr<Entry>> QEVContactDataHandler::loadMemberLists(
    const QEVSQLiteResult& rows, const QEVSQLiteResult& memberRows, const QString& table,
    Cache& cache, const QHash<qint64, QEVContactUserPtr>& contacts, Fill fill) {
    const QString idColumn = table + QStringLiteral("_id");
    const QString nameColumn = table + QStringLiteral("_name");
    const QString memberColumn = table + QStringLiteral("_member_id");
    QList<std::shared_ptr<Entry>> entries;
    QHash<qint64, std::shared_ptr<Entry>> byId;
    for (int row = 0; row < rows.size(); ++row) {
        const qint64 id = rows.int64(row, idColumn);
        if (byId.contains(id))
            continue;
        auto entry = std::make_shared<Entry>();
        fill(*entry, id, rows.text(row, nameColumn));
        entries.append(entry);
        byId.insert(id, entry);
        cache.insert(id, entry);
    }
    for (int row = 0; row < memberRows.size(); ++row) {
        const auto entry = byId.value(memberRows.int64(row, idColumn));
        const auto member = contacts.value(memberRows.int64(row, memberColumn));
        if (entry && member && !entry->users.contains(member))
            entry->users.append(member);
    }
    return entries;
}

void QEVContactDataHandler::greetNewlyAcceptedFriend(const QEVContactUserPtr& contact) {
    auto* chats = QEVMessageDataHandler::handler();
    QEVTopicPtr topic =
        chats->getTopicWithContactId(contact->contactID, TopicReceiverType::Contact);
    if (!topic) {
        topic = std::make_shared<QEVTopic>(contact->contactID, TopicReceiverType::Contact);
        topic->mTopicTilte = QEVMessageDataHandler::titleForContact(*contact);
        topic->mLatestRecTime = QEVClock::now();
        if (chats->saveTopic(topic) == -1)
            return; // greeted on the next load
    }
    auto message = std::make_shared<QEVMessage>();
    message->mType = MessageContentType::Text;
    message->mSenderId = contact->contactID;
    message->mTopicId = topic->mTopicId;
    message->mRecvTime = QEVClock::now();
    message->mContent = kGreeting;
    chats->addMessage(message, topic, true);
    if (message->msgId == 0)
        return;
    contact->contactFriendState = FriendState::Friend;
    ++m_generation;
    store().updateContactWithFriendState(FriendState::Friend, contact->contactID);
}

void QEVContactDataHandler::removeDroppedContact(qint64 userId) {
    auto* chats = QEVMessageDataHandler::handler();
    if (const QEVTopicPtr topic = chats->getTopicWithContactId(userId, TopicReceiverType::Contact))
        chats->deleteTopic(topic);
    chats->updateMutiTopicWithDeleteContactId(userId);
    removeContactWithContactId(userId);
}

// ---- Lookups

QEVContactUserPtr QEVContactDataHandler::getContact(qint64 userId) const {
    // While the whole read is put off, one contact is read alone (the conversation list's first
    // rows); the handler is never a const object.
    if (isReadPutOff())
        return const_cast<QEVContactDataHandler*>(this)->readOneContact(userId);
    return fresh().m_book.contactCache.value(userId);
}

QEVContactUserPtr QEVContactDataHandler::getContactByRelaID(qint64 relationId) const {
    return fresh().m_book.contactCacheWithRelayId.value(relationId);
}

QEVContactGroupCustomPtr QEVContactDataHandler::getGroup(qint64 groupId) const {
    if (isReadPutOff()) {
        // Read once: a list row asks for its members each time it is drawn.
        if (const auto read = m_book.groupCache.value(groupId))
            return read;
        auto* self = const_cast<QEVContactDataHandler*>(this);
        return self->readOneGroup<QEVContactGroupCustom>(
            store().queryGroupWithGroupId(groupId),
            store().queryGroupMembersWithGroupId(groupId), QStringLiteral("group"),
            self->m_book.groupCache, store().queryMemberContactsWithGroupId(groupId));
    }
    return fresh().m_book.groupCache.value(groupId);
}

QEVContactGroupPtr QEVContactDataHandler::getClass(qint64 classId) const {
    if (isReadPutOff()) {
        // Read once: a list row asks for its members each time it is drawn.
        if (const auto read = m_book.classCache.value(classId))
            return read;
        auto* self = const_cast<QEVContactDataHandler*>(this);
        return self->readOneGroup<QEVContactGroupClass>(
            store().queryClassWithClassId(classId),
            store().queryClassMembersWithClassId(classId), QStringLiteral("class"),
            self->m_book.classCache, store().queryMemberContactsWithClassId(classId));
    }
    return fresh().m_book.classCache.value(classId);
}

QEVContactGroupPtr QEVContactDataHandler::getGroup(qint64 groupId, qint16 type) const {
    if (type == TopicReceiverType::CustomGroup)
        return getGroup(groupId);
    if (type == TopicReceiverType::ClassGroup)
        return getClass(groupId);
    return nullptr;
}

qsizetype QEVContactDataHandler::memberCount(qint64 groupId, qint16 type) const {
    if (isReadPutOff()) {
        // A list row shows the count only: the members are read when the group is opened.
        if (type == TopicReceiverType::CustomGroup && !m_book.groupCache.contains(groupId))
            return store().countMembersWithGroupId(groupId);
        if (type == TopicReceiverType::ClassGroup && !m_book.classCache.contains(groupId))
            return store().countMembersWithClassId(groupId);
    }
    const QEVContactGroupPtr group = getGroup(groupId, type);
    return group ? group->users.size() : 0;
}

QList<qint64> QEVContactDataHandler::getRelaIdsWithContactIds(const QList<qint64>& userIds) const {
    QList<qint64> relationIds;
    relationIds.reserve(userIds.size());
    for (const qint64 userId : userIds) {
        const QEVContactUserPtr contact = getContact(userId);
        relationIds.append(contact ? contact->contactRelaID : 0);
    }
    return relationIds;
}

// ---- Editing

void QEVContactDataHandler::addGroupWithGroupId(qint64 groupId, const QString& groupName,
                                                const QList<qint64>& contactIds) {
    rebuildIfStale();
    ++m_generation;
    if (m_book.groupCache.contains(groupId))
        return;
    auto group = std::make_shared<QEVContactGroupCustom>();
    group->groupId = groupId;
    group->groupName = groupName;
    m_book.groupCache.insert(groupId, group);
    m_book.groups.append(group);
    store().insertGroupWithGroupId(groupId, groupName);
    for (const qint64 userId : contactIds) {
        if (const QEVContactUserPtr contact = getContact(userId))
            group->users.append(contact);
    }
    store().insertGroupMemberWithGroupId(groupId, contactIds);
}

void QEVContactDataHandler::deleteGroup(const QEVContactGroupCustomPtr& group) {
    if (!group)
        return;
    // The entry may come from before a rebuild: the one held now is dropped by its id.
    const QEVContactGroupCustomPtr held = getGroup(group->groupId);
    ++m_generation;
    m_book.groups.removeAll(held ? held : group);
    m_book.groupCache.remove(group->groupId);
    store().deleteGroupWithGroupId(group->groupId);
    store().deleteGroupMemberwithGroupId(group->groupId);
}

void QEVContactDataHandler::modifyContactWithRelaId(qint64 relationId, const QString& alias) {
    const QEVContactUserPtr contact = getContactByRelaID(relationId);
    if (!contact)
        return;
    contact->alias = alias;
    ++m_generation;
    store().updateContactWithAlias(alias, contact->contactID);
}

void QEVContactDataHandler::removeContact(const QEVContactUserPtr& contact) {
    if (!contact)
        return;
    // The entry may come from before a rebuild: the one held now is removed.
    const QEVContactUserPtr held = getContact(contact->contactID);
    removeHeldContact(held ? held : contact);
}

void QEVContactDataHandler::removeHeldContact(const QEVContactUserPtr& contact) {
    ++m_generation;
    m_book.contacts.removeAll(contact);
    m_book.contactCache.remove(contact->contactID);
    m_book.contactCacheWithRelayId.remove(contact->contactRelaID);
    const QEVSQLiteResult memberships =
        store().queryContactRecord(Record::GroupMember, contact->contactID);
    for (int row = 0; row < memberships.size(); ++row) {
        if (const auto group = getGroup(memberships.int64(row, QStringLiteral("group_id"))))
            group->users.removeAll(contact);
    }
    store().deleteContactWithContactId(contact->contactID);
    store().deleteGroupMemberwithContactId(contact->contactID);
}

void QEVContactDataHandler::removeContactWithContactId(qint64 userId) {
    removeContact(getContact(userId));
}

void QEVContactDataHandler::removeContactWithRelaId(qint64 relationId) {
    removeContact(getContactByRelaID(relationId));
}

void QEVContactDataHandler::clearCheckedAll() {
    rebuildIfStale();
    for (const QEVContactUserPtr& contact : std::as_const(m_book.contacts))
        contact->checked = false;
    for (const QEVContactGroupPtr& group : std::as_const(m_book.classes))
        group->checked = false;
    for (const QEVContactGroupCustomPtr& group : std::as_const(m_book.groups))
        group->checked = false;
}

void QEVContactDataHandler::clearFriendApply() {
    rebuildIfStale();
    ++m_generation;
    for (const QEVContactUserPtr& contact : std::as_const(m_book.applyContacts)) {
        if (contact->contactFriendState == FriendState::Requested)
            store().deleteContactWithContactId(contact->contactID);
    }
    m_book.applyContacts.clear();
    setApplyContactsCount(0);
    QEVNotificationCenter::defaultCenter()->post(QEVNotifyClearApplyFriends);
}

QChar QEVContactDataHandler::sectionKey(const QString& pinyinName) {
    if (pinyinName.isEmpty())
        return QLatin1Char('*');
    const QChar key = pinyinName.at(0).toUpper();
    if (key == QLatin1Char('#') || (key >= QLatin1Char('A') && key <= QLatin1Char('Z')))
        return key;
    return QLatin1Char('*');
}

void QEVContactDataHandler::logout() {
    // A rebuild still pending belongs to the signed-out account.
    m_stale = false;
    m_readPutOff = false;
    m_reloadScheduled = false;
    ++m_generation;
    m_book = Book();
    m_currentContact.reset();
    storeApplyContactsCount(0);
}
