#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSharedInstance.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "entity/QEVTopicMultiGroup.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>

using Record = QEVSQLiteHandler::ContactRecord;

namespace {

// Title widths of the conversation list, in points of the bold 15-point title font.
constexpr qreal kMultiTitleWidth = 98;
constexpr qreal kGroupNamesTitleWidth = 113;
constexpr qreal kGroupTitleWidth = 124;
constexpr qreal kContactTitleWidth = 175;
constexpr int kPageSize = 10;
constexpr int kMaxPinned = 3;

const QString kMoreSuffix = QStringLiteral("%1等");
const QString kGroupNameSeparator = QStringLiteral("、");

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

//! Writes a conversation's unread count to its row; a conversation not yet stored has none.
void storeUnReadCount(const QEVTopic& topic) {
    if (topic.mTopicId != -1)
        store().updateTopicWithUnReadCount(topic.unReadMsg(), topic.mTopicId);
}

//! The conversation list's title font: the bold system font of size 15.
const QFont& titleFont() {
    static const QFont font = [] {
        QFont f = QGuiApplication::font();
        f.setPixelSize(15);
        f.setBold(true);
        return f;
    }();
    return font;
}

int titleIndent(const QString& title, qreal width) {
    return Utils::getIndentWithOriginString(title, titleFont(), float(width));
}

//! The title's first (length - n) characters.
QString cutTitle(const QString& title, int indent) {
    return title.left(std::max<qsizetype>(0, title.size() - indent));
}

//! "%@等" over the title's first (length - n) characters when it is n steps too wide.
QString fittedWithSuffix(const QString& title, qreal width) {
    const int indent = titleIndent(title, width);
    return indent > 0 ? kMoreSuffix.arg(cutTitle(title, indent)) : title;
}

QString fittedWithoutSuffix(const QString& title, qreal width) {
    const int indent = titleIndent(title, width);
    return indent > 0 ? cutTitle(title, indent) : title;
}

//! The relation id and new remark name of a remark-name reply, when the object is one.
std::optional<std::pair<qint64, QString>> aliasChangeOf(const QVariant& object) {
    if (const auto reply = object.value<std::shared_ptr<QEVContactAliasModifyProtocol>>())
        return std::pair{reply->contactId, reply->alias};
    if (object.canConvert<QEVContactAliasModifyProtocol>()) {
        const auto reply = object.value<QEVContactAliasModifyProtocol>();
        return std::pair{reply.contactId, reply.alias};
    }
    return std::nullopt;
}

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

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

} // namespace

// ---- Batches

struct QEVMessageDataHandler::UpdateBatch::StoreScope {
    QEVSQLiteHandler::Transaction transaction{store()};
    bool done = false;
};

QEVMessageDataHandler::UpdateBatch::UpdateBatch(QEVMessageDataHandler* handler)
    : m_handler(handler) {
    if (m_handler->m_batchDepth++ == 0)
        m_store = std::make_unique<StoreScope>();
}

QEVMessageDataHandler::UpdateBatch::~UpdateBatch() {
    commit();
    if (--m_handler->m_batchDepth == 0)
        m_handler->endBatch();
}

bool QEVMessageDataHandler::UpdateBatch::commit() {
    if (!m_store || m_store->done)
        return true;
    m_store->done = true;
    if (m_store->transaction.commit())
        return true;
    // Memory went ahead of the store: take the conversations back from what was kept.
    qCWarning(lcFalen) << "message batch not stored; conversations reloaded";
    m_handler->loadTopics();
    return false;
}

void QEVMessageDataHandler::postMessageUpdate(const QEVTopicPtr& topic) {
    if (m_batchDepth > 0) {
        m_batchChanged = true;
        if (topic && !m_batchTopics.contains(topic))
            m_batchTopics.append(topic);
        return;
    }
    if (topic)
        QEVNotificationCenter::defaultCenter()->postObject(QEVNotifyMessageUpdate, topic);
    else
        QEVNotificationCenter::defaultCenter()->post(QEVNotifyMessageUpdate);
}

void QEVMessageDataHandler::endBatch() {
    if (!m_batchChanged)
        return;
    const QList<QEVTopicPtr> changed = std::exchange(m_batchTopics, {});
    m_batchChanged = false;
    // One announcement for the whole batch: it names the open conversation when the batch
    // touched it (so the open chat refreshes), the one changed conversation, or none.
    QEVTopicPtr object;
    if (m_topic && changed.contains(m_topic))
        object = m_topic;
    else if (changed.size() == 1)
        object = changed.first();
    postMessageUpdate(object);
}

// ---- Creation

QEVMessageDataHandler::QEVMessageDataHandler() {
    QEVMessage::setStateStore([](const QEVMessage& message, qint64 state) {
        store().updateMessageWithMsgState(qint32(state), message.mOriginateMessageID(),
                                          message.msgId);
    });
    auto* center = QEVNotificationCenter::defaultCenter();
    for (const char* name :
         {QEVNotifyDeleteGroup, QEVNotifyModifyContactAlias, QEVNotifyContactUpdate}) {
        center->observe(name, this,
                        [this](const QVariant& object) { updateTopicWithNotication(object); });
    }
    center->observe(QEVNotifyDeleteContact, this, [this](const QVariant&) { contactDelete(); });
    center->observe(QEVNotifyMessageUpdate, this,
                    [this](const QVariant& object) { messageUpdateNotify(object); });
    center->observe(QEVNotifySynHistoryMessage, this,
                    [this](const QVariant&) { synHistoryMessage(); });
}

// The hub forgets an observer when its context object is destroyed; no call back into the hub
// here, which may be gone already when the process ends.
QEVMessageDataHandler::~QEVMessageDataHandler() = default;

QEVMessageDataHandler* QEVMessageDataHandler::handler() {
    return QEVSharedInstance<QEVMessageDataHandler>::get(
        [] { return new QEVMessageDataHandler(); });
}

void QEVMessageDataHandler::resetForTesting() {
    QEVSharedInstance<QEVMessageDataHandler>::reset();
}

// ---- Data

void QEVMessageDataHandler::setUnReadMessageCount(qint64 count) {
    if (count == m_unReadMessageCount)
        return;
    m_unReadMessageCount = count;
    Q_EMIT unReadMessageCountChanged(count);
}

void QEVMessageDataHandler::setTopic(const QEVTopicPtr& topic) {
    if (topic == m_topic)
        return;
    m_topic = topic;
    Q_EMIT topicChanged();
}

void QEVMessageDataHandler::setMessageArray(const QList<QEVMessagePtr>& newestFirst) {
    QList<QEVMessagePtr> oldestFirst;
    oldestFirst.reserve(newestFirst.size());
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        oldestFirst.append(*it);
    m_messageArray = std::move(oldestFirst);
}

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
    }
    return messages;
}

void QEVMessageDataHandler::loadNewestMessage(const QEVTopicPtr& topic) {
    topic->mMsgs.clear();
    topic->mLatestRecTime = topic->mCreateTime;
    for (QEVMessagePtr message : store().queryNewestMessageWithTopicId(topic->mTopicId)) {
        if (const QEVMessagePtr pending = m_pendingSends.value(message->msgId))
            message = pending;
        topic->addMsg(message, false);
        m_messageCahe.insert(message->msgId, message);
    }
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
    m_pagedTopics.insert(topic->mTopicId);
}

void QEVMessageDataHandler::loadNewestPage(const QEVTopicPtr& topic) {
    if (topic && topic->mTopicId >= 0 && !m_pagedTopics.contains(topic->mTopicId))
        loadTopicMsgs(topic);
}

qint64 QEVMessageDataHandler::loadMoreMsg(const QEVTopicPtr& topic) {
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
    for (const QEVMessagePtr& message : messages) {
        topic->addMsg(message, false);
        m_messageCahe.insert(message->msgId, message);
    }
    return messages.size();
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
    auto* contacts = QEVContactDataHandler::handler();
    QList<QEVContactUserPtr> known;
    for (const qint64 id : std::as_const(ids)) {
        if (QEVContactUserPtr contact = contacts->getContact(id))
            known.append(contact);
    }
    known = QEVContactDataHandler::GetSortedContacts(known);
    receivers->clear();
    for (const QEVContactUserPtr& contact : std::as_const(known))
        receivers->append(contact->contactID);
    // Without a known receiver there is nobody to name the conversation after: the stored
    // title stays.
    if (known.isEmpty())
        return;
    topic->mTopicTilte =
        fittedWithSuffix(kMoreSuffix.arg(titleForContact(*known.first())), kMultiTitleWidth);
}

// ---- Lookups

QEVTopicPtr QEVMessageDataHandler::getTopicWithTopicId(qint64 topicId) const {
    return complete().m_topicCache.value(topicId);
}

QEVTopicPtr QEVMessageDataHandler::getTopicWithContactId(qint64 receiverId, qint16 receiverType) {
    completeTopics();
    if (QEVTopicPtr topic = m_topicsByReceiver.value({receiverType, receiverId}))
        return topic;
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

// ---- Open conversation

void QEVMessageDataHandler::fetchRefreshMessages() {
    if (m_topic) {
        loadNewestPage(m_topic);
        setMessageArray(m_topic->mMsgs);
        clearTopicUnreadMsg(m_topic);
    }
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageRefreshNotify);
}

void QEVMessageDataHandler::fetchLoadMoreMessages() {
    const QEVTopicPtr topic = m_topic;
    if (!topic)
        return;
    loadNewestPage(topic);
    const qint64 found = loadMoreMsg(topic);
    if (found >= kPageSize) {
        setMessageArray(topic->mMsgs);
        QEVNotificationCenter::defaultCenter()->post(QEVChatMessageLoadMoreNotify,
                                                     QVariant::fromValue(found));
        return;
    }

    auto* sessions = QEVSyncSessionManager::instance();
    SessionInfoPtr session;
    qint64 position = -1;
    for (qsizetype i = 0; i < sessions->sessions().size(); ++i) {
        if (sessions->sessions().at(i)->topicId == topic->mTopicId) {
            session = sessions->sessions().at(i);
            position = i;
            break;
        }
    }
    const bool isGroup = topic->mReceiverType == TopicReceiverType::ClassGroup ||
                         topic->mReceiverType == TopicReceiverType::CustomGroup;
    if (session && !topic->mMsgs.isEmpty()) {
        const QEVMessagePtr oldest = topic->mMsgs.last();
        if (!session->receiverIds) {
            QList<qint64> ids;
            if (topic->mReceiverType == TopicReceiverType::Contact) {
                // The oldest message held may be another session's (a class message filed
                // with its sender): a person's session is the person.
                ids.append(topic->mReceiverId);
            } else {
                for (const QEVMessageRecevier& receiver : std::as_const(oldest->mReceivers))
                    ids.append(receiver.receiverId);
            }
            session->receiverIds = ids;
        }
        // Older pages go on from where the session's own pages reached; only a session fetched
        // before that was kept starts from the oldest message held.
        const QDateTime before =
            store().querySessionOldestTime(*session).value_or(oldest->mRecvTime);
        m_messageCount = m_messageArray.size();
        sessions->setSyncIndex(position);
        QEVChatConnection::current()->syncHistoryCloudMessage(
            session->sessionType, session->sessionIndex, before, kPageSize);
        return;
    }
    if (session && topic->mMsgs.isEmpty() && isGroup) {
        if (!session->receiverIds)
            session->receiverIds = QList<qint64>{topic->mReceiverId};
        m_messageCount = m_messageArray.size();
        sessions->setSyncIndex(position);
        QEVChatConnection::current()->syncHistoryCloudMessage(
            session->sessionType, session->sessionIndex, QDateTime(), kPageSize);
        return;
    }
    setMessageArray(topic->mMsgs);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageLoadMoreNotify,
                                                 QVariant::fromValue(found));
}

void QEVMessageDataHandler::synHistoryMessage() {
    if (!m_topic)
        return;
    const qint64 added = m_topic->mMsgs.size() - m_messageCount;
    setMessageArray(m_topic->mMsgs);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageLoadMoreNotify,
                                                 QVariant::fromValue(added));
}

void QEVMessageDataHandler::clearTopicUnreadMsg(const QEVTopicPtr& topic) {
    if (!topic || topic->unReadMsg() <= 0)
        return;
    const qint32 old = topic->unReadMsg();
    topic->setUnReadMsg(0);
    storeUnReadCount(*topic);
    setUnReadMessageCount(m_unReadMessageCount - old);
    postMessageUpdate(nullptr);
}

void QEVMessageDataHandler::messageUpdateNotify(const QVariant& object) {
    if (!m_topic || !m_chatScreenOpen || !m_chatScreenOpen())
        return;
    const QEVTopicPtr changed = object.value<QEVTopicPtr>();
    const qint64 changedId = changed ? changed->mTopicId : 0;
    if (changedId != m_topic->mTopicId)
        return;
    setMessageArray(m_topic->mMsgs);
    clearTopicUnreadMsg(m_topic);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageRefreshNotify);
}

// ---- Conversation management

qint64 QEVMessageDataHandler::saveTopic(const QEVTopicPtr& topic) {
    if (!topic)
        return -1;
    if (!topic->mCreateTime.isValid())
        topic->mCreateTime = QEVClock::now();
    // The conversations left out are read before this one is stored, or it would be read among
    // them as a second object of its own.
    completeTopics();
    QEVSQLiteHandler::Transaction transaction(store());
    const std::optional<qint64> id = store().insertTopicWithTopic(*topic);
    if (!id) {
        qCWarning(lcFalen) << "conversation not stored";
        return -1;
    }
    if (const QList<qint64>* receivers = topic->receiverList()) {
        for (const qint64 receiver : *receivers)
            store().insertTopicReceiverInfoWithTopicId(*id, receiver);
    }
    if (!transaction.commit()) {
        qCWarning(lcFalen) << "conversation not stored";
        return -1;
    }
    topic->mTopicId = *id;
    m_topicCache.insert(topic->mTopicId, topic);
    // A new conversation's messages in memory are all it has in the store.
    m_pagedTopics.insert(topic->mTopicId);
    if (!m_topics.contains(topic)) {
        m_topics.append(topic);
        addTopicToIndex(topic);
    }
    return topic->mTopicId;
}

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
    rebuildTopicIndex();
}

void QEVMessageDataHandler::renameTopicWithId(qint64 topicId, const QString& title) {
    store().updateTopicWithName(title, topicId);
    QEVNotificationCenter::defaultCenter()->post(QEVNotifyModifyTopicTitle);
    postMessageUpdate(nullptr);
}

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

void QEVMessageDataHandler::forgetMessages(const QEVTopicPtr& topic,
                                           const QList<QEVMessagePtr>& removed) {
    QSet<qint64> done;
    const auto dropFile = [&](const QEVMessagePtr& message) {
        if (!done.contains(message->msgId)) {
            done.insert(message->msgId);
            deleteMessageContent(message);
        }
    };
    for (const QEVMessagePtr& message : std::as_const(topic->mMsgs)) {
        // A gone message's watchdog or late acknowledgement must not write under its id, which
        // a later message may get.
        if (const QEVMessagePtr pending = m_pendingSends.take(message->msgId))
            pending->cancelWaitForCheckStatus();
        if (m_messageCahe.value(message->msgId) == message)
            m_messageCahe.remove(message->msgId);
        dropFile(message);
    }
    for (const QEVMessagePtr& message : removed)
        dropFile(message);
    topic->mMsgs.clear();
}

void QEVMessageDataHandler::deleteTopic(const QEVTopicPtr& topic) {
    if (!topic)
        return;
    completeTopics();
    QEVChatConnection::current()->deleteSession(topic);
    QList<QEVMessagePtr> removed;
    if (topic->mTopicId >= 0) {
        // Messages, receivers, the row and the session's link go together or not at all: a
        // later conversation may get this id, and must find nothing of this one under it.
        QEVSQLiteHandler::Transaction transaction(store());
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

void QEVMessageDataHandler::removeTopicFromMemory(const QEVTopicPtr& topic) {
    m_topTopics.removeAll(topic);
    m_topics.removeAll(topic);
    if (m_topicCache.value(topic->mTopicId) == topic)
        m_topicCache.remove(topic->mTopicId);
    rebuildTopicIndex();
}

QEVTopicPtr QEVMessageDataHandler::groupTopicFor(const QEVContactGroupPtr& group) {
    if (QEVTopicPtr existing = getTopicWithContactId(group->groupId, qint16(group->groupType)))
        return existing;
    auto topic = std::make_shared<QEVTopicGroup>(group->groupId, qint16(group->groupType));
    topic->mTopicTilte = fittedWithoutSuffix(group->groupName, kGroupTitleWidth);
    topic->mLatestRecTime = QEVClock::now();
    return topic;
}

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

    if (checkedContacts.isEmpty()) {
        Q_EMIT noteRequested(QStringLiteral("请选择联系人"));
        return false;
    }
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

void QEVMessageDataHandler::updateMutiTopicWithDeleteContactId(qint64 userId) {
    store().deleteTopicReceiverInfoWithReceiverId(userId);
}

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
    setTopic({});
    m_messageArray.clear();
    m_currentMessage.reset();
    m_messageCount = 0;
    m_reloadScheduled = false;
    setUnReadMessageCount(0);
}

// ---- Address-book reactions

void QEVMessageDataHandler::updateTopicWithNotication(const QVariant& object) {
    // A new remark name is the title of that contact's conversation, whichever chat is open or
    // was opened last.
    if (const auto alias = aliasChangeOf(object)) {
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
    scheduleReload();
}

void QEVMessageDataHandler::contactDelete() {
    scheduleReload();
}

void QEVMessageDataHandler::scheduleReload() {
    // A burst of address-book changes reloads the conversations once, after the burst.
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    QMetaObject::invokeMethod(this, &QEVMessageDataHandler::performScheduledReload,
                              Qt::QueuedConnection);
}

void QEVMessageDataHandler::performScheduledReload() {
    if (!std::exchange(m_reloadScheduled, false))
        return;
    refreshFromAddressBook();
    postMessageUpdate(nullptr);
}

void QEVMessageDataHandler::refreshFromAddressBook() {
    // The rows of the titles the address book gives: as loading has them, from the stored
    // name or else the contact or group, and for the multi-receiver kinds their receivers.
    const QEVSQLiteResult rows = store().queryTopicTitlesFromAddressBook();
    QHash<qint64, QString> storedTitles;
    storedTitles.reserve(rows.size());
    for (int row = 0; row < rows.size(); ++row)
        storedTitles.insert(rows.int64(row, QStringLiteral("topic_id")),
                            rows.text(row, QStringLiteral("topic_name")));
    for (const QEVTopicPtr& topic : std::as_const(m_topics)) {
        const auto stored = storedTitles.constFind(topic->mTopicId);
        if (stored == storedTitles.constEnd())
            continue;
        topic->mTopicTilte = stored->isEmpty() ? fallbackTitle(*topic) : *stored;
        loadReceiversAndUpdateTitleWithTopic(topic);
    }
    // A loaded page lists the receivers the book knew: read again when it is shown, the open
    // one now.
    m_pagedTopics.clear();
    loadNewestPage(m_topic);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageRefreshNotify);
}

// ---- Sending

void QEVMessageDataHandler::sendMessage(const QEVMessagePtr& message, bool isReSend) {
    const QEVTopicPtr topic = m_topic;
    if (!topic || !message)
        return;
    // Accepted meanwhile (a late acceptance): sent again, it would reach everyone twice.
    if (isReSend && message->mOriginateMessageID() != 0)
        return;
    if (topic->mTopicId == -1 && saveTopic(topic) == -1)
        return;

    message->mReceivers.clear();
    QList<qint64> sendTo;
    const auto addReceiver = [&message](qint64 receiverId) {
        message->mReceivers.append({message->msgId, 0, receiverId, MessageState::Sending});
    };
    qint8 sendType = SendReceiverType::Person;
    switch (topic->mReceiverType) {
    case TopicReceiverType::ClassGroup:
    case TopicReceiverType::CustomGroup: {
        message->mTopicId = topic->mTopicId;
        const QEVContactGroupPtr group =
            QEVContactDataHandler::handler()->getGroup(topic->mReceiverId, topic->mReceiverType);
        if (group) {
            for (const QEVContactUserPtr& member : std::as_const(group->users))
                addReceiver(member->contactID);
        }
        sendTo = {topic->mReceiverId};
        sendType = topic->mReceiverType == TopicReceiverType::ClassGroup ? SendReceiverType::Class
                                                                         : SendReceiverType::Group;
        break;
    }
    case TopicReceiverType::MultiContact:
    case TopicReceiverType::MultiGroup:
        message->mTopicId = topic->mTopicId;
        for (const qint64 id : *topic->receiverList())
            addReceiver(id);
        sendTo = *topic->receiverList();
        break;
    case TopicReceiverType::Contact:
        message->mTopicId = topic->mTopicId;
        addReceiver(topic->mReceiverId);
        sendTo = {topic->mReceiverId};
        break;
    default:
        break;
    }

    // The connection sends the whole text, also of a message whose start alone is loaded.
    const QString whole = wholeContent(*message);
    // The newest message shown that the service has taken: it takes this one after it. An own
    // message still waiting carries this machine's time, which tells nothing of that order.
    const auto newest =
        std::find_if(topic->mMsgs.cbegin(), topic->mMsgs.cend(), [&message](const QEVMessagePtr& m) {
            return m != message && m->mOriginateMessageID() != 0;
        });
    message->sentAfter = newest != topic->mMsgs.cend() ? (*newest)->mRecvTime : QDateTime();
    if (!isReSend) {
        // A message sent now comes after everything the conversation shows, also when this
        // machine's clock lags behind the server's; the server's time replaces it on acceptance.
        if (message->sentAfter.isValid() && !(message->sentAfter < message->mRecvTime))
            message->mRecvTime = message->sentAfter.addMSecs(1);
        addMessage(message, topic, false);
        if (message->msgId == 0)
            return; // not stored: nothing to send that could ever be confirmed
        setMessageArray(topic->mMsgs);
    }
    for (QEVMessageRecevier& receiver : message->mReceivers)
        receiver.msgId = message->msgId;
    m_pendingSends.insert(message->msgId, message);
    if (message->isContentCut())
        message->setWholeText(whole);
    QEVChatConnection::current()->sendMessage(message, sendTo, sendType);
    message->holdStartOfText();
    message->startWaitForCheckStatus();
}

void QEVMessageDataHandler::processSendMessageProtocol(const QEVSendMessageProtocol& reply) {
    SendAcknowledgement ack;
    ack.clientMessageID = reply.clientMessageID;
    ack.originateMessageID = reply.originateMessageID;
    ack.recvTime = reply.recvTime;
    ack.content = reply.content;
    if (reply.terminateMessageIDs) {
        for (auto it = reply.terminateMessageIDs->cbegin(); it != reply.terminateMessageIDs->cend();
             ++it)
            ack.terminateMessageIDs.insert(it.key(), it.value());
    }
    processSendMessageProtocol(ack);
}

void QEVMessageDataHandler::processSendMessageProtocol(const SendAcknowledgement& reply) {
    // An acceptance belongs to a message the user sent that still waits for its server id. The
    // local id alone is not enough: after the sent message was deleted, a received message may
    // have been stored under the same id.
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    const auto isPendingSend = [userId](const QEVMessagePtr& message) {
        return message && message->mOriginateMessageID() == 0 && message->mSenderId == userId;
    };
    QEVMessagePtr target = m_pendingSends.take(reply.clientMessageID);
    if (!isPendingSend(target))
        target = getMessageWithMessageId(reply.clientMessageID);
    if (!isPendingSend(target))
        target.reset();
    // Not loaded (a restart came between): the stored row takes it when it is still the user's
    // message waiting for acceptance.
    const QEVMessagePtr subject =
        target ? target : store().queryMessageWithMsgId(reply.clientMessageID).value(0);
    if (!isPendingSend(subject))
        return;

    // A reply cut before its time keeps the time the message was sent with. The server took
    // the message after every message it had taken that was shown then, within the same
    // millisecond maybe.
    QDateTime time = reply.recvTime.isValid() ? reply.recvTime : subject->mRecvTime;
    if (target && target->sentAfter.isValid() && !(target->sentAfter < time))
        time = target->sentAfter.addMSecs(1);
    const bool isMedia = subject->mType == MessageContentType::Picture ||
                         subject->mType == MessageContentType::Voice;
    // Only a picture or voice changes its content, to the address it is kept at; a text's row
    // keeps the whole text (the message may hold its start alone).
    const QString content =
        isMedia && !reply.content.isEmpty() ? QString::fromUtf8(reply.content) : QString();
    QEVSQLiteHandler::Transaction transaction(store());
    if (store().updateSentMessageWithMsgId(reply.clientMessageID, userId, reply.originateMessageID,
                                           content, time) != 1)
        return;
    const QList<QEVMessageRecevier> receivers =
        target ? target->mReceivers : store().queryMessageStateWithMsgId(reply.clientMessageID);
    for (const QEVMessageRecevier& receiver : receivers) {
        store().updateMessageWithMsgState(qint32(MessageState::Accepted),
                                          reply.terminateMessageIDs.value(receiver.receiverId, 0),
                                          reply.clientMessageID, receiver.receiverId);
    }
    if (!transaction.commit() || !target)
        return;
    // Memory follows what was stored. A picture or voice now named by its address is shown from
    // there, so the chat is told even when the message keeps its place.
    const bool contentChanged = !content.isNull() && target->mContent != content;
    // Its watchdog ran out first: the chat shows it as not sent until it is told.
    const bool late = !target->isWaitingForCheckStatus();
    target->mRecvTime = time;
    if (contentChanged)
        target->mContent = content;
    for (QEVMessageRecevier& receiver : target->mReceivers) {
        receiver.sessionID = reply.terminateMessageIDs.value(receiver.receiverId, 0);
        receiver.msgState = MessageState::Accepted;
    }
    target->setMOriginateMessageID(reply.originateMessageID);
    // With the server's time and id the message may belong elsewhere among the others.
    const QEVTopicPtr topic = getTopicWithTopicId(target->mTopicId);
    if (topic && (topic->reorderMsg(target) || contentChanged || late))
        postMessageUpdate(topic);
}

// ---- Receiving

QString QEVMessageDataHandler::wholeContent(const QEVMessage& message) const {
    if (!message.isContentCut())
        return message.mContent;
    // Gone from the store meanwhile: the start is all there is.
    return store().queryMessageContentWithMsgId(message.msgId).value_or(message.mContent);
}

bool QEVMessageDataHandler::containsMessage(const QEVMessagePtr& message) const {
    // Server ids are the sender's: another sender's message may carry the same one. Id 0 is a
    // message the server has not accepted yet and names none.
    if (!message || message->mOriginateMessageID() == 0)
        return false;
    for (const QEVMessagePtr& loaded : m_messageCahe) {
        if (loaded->isEqual(*message) && loaded->mSenderId == message->mSenderId)
            return true;
    }
    return false;
}

bool QEVMessageDataHandler::processReceiverMessage(const QEVMessagePtr& message) {
    return receiveOne(message) == Received::Added;
}

QEVMessageDataHandler::Received QEVMessageDataHandler::receiveOne(const QEVMessagePtr& message) {
    QEVTopicPtr topic;
    const Received prepared = prepareReceived(message, &topic);
    if (prepared != Received::Added)
        return prepared;
    addMessage(message, topic, true);
    if (message->msgId != 0)
        return Received::Added;
    // Another client of this folder may have stored it meanwhile: the insert leaves it alone.
    return store().holdsMessage(message->mOriginateMessageID(), message->mSenderId)
               ? Received::Held
               : Received::Failed;
}

QEVMessageDataHandler::Received QEVMessageDataHandler::prepareReceived(const QEVMessagePtr& message,
                                                                      QEVTopicPtr* out) {
    if (!message)
        return Received::Dropped;
    // Without its store the address book is empty: nobody would be known.
    if (!store().db())
        return Received::Failed;
    const QEVContactUserPtr sender =
        QEVContactDataHandler::handler()->getContact(message->mSenderId);
    if (!sender)
        return Received::Dropped;
    // A copy the server delivers again (a lost acknowledgement) is stored once.
    if (store().holdsMessage(message->mOriginateMessageID(), message->mSenderId))
        return Received::Held;
    QEVTopicPtr topic = getTopicWithContactId(sender->contactID, TopicReceiverType::Contact);
    if (!topic) {
        topic = std::make_shared<QEVTopic>(sender->contactID, TopicReceiverType::Contact);
        topic->mTopicTilte = titleForContact(*sender);
        topic->mLatestRecTime = message->mRecvTime;
        if (saveTopic(topic) == -1)
            return Received::Failed;
    }
    // The message keeps the service's time, to the millisecond: pushed, pulled or paged, now or
    // after a restart, a conversation shows its messages in the order the service took them in.
    message->mTopicId = topic->mTopicId;
    *out = topic;
    return Received::Added;
}

void QEVMessageDataHandler::processReceiverMessageInBackground(
    const QEVMessagePtr& message, QObject* context, std::function<void(ReceiveResult)> done) {
    ReceiveResult result;
    if (!message || containsMessage(message)) {
        done(result);
        return;
    }
    QEVTopicPtr topic;
    const Received prepared = prepareReceived(message, &topic);
    if (prepared != Received::Added) {
        if (prepared == Received::Failed)
            result.failed.append(message);
        done(result);
        return;
    }
    QPointer<QEVMessageDataHandler> self(this);
    QPointer<QObject> guard(context);
    store().insertMessageInBackground(
        message, this, [self, guard, message, topic, done](std::optional<qint64> id, bool held) {
            ReceiveResult result;
            if (held) {
                // Stored meanwhile by another client of this folder.
            } else if (id) {
                message->msgId = *id;
                self->m_messageCahe.insert(*id, message);
                self->completeTopics();
                if (!self->m_topics.contains(topic)) {
                    self->m_topics.append(topic);
                    self->m_topicCache.insert(topic->mTopicId, topic);
                    self->addTopicToIndex(topic);
                }
                self->fileStoredMessage(message, topic, true);
                result.added.append(message);
            } else {
                result.failed.append(message);
            }
            if (guard)
                done(result);
        });
}

QEVMessageDataHandler::ReceiveResult
QEVMessageDataHandler::processReceiverMessages(const QList<QEVMessagePtr>& messages) {
    ReceiveResult result;
    UpdateBatch batch(this);
    QSet<QPair<qint64, qint64>> seen;
    for (const QEVMessagePtr& message : messages) {
        if (!message)
            continue;
        const qint64 serverId = message->mOriginateMessageID();
        const QPair<qint64, qint64> key{serverId, message->mSenderId};
        if (serverId != 0 && seen.contains(key))
            continue;
        seen.insert(key);
        if (containsMessage(message))
            continue;
        switch (receiveOne(message)) {
        case Received::Added:
            result.added.append(message);
            break;
        case Received::Failed:
            result.failed.append(message);
            break;
        case Received::Held:
        case Received::Dropped:
            break;
        }
    }
    // Rolled back: nothing of the batch was kept.
    if (!batch.commit()) {
        result.failed += result.added;
        result.added.clear();
    }
    return result;
}

void QEVMessageDataHandler::setMessageState(qint64 terminateId, qint32 state) {
    // Every receiver row not yet acknowledged has terminate id 0: a report naming 0 names none.
    if (terminateId == 0)
        return;
    store().updateMessageWithMsgState(state, terminateId);
}

// ---- Adding messages

void QEVMessageDataHandler::insertMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic,
                                          bool isUnRead) {
    addMessage(message, topic, isUnRead);
}

void QEVMessageDataHandler::addMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic,
                                       bool isUnRead) {
    if (!message || !topic)
        return;
    completeTopics();
    if (!m_topics.contains(topic)) {
        m_topics.append(topic);
        m_topicCache.insert(topic->mTopicId, topic);
        addTopicToIndex(topic);
    }
    if (!insertMessage(message))
        return;
    fileStoredMessage(message, topic, isUnRead);
}

void QEVMessageDataHandler::fileStoredMessage(const QEVMessagePtr& message,
                                              const QEVTopicPtr& topic, bool isUnRead) {
    // Its row holds the whole text now; memory keeps what rows show of it.
    message->holdStartOfText();
    if (isUnRead)
        setUnReadMessageCount(m_unReadMessageCount + 1);
    topic->addMsg(message, isUnRead);
    if (isUnRead)
        storeUnReadCount(*topic);
    postMessageUpdate(topic);
}

bool QEVMessageDataHandler::insertMessage(const QEVMessagePtr& message) {
    if (!message)
        return false;
    if (!message->mRecvTime.isValid())
        message->mRecvTime = QEVClock::now();
    QEVSQLiteHandler::Transaction transaction(store());
    const std::optional<qint64> id = store().insertMessageWithMessage(*message);
    if (!id)
        return false;
    for (QEVMessageRecevier& receiver : message->mReceivers) {
        receiver.msgId = *id;
        store().insertMessageStateWithMsgId(*id, 0, receiver.receiverId, qint32(receiver.msgState));
    }
    if (!transaction.commit())
        return false;
    message->msgId = *id;
    m_messageCahe.insert(*id, message);
    return true;
}

// ---- Deleting and replying

void QEVMessageDataHandler::deleteMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic) {
    if (!message || !topic)
        return;
    const qsizetype index = topic->mMsgs.indexOf(message); // this object, not an equal one
    if (index < 0)
        return;
    QEVSQLiteHandler::Transaction transaction(store());
    store().deleteMessageWithMsgId(message->msgId);
    store().deleteMessageStateWithMsgId(message->msgId);
    if (!transaction.commit()) {
        qCWarning(lcFalen) << "message not deleted in the store";
        return;
    }
    deleteMessageContent(message);
    topic->mMsgs.removeAt(index);
    if (m_messageCahe.value(message->msgId) == message)
        m_messageCahe.remove(message->msgId);
    // Its watchdog must not write under an id a later message may get.
    message->cancelWaitForCheckStatus();
    m_pendingSends.remove(message->msgId);
    // A message the server never accepted is nothing the server could delete.
    if (message->mOriginateMessageID() != 0)
        QEVChatConnection::current()->deleteMessage(message);
    postMessageUpdate(topic);
}

void QEVMessageDataHandler::deleteNoteMessages() {
    for (const QEVMessagePtr& message : std::as_const(m_messageArray)) {
        if (message->mType != MessageContentType::LocalNote)
            continue;
        if (m_topic)
            m_topic->mMsgs.removeOne(message);
        m_messageCahe.remove(message->msgId);
        store().deleteMessageWithMsgId(message->msgId);
        store().deleteMessageStateWithMsgId(message->msgId);
    }
    if (m_topic)
        setMessageArray(m_topic->mMsgs);
    postMessageUpdate(nullptr);
}

QString QEVMessageDataHandler::mediaFileOfMessage(const QEVMessage& message) {
    // Only pictures and voices own a file; a text names nothing, whatever it says.
    if (message.mType != MessageContentType::Picture && message.mType != MessageContentType::Voice)
        return {};
    if (message.mType == MessageContentType::Voice && !QUrl(message.mContent).scheme().isEmpty())
        return Utils::cachePathForVoice(message.mContent);
    const QString name = message.mContent.mid(message.mContent.lastIndexOf(QLatin1Char('/')) + 1);
    if (!isPlainFileName(name))
        return {};
    const QDir cache(QEVEnvironment::cacheDirectory());
    const QString path = cache.absoluteFilePath(name);
    if (QFileInfo(path).absolutePath() != cache.absolutePath())
        return {};
    return path;
}

void QEVMessageDataHandler::deleteMessageContent(const QEVMessagePtr& message) {
    if (!message)
        return;
    const QString path = mediaFileOfMessage(*message);
    if (path.isEmpty())
        return;
    // Another stored message with the same server id (a resent copy) still shows the file.
    if (message->mOriginateMessageID() != 0 &&
        !store().queryMessageWithOriginateId(message->mOriginateMessageID()).isEmpty())
        return;
    QFile::remove(path);
}

void QEVMessageDataHandler::quickReply(const QEVMessagePtr& message, const QString& text) {
    if (!message)
        return;
    // Without a connection the reply is not sent (the connection tells the user so); the
    // message must not show as answered.
    QEVChatConnection* connection = QEVChatConnection::current();
    const bool sent = connection->isConnected();
    const QString previous = std::exchange(message->replyContent, text);
    connection->quickReplyMessage(message);
    if (!sent) {
        message->replyContent = previous;
        return;
    }
    message->reply = MessageReplyState::Replied;
    store().updateMessageWithReplyState(qint32(MessageReplyState::Replied), text, message->msgId);
}

void QEVMessageDataHandler::processSendMessageInvalidReciver(qint64 msgId) {
    const QEVMessagePtr message = getMessageWithMessageId(msgId);
    const QEVTopicPtr topic = getTopicWithMessageId(msgId);
    if (!message || !topic)
        return;
    auto note = std::make_shared<QEVMessage>();
    note->mType = MessageContentType::LocalNote;
    note->mContent = QLatin1String("");
    note->mRecvTime = QEVClock::now();
    note->mSenderId = message->mSenderId;
    note->mReceivers = message->mReceivers;
    note->mTopicId = topic->mTopicId;
    addMessage(note, topic, false);
}
