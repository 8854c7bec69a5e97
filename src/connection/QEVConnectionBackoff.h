#pragma once

#include <QHash>
#include <QtGlobal>

//! Every wait of the connection that grows while a failure lasts: before it is made again after
//! a connection lost, before a restart for a reply that never came, and before received messages
//! the store refused are written again. Bookkeeping on the steady clock only; the connection
//! applies it. A server that cannot be reached, or that never answers a command, costs a few
//! connections, not one a second or one per timeout; a store that stays refused costs a try
//! every few seconds.
class QEVConnectionBackoff {
public:
    //! Attempts that end without a sign-in double the wait before the next, up to this (or the
    //! configured delay when that is longer).
    static constexpr int kReconnectLastMs = 30000;
    //! Restarts for one kind of reply that stays unanswered after a restart wait this long after
    //! the restart before (`server/unansweredRestartMs` sets it), doubling up to the last: a
    //! command the server never answers costs about twelve sign-ins an hour.
    static constexpr int kUnansweredRestartFirstMs = 30 * 1000;
    static constexpr int kUnansweredRestartLastMs = 5 * 60 * 1000;
    //! A kind neither answered nor restarted for this long starts afresh.
    static constexpr int kUnansweredSeriesMs = 60 * 60 * 1000;
    //! Received messages the store could not keep are written again after this back-off (at once
    //! when the store is back), doubled while it keeps failing up to the last, until the store
    //! keeps a batch again.
    static constexpr int kPullRetryFirstMs = 1000;
    static constexpr int kPullRetryLastMs = 16000;

    //! The wait before the next attempt: `configuredMs` after a sign-in (or before any attempt)
    //! and after the first attempt that failed, doubled for each further one.
    int reconnectDelay(int configuredMs) const;
    //! A connection ended before its sign-in succeeded (or was never made).
    void attemptFailed() { ++m_failedAttempts; }
    //! A sign-in succeeded: the next connection lost is made again after the configured delay.
    void signedIn() { m_failedAttempts = 0; }
    int failedAttempts() const { return m_failedAttempts; }
    //! Whether `delayMs` differs from the wait the last call returned true for (logged once per
    //! change).
    bool isNewDelay(int delayMs);

    //! When a restart for an overdue reply `kind` may come (steady ms): at once the first time,
    //! and while the kind has been answered since its last restart; otherwise the back-off after
    //! that restart.
    qint64 restartAllowedAt(qint16 kind, qint64 nowMs) const;
    //! The connection starts again at `nowMs` because a reply `kind` is overdue; how many times
    //! it did so for the kind since it was last answered.
    int restarted(qint16 kind, int firstGapMs, qint64 nowMs);
    //! A reply `kind` came: the server answers it again.
    void answered(qint16 kind) { m_series.remove(kind); }
    //! Whether any restart for an unanswered reply came yet.
    bool hasRestarted() const { return !m_series.isEmpty(); }

    //! The store refused received messages (again): the wait before they are written again.
    int pullRefused();
    //! The back-off of the last try again; 0 while the store keeps what comes.
    int pullRetryDelay() const { return m_pullRetryMs; }
    //! The store kept a batch: the next failure starts the back-off afresh.
    void pullKept() { m_pullRetryMs = 0; }

private:
    struct Series {
        //! Restarts for this kind since it was last answered.
        int restarts = 0;
        qint64 lastAt = 0;
        //! The wait after lastAt before the next restart for this kind.
        qint64 gapMs = 0;
    };

    int m_failedAttempts = 0;
    int m_loggedDelay = -1;
    QHash<qint16, Series> m_series;
    //! Kept across connections: one that ends meanwhile does not start the back-off afresh.
    int m_pullRetryMs = 0;
};
