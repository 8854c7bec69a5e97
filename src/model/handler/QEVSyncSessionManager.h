#pragma once

#include "entity/QEVTopic.h"
#include "entity/SessionInfo.h"

#include <QList>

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
    //! The position of the next session whose newest page the first synchronisation still has
    //! to fetch; none when every page has arrived.
    std::optional<qint64> pendingSyncIndex() const;
    //! Keeps where the first synchronisation stands (none: done), so that it resumes there
    //! after a dropped connection or a restart.
    bool saveSyncProgress(std::optional<qint64> nextIndex);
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
