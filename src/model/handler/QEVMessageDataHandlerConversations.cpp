/*
 * Manages the conversations held by the handler: storing, pinning, clearing and deleting them,
 * choosing the one that fits a set of recipients, and bringing titles up to date after
 * address-book changes. One conversation object is shared by the list m_topics, the pinned list
 * m_topTopics, the id map m_topicCache and the receiver index, so adding, swapping or removing one
 * has to reach them together. Saving, clearing and deleting go to the store first and touch these
 * containers once the store has agreed. Work that depends on the whole list calls completeTopics()
 * beforehand. Address-book changes are gathered into one queued reload, and logout() empties
 * everything for the next account.
 */
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"

#include <QSet>

using Record = QEVSQLiteHandler::ContactRecord;

using namespace messagedata;

namespace {

// A positive indent is the position to cut at; zero or less means the title is returned whole.
QString fittedWithoutSuffix(const QString& title, qreal width) {
    const int indent = titleIndent(title, width);
    return indent > 0 ? cutTitle(title, indent) : title;
}

//! The relation id and new remark name of a remark-name reply, when the object is one.
std::optional<std::pair<qint64, QString>> aliasChangeOf(const QVariant& object) {
    // The reply may sit in the variant as a shared pointer or as a plain value. The pointer form
    // is tried first, and a null pointer falls through to the value check instead of being
    // dereferenced.
    if (const auto reply = object.value<std::shared_ptr<QEVContactAliasModifyProtocol>>())
        return std::pair{reply->contactId, reply->alias};
    if (object.canConvert<QEVContactAliasModifyProtocol>()) {
        const auto reply = object.value<QEVContactAliasModifyProtocol>();
        return std::pair{reply.contactId, reply.alias};
    }
    // An empty result is not an error: the caller then treats the notification as a plain reason
    // to reload.
    return std::nullopt;
}

} // namespace

// ---- Conversation management

qint64 QEVMessageDataHandler::saveTopic(const QEVTopicPtr& topic) {
    // Returns the stored id, or -1 for a null conversation or when the store refuses it. After a
    // refusal the object keeps the id it came with and is not added to the lists, so the same
    // object can be saved again.
    if (!topic)
        return -1;
    // Set on the object itself, so the row and memory carry the same time, and a second try after
    // a refused save keeps the first one.
    if (!topic->mCreateTime.isValid())
        topic->mCreateTime = QEVClock::now();
    // The conversations left out are read before this one is stored, or it would be read among
    // them as a second object of its own.
    completeTopics();
    // The conversation row and its receiver rows share one transaction, and nothing below the
    // commit runs unless it succeeded.
    QEVSQLiteHandler::Transaction transaction(store());
    const std::optional<qint64> id = store().insertTopicWithTopic(*topic);
    // receiverList() gives null for a conversation without a list of its own. Testing id first
    // also keeps *id from being read when the insert failed.
    if (const QList<qint64>* receivers = topic->receiverList(); id && receivers) {
        for (const qint64 receiver : *receivers)
            store().insertTopicReceiverInfoWithTopicId(*id, receiver);
    }
    if (!id || !transaction.commit()) {
        // Once while the store keeps refusing, not at every try.
        if (!QEVStoreWatch::instance()->isFailing())
            qCWarning(lcFalen) << "conversation not stored";
        return -1;
    }
    if (m_batchDepth > 0)
        m_batchChangedMemory = true;
    // The id has to be on the object before the next lines, which use it as the key in the cache
    // and among the paged conversations.
    topic->mTopicId = *id;
    m_topicCache.insert(topic->mTopicId, topic);
    // A new conversation's messages in memory are all it has in the store.
    m_pagedTopics.insert(topic->mTopicId);
    // The comparison is by pointer: saving an object that is already listed neither lists nor
    // indexes it twice.
    if (!m_topics.contains(topic)) {
        m_topics.append(topic);
        addTopicToIndex(topic);
    }
    return topic->mTopicId;
}

// Puts a new object in the place of the one known under the same id, keeping its position in the
// list and among the pinned ones. An unknown id changes nothing, and the store is not written.
void QEVMessageDataHandler::replaceTopicWithTopic(const QEVTopicPtr& topic) {
    if (!topic)
        return;
    completeTopics();
    const QEVTopicPtr old = m_topicCache.value(topic->mTopicId);
    if (!old)
        return;
    m_topicCache.insert(topic->mTopicId, topic);
    const qsizetype index = m_topics.indexOf(old);
    if (index >= 0)
        m_topics[index] = topic;
    const qsizetype pinned = m_topTopics.indexOf(old);
    if (pinned >= 0)
        m_topTopics[pinned] = topic;
    // The index may still lead to the old object, so it is built anew from the updated list.
    rebuildTopicIndex();
}

// Writes the stored name and announces it; the title on the conversation object in memory is not
// set here.
void QEVMessageDataHandler::renameTopicWithId(qint64 topicId, const QString& title) {
    store().updateTopicWithName(title, topicId);
    QEVNotificationCenter::defaultCenter()->post(QEVNotifyModifyTopicTitle);
    postMessageUpdate(nullptr);
}

// Pins a conversation behind those already pinned. False means there was none to pin or the limit
// is reached; as the limit is tested first, a full list also gives false for a conversation that
// is pinned already.
bool QEVMessageDataHandler::setTopicTop(const QEVTopicPtr& topic) {
    completeTopics();
    if (!topic || m_topTopics.size() >= kMaxPinned)
        return false;
    topic->isTop = true;
    store().updateTopicWithIsTop(true, topic->mTopicId);
    if (!m_topTopics.contains(topic))
        m_topTopics.append(topic);
    postMessageUpdate(nullptr);
    return true;
}

void QEVMessageDataHandler::removeTopTopic(const QEVTopicPtr& topic) {
    completeTopics();
    if (!topic || m_topTopics.isEmpty())
        return;
    topic->isTop = false;
    store().updateTopicWithIsTop(false, topic->mTopicId);
    m_topTopics.removeAll(topic);
    postMessageUpdate(nullptr);
}

// Empties a conversation but keeps it listed. The messages are read before their rows go, because
// forgetMessages still needs them afterwards; if the store refuses, memory stays as it was. Pass
// isUpdate as false to clear without an announcement.
void QEVMessageDataHandler::clearTopicMsg(const QEVTopicPtr& topic, bool isUpdate) {
    if (!topic || topic->mTopicId < 0)
        return;
    // Every stored message of the conversation goes, loaded or not, in one transaction.
    const QList<QEVMessagePtr> removed = store().queryMessageWithTopicId(topic->mTopicId);
    if (!store().deleteMessagesWithTopicId(topic->mTopicId)) {
        qCWarning(lcFalen) << "conversation not cleared in the store";
        return;
    }
    forgetMessages(topic, removed);
    if (isUpdate)
        postMessageUpdate(topic);
}

// Lets go of what belongs to deleted messages outside their rows: watchdogs, journal entries,
// cache entries and content. It walks the loaded messages first and the stored ones second. With 7
// and 8 loaded and 6, 7 and 8 stored, the content of 7 and 8 goes in the first pass and that of 6
// in the second.
void QEVMessageDataHandler::forgetMessages(const QEVTopicPtr& topic,
                                           const QList<QEVMessagePtr>& removed) {
    // Keyed by id, not by pointer, since a message read from the store need not be the object that
    // memory holds for it.
    QSet<qint64> done;
    const auto dropFile = [&](const QEVMessagePtr& message) {
        if (!done.contains(message->msgId)) {
            done.insert(message->msgId);
            deleteMessageContent(message);
        }
    };
    for (const QEVMessagePtr& message : std::as_const(topic->mMsgs)) {
        // Held messages leave through dropHeld alone; the steps below work by msgId and are
        // skipped for them.
        if (isHeld(message)) {
            dropHeld(message);
            continue;
        }
        // A gone message's watchdog or late acknowledgement must not write under its id, which
        // a later message may get.
        if (const QEVMessagePtr pending = m_pendingSends.take(message->msgId))
            pending->cancelWaitForCheckStatus();
        settleJournalSend(message->msgId);
        // The cache may hold a different object under this id, and that one must stay.
        if (m_messageCahe.value(message->msgId) == message)
            m_messageCahe.remove(message->msgId);
        dropFile(message);
    }
    for (const QEVMessagePtr& message : removed) {
        settleJournalSend(message->msgId);
        dropFile(message);
    }
    topic->mMsgs.clear();
}

// Removes a conversation from the connection, the store and memory, in that order. When the commit
// fails it returns before the unread count, the messages or the lists are touched, so the
// conversation remains visible.
void QEVMessageDataHandler::deleteTopic(const QEVTopicPtr& topic) {
    if (!topic)
        return;
    completeTopics();
    QEVChatConnection::current()->deleteSession(topic);
    QList<QEVMessagePtr> removed;
    // A conversation that was never stored has no rows to delete: removed stays empty and just the
    // memory side is cleaned up.
    if (topic->mTopicId >= 0) {
        // Messages, receivers, the row and the session's link go together or not at all: a
        // later conversation may get this id, and must find nothing of this one under it.
        QEVSQLiteHandler::Transaction transaction(store());
        // Read before the delete below, as forgetMessages needs these messages after their rows
        // are gone.
        removed = store().queryMessageWithTopicId(topic->mTopicId);
        store().deleteMessagesWithTopicId(topic->mTopicId);
        store().deleteTopicWithTopicId(topic->mTopicId);
        if (topic->mReceiverType == TopicReceiverType::MultiContact ||
            topic->mReceiverType == TopicReceiverType::MultiGroup)
            store().deleteTopicReceiverInfoWithTopicId(topic->mTopicId);
        QEVSyncSessionManager::instance()->detachSessionsOfTopic(topic->mTopicId);
        if (!transaction.commit()) {
            qCWarning(lcFalen) << "conversation not deleted in the store";
            return;
        }
    }
    // The total loses this conversation's share: 12 unread overall with 5 of them here leaves 7.
    // The share is read before forgetMessages empties the message list.
    if (topic->unReadMsg() > 0)
        setUnReadMessageCount(m_unReadMessageCount - topic->unReadMsg());
    forgetMessages(topic, removed);
    removeTopicFromMemory(topic);
    postMessageUpdate(nullptr);
}

void QEVMessageDataHandler::deleteTopics(const QList<QEVTopicPtr>& topics) {
    // One announcement for the whole list: each deletion's own is folded into the batch.
    UpdateBatch batch(this);
    for (const QEVTopicPtr& topic : topics)
        deleteTopic(topic);
}

// Takes the conversation out of every container without touching the store. Inside a batch it also
// records that memory changed.
void QEVMessageDataHandler::removeTopicFromMemory(const QEVTopicPtr& topic) {
    if (m_batchDepth > 0)
        m_batchChangedMemory = true;
    m_topTopics.removeAll(topic);
    m_topics.removeAll(topic);
    // The id may by now belong to another object, as after replaceTopicWithTopic; that entry is
    // kept.
    if (m_topicCache.value(topic->mTopicId) == topic)
        m_topicCache.remove(topic->mTopicId);
    rebuildTopicIndex();
}

// Finds the group's conversation or prepares a new one. The group type doubles as the receiver
// type both in the lookup and in the new object, so the two must stay the same for a later lookup
// to match. A new one is neither stored nor listed here; saveTopic does that.
QEVTopicPtr QEVMessageDataHandler::groupTopicFor(const QEVContactGroupPtr& group) {
    if (QEVTopicPtr existing = getTopicWithContactId(group->groupId, qint16(group->groupType)))
        return existing;
    auto topic = std::make_shared<QEVTopicGroup>(group->groupId, qint16(group->groupType));
    topic->mTopicTilte = fittedWithoutSuffix(group->groupName, kGroupTitleWidth);
    topic->mLatestRecTime = QEVClock::now();
    return topic;
}

// Joins group names until the title grows too wide, cuts it there and ignores the remaining
// groups. For A, B and C, if A and B together are already too wide, that text is cut and C is
// never looked at.
QString QEVMessageDataHandler::joinedGroupTitle(const QList<QEVContactGroupPtr>& groups) {
    QString title;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        title = i == 0 ? groups.at(i)->groupName
                       : title + kGroupNameSeparator + groups.at(i)->groupName;
        if (Utils::isStringOutOfMaxLength(title, titleFont(), float(kGroupNamesTitleWidth))) {
            title = cutTitle(title, titleIndent(title, kGroupNamesTitleWidth));
            break;
        }
    }
    if (title.endsWith(kGroupNameSeparator))
        title.remove(kGroupNameSeparator);
    return title;
}

// Opens the conversation that fits what is checked in the address book: one contact gives a direct
// chat, exactly one group's members give the group chat, and anything else gives a new
// multi-receiver conversation. Returns false, after a note to the user, when no contact is
// checked.
bool QEVMessageDataHandler::setTopicTitle() {
    auto* book = QEVContactDataHandler::handler();
    QList<QEVContactGroupPtr> checkedGroups;
    for (const QEVContactGroupPtr& group : book->classes()) {
        if (group->checked)
            checkedGroups.append(group);
    }
    for (const QEVContactGroupCustomPtr& group : book->groups()) {
        if (group->checked)
            checkedGroups.append(group);
    }
    QList<QEVContactUserPtr> checkedContacts;
    for (const QEVContactUserPtr& contact : book->contacts()) {
        if (contact->checked)
            checkedContacts.append(contact);
    }

    // Checked groups do not count by themselves: the recipients come from the checked contacts.
    if (checkedContacts.isEmpty()) {
        Q_EMIT noteRequested(QStringLiteral("请选择联系人"));
        return false;
    }
    // Tested before the groups, so a single checked person gets a direct chat even when a group
    // with just that member is checked too.
    if (checkedContacts.size() == 1) {
        const QEVContactUserPtr contact = checkedContacts.first();
        QEVTopicPtr topic = getTopicWithContactId(contact->contactID, TopicReceiverType::Contact);
        if (!topic) {
            topic = std::make_shared<QEVTopic>(contact->contactID, TopicReceiverType::Contact);
            topic->mTopicTilte = fittedWithSuffix(titleForContact(*contact), kContactTitleWidth);
            topic->mLatestRecTime = QEVClock::now();
        }
        setTopic(topic);
        return true;
    }
    if (checkedGroups.size() == 1) {
        // The checked people are exactly the group's members: the message goes to the group.
        const QEVContactGroupPtr group = checkedGroups.first();
        // Sets make order and repeats irrelevant. For a group of 1, 2 and 3, checking 3, 1, 2
        // matches; checking 4 as well does not, and the message then goes to the four as separate
        // receivers.
        QSet<qint64> members;
        for (const QEVContactUserPtr& member : std::as_const(group->users))
            members.insert(member->contactID);
        QSet<qint64> chosen;
        for (const QEVContactUserPtr& contact : std::as_const(checkedContacts))
            chosen.insert(contact->contactID);
        if (members == chosen) {
            setTopic(groupTopicFor(group));
            return true;
        }
    }
    QList<qint64> receivers;
    QString title;
    // With no group or one that did not match, the title names the first contact in sorted order
    // plus the "more" suffix, and the receivers follow that order. With two or more groups the
    // title lists the groups, while the receivers are still the checked contacts.
    if (checkedGroups.size() < 2) {
        const QList<QEVContactUserPtr> sorted =
            QEVContactDataHandler::GetSortedContacts(checkedContacts);
        for (const QEVContactUserPtr& contact : sorted)
            receivers.append(contact->contactID);
        title = fittedWithSuffix(kMoreSuffix.arg(titleForContact(*sorted.first())),
                                 kMultiTitleWidth);
    } else {
        for (const QEVContactUserPtr& contact : std::as_const(checkedContacts))
            receivers.append(contact->contactID);
        title = joinedGroupTitle(checkedGroups);
    }
    auto topic = std::make_shared<QEVTopicMulti>(-1, receivers);
    topic->mTopicTilte = title;
    topic->mLatestRecTime = QEVClock::now();
    setTopic(topic);
    return true;
}

// Opens a conversation for whole groups, whatever contacts are checked. One group uses its own
// group conversation; several are flattened into one list of members.
bool QEVMessageDataHandler::setTopicTitleWithGroups(const QList<QEVContactGroupPtr>& groups) {
    if (groups.isEmpty()) {
        Q_EMIT noteRequested(QStringLiteral("请选择接收群组"));
        return false;
    }
    if (groups.size() == 1) {
        setTopic(groupTopicFor(groups.first()));
        return true;
    }
    QList<qint64> receivers;
    // Someone in several groups must receive the message once. Groups with members 1, 2 and 2, 3
    // give the receivers 1, 2, 3, in order of first appearance.
    QSet<qint64> seen;
    for (const QEVContactGroupPtr& group : groups) {
        for (const QEVContactUserPtr& member : std::as_const(group->users)) {
            if (!seen.contains(member->contactID)) {
                seen.insert(member->contactID);
                receivers.append(member->contactID);
            }
        }
    }
    auto topic = std::make_shared<QEVTopicMulti>(-1, receivers);
    topic->mTopicTilte = joinedGroupTitle(groups);
    topic->mLatestRecTime = QEVClock::now();
    setTopic(topic);
    return true;
}

// Drops the contact from the stored receivers by contact id alone, whichever conversation they
// belong to. Receiver lists already in memory are not changed here.
void QEVMessageDataHandler::updateMutiTopicWithDeleteContactId(qint64 userId) {
    store().deleteTopicReceiverInfoWithReceiverId(userId);
}

// Goes from the relation id to the contact row, and from its contact_id to the conversation. Gives
// 0 when there is no such contact or no conversation with it; if several rows match, the last one
// decides.
qint64 QEVMessageDataHandler::getTopicIdFromDBWithContactRelaId(qint64 relationId) {
    qint64 topicId = 0;
    const QEVSQLiteResult rows = store().queryContactRecord(Record::ContactByServerId, relationId);
    for (int row = 0; row < rows.size(); ++row) {
        const QEVTopicPtr topic = getTopicWithContactId(
            rows.int64(row, QStringLiteral("contact_id")), TopicReceiverType::Contact);
        topicId = topic ? topic->mTopicId : 0;
    }
    return topicId;
}

// Builds the contacts from their stored rows. A receiver without a contact row is left out, so the
// result can be shorter than the list of receiver ids.
QList<QEVContactUserPtr> QEVMessageDataHandler::getTopicReceiversFromDBWithTopicId(qint64 topicId) {
    QList<QEVContactUserPtr> receivers;
    for (const qint64 receiverId : store().queryReceiverWithTopicId(topicId)) {
        const QEVSQLiteResult rows = store().queryContactRecord(Record::Contact, receiverId);
        for (int row = 0; row < rows.size(); ++row) {
            if (QEVContactUserPtr contact = QEVContactDataHandler::contactFromRow(rows, row))
                receivers.append(contact);
        }
    }
    return receivers;
}

void QEVMessageDataHandler::updateLastMessageTime(const QDateTime& time) {
    store().updateLastMessageTimeWithTime(time);
}

QDateTime QEVMessageDataHandler::loadLastMessageTime() {
    return store().queryLastMessageTime();
}

void QEVMessageDataHandler::logout() {
    m_topicsPending = false;
    m_sliceAfterId = 0;
    m_pagedTopics.clear();
    m_topics.clear();
    m_topTopics.clear();
    m_messageCahe.clear();
    m_topicCache.clear();
    m_topicsByReceiver.clear();
    // Pending watchdogs belong to the signed-out account and must not write into the next one,
    // even while a screen still holds their messages.
    for (const QEVMessagePtr& pending : std::as_const(m_pendingSends))
        pending->cancelWaitForCheckStatus();
    m_pendingSends.clear();
    // The signed-out account's store is closed: what it never took waits in the account's
    // journal for its next sign-in; only what not even the journal took is lost (the parent was
    // asked first).
    if (heldCount() > 0)
        qCInfo(lcFalen) << "store:" << heldCount() - unsavedCount()
                        << "held messages or marks wait in the journal for the next sign-in;"
                        << unsavedCount() << "kept nowhere are dropped";
    // Held sends and those awaiting a connection are kept apart from m_pendingSends, so their
    // watchdogs need stopping here as well, before the lists let go of the messages.
    for (const HeldSend& held : std::as_const(m_heldSends))
        held.message->cancelWaitForCheckStatus();
    for (const HeldSend& held : std::as_const(m_awaitingConnection))
        held.message->cancelWaitForCheckStatus();
    m_heldSends.clear();
    m_heldWrites.clear();
    if (m_heldTimer)
        m_heldTimer->stop();
    m_heldAcceptances.clear();
    m_heldReplies.clear();
    m_awaitingConnection.clear();
    m_journalSends.clear();
    m_storedRecords.clear();
    m_journal.reset();
    m_journalAccount = 0;
    m_signedIn = false;
    noteUnsaved();
    setTopic({});
    m_messageArray.clear();
    m_currentMessage.reset();
    m_messageCount = 0;
    // An answer to a history page still under way finds no pull in olderPageEnded and is ignored.
    m_olderPull.reset();
    // A reload already queued cannot be taken back, but it finds this flag cleared and does
    // nothing.
    m_reloadScheduled = false;
    setUnReadMessageCount(0);
}

// ---- Address-book reactions

void QEVMessageDataHandler::updateTopicWithNotication(const QVariant& object) {
    // A new remark name is the title of that contact's conversation, whichever chat is open or
    // was opened last.
    if (const auto alias = aliasChangeOf(object)) {
        // The reply carries a relation id, while conversations are kept by their own id, hence the
        // detour through the store. The title is then set both in memory and in the row, because
        // the reload scheduled below reads the stored name and would otherwise bring back the old
        // one.
        const qint64 topicId = getTopicIdFromDBWithContactRelaId(alias->first);
        if (const QEVTopicPtr topic = m_topicCache.value(topicId)) {
            topic->mTopicTilte = alias->second;
            store().updateTopicWithName(alias->second, topicId);
        }
        // An open chat with the contact that is not stored yet is stored with its first message,
        // under the name it has then.
        if (m_topic && m_topic->mTopicId < 0 && m_topic->mReceiverType == TopicReceiverType::Contact
            && QEVContactDataHandler::handler()->getRelaIdsWithContactIds({m_topic->mReceiverId})
                       .value(0)
                   == alias->first)
            m_topic->mTopicTilte = alias->second;
    }
    // Runs for any notification, with or without a new remark name.
    scheduleReload();
}

void QEVMessageDataHandler::contactDelete() {
    scheduleReload();
}

void QEVMessageDataHandler::scheduleReload() {
    // A burst of address-book changes reloads the conversations once, after the burst.
    if (m_reloadScheduled)
        return;
    // Set before queuing, so further changes return early until the event loop gets to the call:
    // three changes in a row cause one reload. With this object as the context, Qt discards the
    // call if the handler is destroyed first.
    m_reloadScheduled = true;
    QMetaObject::invokeMethod(this, &QEVMessageDataHandler::performScheduledReload,
                              Qt::QueuedConnection);
}

void QEVMessageDataHandler::performScheduledReload() {
    // Clears the flag before the work starts, so a change arriving during the refresh can schedule
    // another. If it was already clear, logout() cancelled the reload.
    if (!std::exchange(m_reloadScheduled, false))
        return;
    refreshFromAddressBook();
    postMessageUpdate(nullptr);
}

// Re-reads titles and receivers into the existing conversation objects, so pointers held elsewhere
// stay valid.
void QEVMessageDataHandler::refreshFromAddressBook() {
    // The rows of the titles the address book gives: as loading has them, from the stored
    // name or else the contact or group, and for the multi-receiver kinds their receivers.
    const QEVSQLiteResult rows = store().queryTopicTitlesFromAddressBook();
    // Maps each conversation id to its stored name, so the loop below need not search the rows for
    // every conversation.
    QHash<qint64, QString> storedTitles;
    storedTitles.reserve(rows.size());
    for (int row = 0; row < rows.size(); ++row)
        storedTitles.insert(rows.int64(row, QStringLiteral("topic_id")),
                            rows.text(row, QStringLiteral("topic_name")));
    for (const QEVTopicPtr& topic : std::as_const(m_topics)) {
        const auto stored = storedTitles.constFind(topic->mTopicId);
        // No row means the title does not come from the address book, or the conversation is not
        // stored; it keeps the title it has.
        if (stored == storedTitles.constEnd())
            continue;
        // An empty stored name falls back to the contact or group. The title is set before the
        // receivers are loaded, since that step may update it again.
        topic->mTopicTilte = stored->isEmpty() ? fallbackTitle(*topic) : *stored;
        loadReceiversAndUpdateTitleWithTopic(topic);
    }
    // A loaded page lists the receivers the book knew: read again when it is shown, the open
    // one now.
    m_pagedTopics.clear();
    // Has to follow the clearing above: while the open conversation still counts as paged, its
    // page would not be due for reading again.
    loadNewestPage(m_topic);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageRefreshNotify);
}
