// Older messages of the open conversation: from the store, then from the cloud history of the
// sessions filed into it, each paged back by its own progress, without a gap above what the chat
// shows.
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"

#include <QSet>

using namespace messagedata;

QEVMessageDataHandler::HistoryBoundary
QEVMessageDataHandler::historyBoundary(const QEVTopic& topic) const {
    HistoryBoundary out;
    QSet<QPair<qint64, qint8>> filed;
    for (const QPair<qint64, qint8>& key : store().querySessionsFiledInTopic(topic.mTopicId))
        filed.insert(key);
    SessionInfoPtr unpaged;
    for (const SessionInfoPtr& session : QEVSyncSessionManager::instance()->sessions()) {
        if (!session
            || (session->topicId != topic.mTopicId
                && !filed.contains({session->sessionIndex, session->sessionType})))
            continue;
        if (store().querySessionReachedItsStart(*session))
            continue;
        const std::optional<QDateTime> reached = store().querySessionOldestTime(*session);
        if (!reached) {
            // Fetched before its progress was kept: asked after the others, from the oldest
            // message held.
            if (!unpaged)
                unpaged = session;
            continue;
        }
        // The session that reached least far back bounds what may show, and is asked next.
        if (!out.floor || *reached > *out.floor) {
            out.floor = reached;
            out.next = session;
            out.nextBefore = *reached;
        }
    }
    if (!out.next && unpaged) {
        out.next = unpaged;
        if (!topic.mMsgs.isEmpty())
            out.nextBefore = topic.mMsgs.last()->mRecvTime;
    }
    return out;
}

std::optional<QDateTime> QEVMessageDataHandler::historyFloor(const QEVTopic& topic) const {
    return historyBoundary(topic).floor;
}

void QEVMessageDataHandler::trimToFloor(QEVTopic& topic, const std::optional<QDateTime>& floor) {
    if (!floor)
        return;
    qsizetype keep = topic.mMsgs.size();
    while (keep > 0 && topic.mMsgs.at(keep - 1)->mRecvTime < *floor)
        --keep;
    // The newest message stays whatever the floor says: a conversation cleared since its pages
    // came holds none from the floor on, and is still shown.
    if (keep > 0 && keep < topic.mMsgs.size())
        topic.mMsgs.resize(keep);
}

void QEVMessageDataHandler::fetchLoadMoreMessages() {
    const QEVTopicPtr topic = m_topic;
    if (!topic)
        return;
    // One pull at a time: the chat asks again only once the last one was announced.
    if (m_olderPull && m_olderPull->waiting && m_olderPull->topicId == topic->mTopicId)
        return;
    loadNewestPage(topic);
    trimToFloor(*topic, historyFloor(*topic));
    m_messageCount = m_messageArray.size();
    m_olderPull = OlderPull{};
    m_olderPull->topicId = topic->mTopicId;
    // What the chat shows is what memory holds of the conversation.
    m_olderPull->shownBefore = topic->mMsgs.size();
    continueOlderPull();
}

void QEVMessageDataHandler::synHistoryMessage(const QVariant& object) {
    const auto reply = object.value<std::shared_ptr<QEVSyncCloudMessageProtocol>>();
    // Tips pages come here as well; a chat pull waits for a page of a chat session.
    if (!m_olderPull || !m_olderPull->waiting || !reply || !SessionType::isChat(reply->sessionType))
        return;
    continueOlderPull();
}

void QEVMessageDataHandler::continueOlderPull() {
    const QEVTopicPtr topic = m_topic;
    m_olderPageWait->stop();
    if (!m_olderPull)
        return;
    m_olderPull->waiting = false;
    // The chat that asked is gone: the page is stored, nobody is told.
    if (!topic || topic->mTopicId != m_olderPull->topicId) {
        m_olderPull.reset();
        return;
    }
    for (;;) {
        const HistoryBoundary boundary = historyBoundary(*topic);
        trimToFloor(*topic, boundary.floor);
        if (topic->mMsgs.size() - m_olderPull->shownBefore >= kPageSize)
            break;
        if (loadMoreMsg(topic, boundary.floor) > 0)
            continue;
        if (boundary.next && askOlderPage(topic, boundary))
            return;
        break;
    }
    finishOlderPull();
}

bool QEVMessageDataHandler::askOlderPage(const QEVTopicPtr& topic,
                                         const HistoryBoundary& boundary) {
    const SessionInfoPtr& session = boundary.next;
    const QPair<qint64, qint8> key{session->sessionIndex, session->sessionType};
    // A page that moved nothing would be asked for ever.
    if (key == m_olderPull->asked && boundary.nextBefore == m_olderPull->askedBefore)
        return false;
    QEVChatConnection* connection = QEVChatConnection::current();
    if (!connection->isConnected())
        return false;
    if (!session->receiverIds) {
        // The participants file the user's own messages of the page: a person's session is
        // the person; otherwise the receivers of the oldest message held, or the group.
        QList<qint64> ids;
        if (topic->mReceiverType == TopicReceiverType::Contact || topic->mMsgs.isEmpty()) {
            ids.append(topic->mReceiverId);
        } else {
            for (const QEVMessageRecevier& receiver :
                 std::as_const(topic->mMsgs.last()->mReceivers))
                ids.append(receiver.receiverId);
        }
        session->receiverIds = ids;
    }
    QEVSyncSessionManager* sessions = QEVSyncSessionManager::instance();
    sessions->setSyncIndex(sessions->sessions().indexOf(session));
    m_olderPull->asked = key;
    m_olderPull->askedBefore = boundary.nextBefore;
    m_olderPull->waiting = true;
    m_olderPageWait->start(kOlderPageTimeoutMs);
    connection->syncHistoryCloudMessage(session->sessionType, session->sessionIndex,
                                        boundary.nextBefore, kPageSize);
    return true;
}

void QEVMessageDataHandler::finishOlderPull() {
    m_olderPageWait->stop();
    if (!m_olderPull)
        return;
    const qint64 shownBefore = m_olderPull->shownBefore;
    m_olderPull.reset();
    if (!m_topic)
        return;
    const qint64 added = std::max<qint64>(0, m_topic->mMsgs.size() - shownBefore);
    setMessageArray(m_topic->mMsgs);
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageLoadMoreNotify,
                                                 QVariant::fromValue(added));
}
