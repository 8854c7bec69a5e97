#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "entity/QEVTopicMultiGroup.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVContactDataHandler.h"
#include "store/QEVSQLiteHandler.h"

#include <algorithm>

using namespace messagedata;

namespace {

//! Drops the receivers the address book does not know; a stored "sending" was never confirmed
//! and reads as offline.
void keepKnownReceivers(QEVMessage& message, const QEVContactDataHandler& contacts) {
    QList<QEVMessageRecevier> known;
    known.reserve(message.mReceivers.size());
    for (QEVMessageRecevier receiver : std::as_const(message.mReceivers)) {
        if (!contacts.getContact(receiver.receiverId))
            continue;
        receiver.msgId = message.msgId;
        if (receiver.msgState == MessageState::Sending)
            receiver.msgState = MessageState::Offline;
        known.append(receiver);
    }
    message.mReceivers = std::move(known);
}

//! The contacts of these ids the address book knows, in its order.
QList<QEVContactUserPtr> knownContactsSorted(const QList<qint64>& ids) {
    const auto* contacts = QEVContactDataHandler::handler();
    QList<QEVContactUserPtr> known;
    for (const qint64 id : ids) {
        if (QEVContactUserPtr contact = contacts->getContact(id))
            known.append(contact);
    }
    return QEVContactDataHandler::GetSortedContacts(known);
}

} // namespace

// ---- Loading

QString QEVMessageDataHandler::titleForContact(const QEVContactUser& contact) {
    // A name that arrived as invalid text is empty; the conversation still needs a title.
    if (!contact.alias.isEmpty())
        return contact.alias;
    if (!contact.contactName.isEmpty())
        return contact.contactName;
    return QString::number(contact.contactID);
}

QEVTopicPtr QEVMessageDataHandler::topicFromRow(const QEVSQLiteResult& rows, int row) {
    const qint64 topicId = rows.int64(row, QStringLiteral("topic_id"));
    const qint64 receiverId = rows.int64(row, QStringLiteral("topic_receiver_id"));
    const qint16 type = qint16(rows.int64(row, QStringLiteral("topic_receiver_type")));
    QEVTopicPtr topic;
    switch (type) {
    case TopicReceiverType::ClassGroup:
    case TopicReceiverType::CustomGroup:
        topic = std::make_shared<QEVTopicGroup>(receiverId, type);
        break;
    case TopicReceiverType::Contact:
        topic = std::make_shared<QEVTopic>(receiverId, type);
        break;
    case TopicReceiverType::MultiContact:
        topic = std::make_shared<QEVTopicMulti>(topicId, QList<qint64>());
        break;
    case TopicReceiverType::MultiGroup:
        topic = std::make_shared<QEVTopicMultiGroup>(topicId, QList<qint64>());
        break;
    default:
        return nullptr; // no kind of conversation can show it
    }
    topic->setUnReadMsg(rows.int32(row, QStringLiteral("topic_unread_count")));
    topic->mTopicId = topicId;
    topic->mTopicTilte = rows.text(row, QStringLiteral("topic_name"));
    topic->mCreateTime = rows.date(row, QStringLiteral("topic_create_time"));
    topic->mLatestRecTime = topic->mCreateTime;
    topic->isTop = rows.boolean(row, QStringLiteral("topic_is_top"));
    if (topic->mTopicTilte.isEmpty())
        topic->mTopicTilte = fallbackTitle(*topic);
    return topic;
}

QString QEVMessageDataHandler::fallbackTitle(const QEVTopic& topic) {
    auto* book = QEVContactDataHandler::handler();
    if (topic.mReceiverType == TopicReceiverType::Contact) {
        if (const QEVContactUserPtr contact = book->getContact(topic.mReceiverId))
            return titleForContact(*contact);
    } else if (topic.mReceiverType == TopicReceiverType::ClassGroup ||
               topic.mReceiverType == TopicReceiverType::CustomGroup) {
        const QEVContactGroupPtr group = book->getGroup(topic.mReceiverId, topic.mReceiverType);
        if (group && !group->groupName.isEmpty())
            return group->groupName;
    }
    return QString::number(topic.mReceiverId);
}

void QEVMessageDataHandler::loadTopics() {
    loadTopicRows(0);
}

void QEVMessageDataHandler::loadTopicsShownFirst(int count) {
    loadTopicRows(std::max(1, count));
}

void QEVMessageDataHandler::loadTopicRows(int head) {
    // What the account's journal kept from before shows with the conversations.
    takeUpJournal();
    m_reloadScheduled = false;
    m_topicCache.clear();
    m_messageCahe.clear();
    m_pagedTopics.clear();
    QList<QEVTopicPtr> topics;
    QList<QEVTopicPtr> pinned;
    qint64 unread = 0;

    // One read transaction: one snapshot of the store, and no lock taken per statement.
    QEVSQLiteHandler::Transaction snapshot(store());
    const QEVSQLiteResult rows =
        head > 0 ? store().queryTopicsInListOrder(head) : store().queryAllTopic();
    topics.reserve(rows.size());
    m_topicCache.reserve(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        // Every stored conversation is shown (whatever its title or receiver), so every unread
        // message counted can be read and cleared.
        const QEVTopicPtr topic = readTopic(rows, row);
        if (!topic)
            continue;
        unread += topic->unReadMsg();
        topics.append(topic);
        if (topic->isTop)
            pinned.append(topic);
        m_topicCache.insert(topic->mTopicId, topic);
    }
    // The badge counts the conversations not loaded yet too.
    m_topicsPending = head > 0 && rows.size() >= head;
    m_sliceAfterId = 0;
    if (m_topicsPending)
        unread = store().queryTopicUnreadTotal();
    snapshot.commit();

    const qint64 openId = m_topic ? m_topic->mTopicId : -1;
    m_topics = std::move(topics);
    m_topTopics = std::move(pinned);
    rebuildTopicIndex();
    listHeldTopics();
    setUnReadMessageCount(unread);
    setTopic(openId >= 0 ? m_topicCache.value(openId) : m_topic);
    // The open conversation keeps its newest page.
    loadNewestPage(m_topic);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageRefreshNotify);
}

QEVTopicPtr QEVMessageDataHandler::readTopic(const QEVSQLiteResult& rows, int row) {
    const QEVTopicPtr topic = topicFromRow(rows, row);
    if (!topic)
        return nullptr;
    loadNewestMessage(topic);
    loadReceiversAndUpdateTitleWithTopic(topic);
    return topic;
}

void QEVMessageDataHandler::completeTopics() {
    if (!std::exchange(m_topicsPending, false))
        return;
    bool added = false;
    QEVSQLiteHandler::Transaction snapshot(store());
    const QEVSQLiteResult rows = store().queryAllTopic();
    for (int row = 0; row < rows.size(); ++row) {
        // The loaded ones stay the objects screens and messages hold.
        if (m_topicCache.contains(rows.int64(row, QStringLiteral("topic_id"))))
            continue;
        if (const QEVTopicPtr topic = readTopic(rows, row)) {
            appendLoadedTopic(topic);
            added = true;
        }
    }
    snapshot.commit();
    if (added)
        postMessageUpdate(nullptr);
}

void QEVMessageDataHandler::appendLoadedTopic(const QEVTopicPtr& topic) {
    m_topics.append(topic);
    if (topic->isTop)
        m_topTopics.append(topic);
    m_topicCache.insert(topic->mTopicId, topic);
    addTopicToIndex(topic);
}

void QEVMessageDataHandler::completeTopicsInSlices(int sliceSize) {
    if (!m_topicsPending || m_sliceQueued)
        return;
    m_sliceQueued = true;
    QMetaObject::invokeMethod(
        this, [this, sliceSize] { completeNextSlice(std::max(1, sliceSize)); },
        Qt::QueuedConnection);
}

void QEVMessageDataHandler::completeNextSlice(int sliceSize) {
    m_sliceQueued = false;
    if (!m_topicsPending)
        return; // read in full, reloaded or signed out meanwhile
    bool added = false;
    // By id rather than by the list's order: a conversation that changes meanwhile moves in
    // the list, never past the next slice. The rest all come after the first screenful in the
    // list, so the rows on screen stay where they are.
    QEVSQLiteHandler::Transaction snapshot(store());
    const QEVSQLiteResult rows = store().queryTopicsAfterId(m_sliceAfterId, sliceSize);
    for (int row = 0; row < rows.size(); ++row) {
        const qint64 topicId = rows.int64(row, QStringLiteral("topic_id"));
        m_sliceAfterId = topicId;
        // The loaded ones stay the objects screens and messages hold.
        if (m_topicCache.contains(topicId))
            continue;
        if (const QEVTopicPtr topic = readTopic(rows, row)) {
            appendLoadedTopic(topic);
            added = true;
        }
    }
    snapshot.commit();
    if (rows.size() < sliceSize)
        m_topicsPending = false;
    if (added)
        postMessageUpdate(nullptr);
    completeTopicsInSlices(sliceSize);
}

const QEVMessageDataHandler& QEVMessageDataHandler::complete() const {
    if (m_topicsPending) {
        // The one instance is never a const object; loading the rest changes no loaded one.
        const_cast<QEVMessageDataHandler*>(this)->completeTopics();
    }
    return *this;
}

QList<QEVMessagePtr> QEVMessageDataHandler::readMessages(const QEVTopicPtr& topic,
                                                         qint64 olderThanMsgId) {
    QList<QEVMessagePtr> messages =
        store().queryMessagePageWithTopicIdAndStates(topic->mTopicId, olderThanMsgId);
    auto* contacts = QEVContactDataHandler::handler();
    for (QEVMessagePtr& message : messages) {
        // A message still waiting for its acknowledgement stays the one object that was sent.
        if (const QEVMessagePtr pending = m_pendingSends.value(message->msgId)) {
            message = pending;
            continue;
        }
        keepKnownReceivers(*message, *contacts);
        showHeldMarks(*message);
    }
    return messages;
}

void QEVMessageDataHandler::loadNewestMessage(const QEVTopicPtr& topic) {
    topic->mMsgs.clear();
    topic->mLatestRecTime = topic->mCreateTime;
    for (QEVMessagePtr message : store().queryNewestMessageWithTopicId(topic->mTopicId)) {
        if (const QEVMessagePtr pending = m_pendingSends.value(message->msgId))
            message = pending;
        else
            showHeldMarks(*message);
        topic->addMsg(message, false);
        m_messageCahe.insert(message->msgId, message);
    }
    showHeldSends(topic);
}

void QEVMessageDataHandler::loadTopicMsgs(const QEVTopicPtr& topic) {
    if (!topic)
        return;
    const QList<QEVMessagePtr> messages = readMessages(topic, 0);
    topic->mMsgs.clear();
    topic->mLatestRecTime = topic->mCreateTime;
    for (const QEVMessagePtr& message : messages) {
        topic->addMsg(message, false);
        m_messageCahe.insert(message->msgId, message);
    }
    showHeldSends(topic);
    m_pagedTopics.insert(topic->mTopicId);
}

void QEVMessageDataHandler::loadNewestPage(const QEVTopicPtr& topic) {
    if (topic && topic->mTopicId >= 0 && !m_pagedTopics.contains(topic->mTopicId))
        loadTopicMsgs(topic);
}

qint64 QEVMessageDataHandler::loadMoreMsg(const QEVTopicPtr& topic,
                                          const std::optional<QDateTime>& floor) {
    if (!topic)
        return 0;
    // The page goes on from the oldest loaded message that is stored: an own message whose
    // write failed has no place in the store.
    const auto oldest =
        std::find_if(topic->mMsgs.crbegin(), topic->mMsgs.crend(),
                     [](const QEVMessagePtr& message) { return message->msgId > 0; });
    if (oldest == topic->mMsgs.crend() && !topic->mMsgs.isEmpty())
        return 0;
    const QList<QEVMessagePtr> messages =
        readMessages(topic, oldest == topic->mMsgs.crend() ? 0 : (*oldest)->msgId);
    qint64 added = 0;
    for (const QEVMessagePtr& message : messages) {
        // Newest first: the rest of the page is older still.
        if (floor && message->mRecvTime < *floor)
            break;
        topic->addMsg(message, false);
        m_messageCahe.insert(message->msgId, message);
        ++added;
    }
    return added;
}

void QEVMessageDataHandler::loadMessageState(const QEVMessagePtr& message) {
    if (!message)
        return;
    message->mReceivers = store().queryMessageStateWithMsgId(message->msgId);
    keepKnownReceivers(*message, *QEVContactDataHandler::handler());
}

void QEVMessageDataHandler::loadReceiversAndUpdateTitleWithTopic(const QEVTopicPtr& topic) {
    if (!topic)
        return;
    QList<qint64>* receivers = topic->receiverList();
    if (!receivers)
        return;
    const QList<qint64> ids = store().queryReceiverWithTopicId(topic->mTopicId);

    if (topic->mReceiverType == TopicReceiverType::MultiGroup) {
        *receivers = ids;
        return;
    }
    const QList<QEVContactUserPtr> known = knownContactsSorted(ids);
    receivers->clear();
    for (const QEVContactUserPtr& contact : known)
        receivers->append(contact->contactID);
    // Without a known receiver there is nobody to name the conversation after: the stored
    // title stays.
    if (known.isEmpty())
        return;
    topic->mTopicTilte = titleForContacts(ids);
}

QString QEVMessageDataHandler::titleForContacts(const QList<qint64>& contactIds) {
    const QList<QEVContactUserPtr> known = knownContactsSorted(contactIds);
    if (known.isEmpty())
        return {};
    return fittedWithSuffix(kMoreSuffix.arg(titleForContact(*known.first())), kMultiTitleWidth);
}

// ---- Lookups

void QEVMessageDataHandler::showInList(const QEVTopicPtr& topic) {
    if (!topic || !topic->awaitsOwnHistory)
        return;
    topic->awaitsOwnHistory = false;
    postMessageUpdate(topic);
}

QEVTopicPtr QEVMessageDataHandler::getTopicWithTopicId(qint64 topicId) const {
    return complete().m_topicCache.value(topicId);
}

QEVTopicPtr QEVMessageDataHandler::getTopicWithContactId(qint64 receiverId, qint16 receiverType) {
    completeTopics();
    if (QEVTopicPtr topic = m_topicsByReceiver.value({receiverType, receiverId})) {
        // Listed for what is held of it: whoever asks may file a message under its id, so it is
        // stored first when the store takes it.
        if (topic->mTopicId == -1)
            saveTopic(topic);
        return topic;
    }
    // The list may not be loaded yet (a push read with the login reply): a stored conversation
    // is taken from the store rather than made a second time.
    const QEVSQLiteResult rows = store().queryTopicWithReceiverId(receiverId, receiverType);
    if (rows.isEmpty())
        return nullptr;
    const QEVTopicPtr stored = topicFromRow(rows, 0);
    if (!stored)
        return nullptr;
    if (const QEVTopicPtr cached = m_topicCache.value(stored->mTopicId))
        return cached;
    loadTopicMsgs(stored);
    loadReceiversAndUpdateTitleWithTopic(stored);
    m_topicCache.insert(stored->mTopicId, stored);
    m_topics.append(stored);
    if (stored->isTop)
        m_topTopics.append(stored);
    addTopicToIndex(stored);
    // Its unread messages are part of the total from now on.
    setUnReadMessageCount(m_unReadMessageCount + stored->unReadMsg());
    return stored;
}

QEVMessagePtr QEVMessageDataHandler::getMessageWithMessageId(qint64 msgId) const {
    return m_messageCahe.value(msgId);
}

QEVTopicPtr QEVMessageDataHandler::getTopicWithMessageId(qint64 msgId) const {
    const QEVMessagePtr message = getMessageWithMessageId(msgId);
    return message ? getTopicWithTopicId(message->mTopicId) : nullptr;
}

void QEVMessageDataHandler::addTopicToIndex(const QEVTopicPtr& topic) {
    const QPair<qint16, qint64> key{topic->mReceiverType, topic->mReceiverId};
    if (!m_topicsByReceiver.contains(key))
        m_topicsByReceiver.insert(key, topic);
}

void QEVMessageDataHandler::rebuildTopicIndex() {
    m_topicsByReceiver.clear();
    m_topicsByReceiver.reserve(m_topics.size());
    for (const QEVTopicPtr& topic : std::as_const(m_topics))
        addTopicToIndex(topic);
}
