#pragma once

#include "entity/QEVTopic.h"
#include "entity/SessionInfo.h"

#include <QList>
#include <QPair>
#include <QSet>

#include <optional>

//! The cloud-history sessions of the signed-in user, in the order the server listed them, with
//! the position of the session whose page is being fetched. One shared instance.
class QEVSyncSessionManager {
public:
    //! The one manager; creation is thread-safe.
    static QEVSyncSessionManager* instance();
    //! Test-only: empties the manager.
    static void resetForTesting();

    QList<SessionInfoPtr>& sessions() { return m_sessions; }
    void setSessions(const QList<SessionInfoPtr>& sessions) { m_sessions = sessions; }
    qint64 syncIndex() const { return m_syncIndex; }
    void setSyncIndex(qint64 index) { m_syncIndex = index; }

    //! Appends a session that is not none.
    void addSession(const SessionInfoPtr& session) {
        if (session)
            m_sessions.append(session);
    }
    //! Reads the stored sessions (with their stored participants) when none are in memory.
    void loadSessions();
    //! Replaces all stored sessions by the list; false when the store kept the old ones.
    bool saveData();
    //! A new list of sessions from the server replaces the stored one, every session still to
    //! get its newest page; all or nothing.
    bool recordSessions(const QList<SessionInfoPtr>& sessions);
    //! The sessions (index, type) whose newest page has not arrived yet: a page that failed or
    //! never came, a synchronisation cut short. The position an earlier version kept of a
    //! synchronisation it left cut short is taken over as the sessions from there on.
    QSet<QPair<qint64, qint8>> pendingSessions();
    //! Writes the session's conversation to its stored row (found by index and type).
    void updateTopicId(const SessionInfo& session);
    //! The stored session of a conversation with the conversation's contact ids, or none.
    SessionInfoPtr getSessionByTopic(const QEVTopic& topic);
    //! Points every session of a deleted conversation at no conversation, in memory and store,
    //! so a later conversation that gets the same id never inherits its history.
    void detachSessionsOfTopic(qint64 topicId);
    //! Empties the list and the index; the stored rows stay.
    void logout();

private:
    QEVSyncSessionManager() = default;
    QList<SessionInfoPtr> m_sessions;
    qint64 m_syncIndex = 0;
};
