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
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    m_sessions = store.querySessions();
    // The participants the server listed, where they were kept: the pages of a synchronisation
    // that goes on after a restart file the user's own messages by them.
    for (const SessionInfoPtr& session : std::as_const(m_sessions))
        session->receiverIds = store.querySessionReceivers(*session);
}

bool QEVSyncSessionManager::saveData() {
    return QEVSQLiteHandler::handler().insertMessageSyncSessionWithSessions(m_sessions);
}

bool QEVSyncSessionManager::recordSessions(const QList<SessionInfoPtr>& sessions) {
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    QEVSQLiteHandler::Transaction transaction(store);
    m_sessions = sessions;
    return saveData() && store.noteSessionsPending(sessions) && transaction.commit();
}

QSet<QPair<qint64, qint8>> QEVSyncSessionManager::pendingSessions() {
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (const std::optional<qint64> next = store.queryMessageSyncProgress()) {
        QEVSQLiteHandler::Transaction transaction(store);
        const bool inList = *next >= 0 && *next < m_sessions.size();
        const QList<SessionInfoPtr> rest = inList ? m_sessions.mid(*next) : QList<SessionInfoPtr>();
        if (store.noteSessionsPending(rest) && store.updateMessageSyncProgress(std::nullopt))
            transaction.commit();
    }
    return store.queryPendingSessions();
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
