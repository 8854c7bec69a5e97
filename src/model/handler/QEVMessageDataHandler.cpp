#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"
#include "model/handler/QEVSharedInstance.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"

using namespace messagedata;

// ---- Batches

struct QEVMessageDataHandler::UpdateBatch::StoreScope {
    QEVSQLiteHandler::Transaction transaction{store()};
    bool done = false;
};

QEVMessageDataHandler::UpdateBatch::UpdateBatch(QEVMessageDataHandler* handler)
    : m_handler(handler) {
    if (m_handler->m_batchDepth++ == 0) {
        m_store = std::make_unique<StoreScope>();
        m_handler->m_batchChangedMemory = false;
    }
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
    const bool changedMemory = std::exchange(m_handler->m_batchChangedMemory, false);
    if (m_store->transaction.commit())
        return true;
    // Memory went ahead of the store: take the conversations back from what was kept. A batch
    // whose first write was refused (the store held by another program) left memory alone.
    if (changedMemory) {
        // Once while the store keeps refusing, not at every try.
        if (!QEVStoreWatch::instance()->isFailing())
            qCWarning(lcFalen) << "message batch not stored; conversations reloaded";
        m_handler->loadTopics();
    }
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
    // What the store held back goes now, not after the next retry's wait.
    center->observe(QEVNotifyStoreBack, this, [this](const QVariant&) {
        if (heldCount() > 0)
            writeHeld();
    });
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
