#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"
#include "model/handler/QEVSharedInstance.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "store/QEVSQLiteHandler.h"

using namespace messagedata;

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
