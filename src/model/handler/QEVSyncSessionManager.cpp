#include "model/handler/QEVSyncSessionManager.h"
#include "model/handler/QEVSharedInstance.h"

#include "store/QEVSQLiteHandler.h"

#include <memory>

QEVSyncSessionManager* QEVSyncSessionManager::instance() {
    return QEVSharedInstance<QEVSyncSessionManager>::get(
        [] { return new QEVSyncSessionManager(); });
}

void QEVSyncSessionManager::resetForTesting() {
    QEVSharedInstance<QEVSyncSessionManager>::reset();
}

void QEVSyncSessionManager::loadSessions() {
    if (!m_sessions.isEmpty())
        return;
    m_sessions = QEVSQLiteHandler::handler().querySessions();
}

void QEVSyncSessionManager::saveData() {
    QEVSQLiteHandler::handler().insertMessageSyncSessionWithSessions(m_sessions);
}

void QEVSyncSessionManager::updateTopicId(const SessionInfo& session) {
    QEVSQLiteHandler::handler().updateMessageSyncSessionWithSessionInfo(session);
}

SessionInfoPtr QEVSyncSessionManager::getSessionByTopic(const QEVTopic& topic) {
    SessionInfoPtr session = QEVSQLiteHandler::handler().querySessionWithTopicId(topic.mTopicId);
    if (session)
        session->receiverIds = topic.getContactIds();
    return session;
}

void QEVSyncSessionManager::detachSessionsOfTopic(qint64 topicId) {
    if (topicId < 0)
        return;
    for (const SessionInfoPtr& stored : QEVSQLiteHandler::handler().querySessions()) {
        if (stored->topicId != topicId)
            continue;
        stored->topicId = -1;
        updateTopicId(*stored);
    }
    for (const SessionInfoPtr& session : std::as_const(m_sessions)) {
        if (session->topicId == topicId)
            session->topicId = -1;
    }
}

void QEVSyncSessionManager::logout() {
    m_sessions.clear();
    m_syncIndex = 0;
}
