#include "connection/QEVConnectionBackoff.h"

#include <QList>

#include <gtest/gtest.h>

// A server that cannot be reached is tried after the configured delay, then after twice the wait
// before, up to half a minute; a delay configured longer stays as it is. A sign-in ends it.
TEST(QEVConnectionBackoffTest, FailedAttemptsDoubleTheWaitUntilASignIn) {
    struct Case {
        int configuredMs;
        QList<int> waits; // before any attempt, then after each failed one
    };
    const Case cases[] = {
        {1000, {1000, 1000, 2000, 4000, 8000, 16000, 30000, 30000}},
        {100, {100, 100, 200, 400, 800, 1600, 3200, 6400}},
        {60000, {60000, 60000, 60000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configuredMs);
        QEVConnectionBackoff backoff;
        QList<int> waits;
        for (qsizetype i = 0; i < c.waits.size(); ++i) {
            waits << backoff.reconnectDelay(c.configuredMs);
            backoff.attemptFailed();
        }
        EXPECT_EQ(waits, c.waits);
        backoff.signedIn();
        EXPECT_EQ(backoff.reconnectDelay(c.configuredMs), c.configuredMs);
    }
    // Many failures in a row neither overflow nor go past the last wait.
    QEVConnectionBackoff backoff;
    for (int i = 0; i < 100; ++i)
        backoff.attemptFailed();
    EXPECT_EQ(backoff.reconnectDelay(1000), QEVConnectionBackoff::kReconnectLastMs);
}

// The first restart for a lost reply comes at once; a kind lost again after it backs off from
// the first gap, doubling to five minutes, so a command never answered costs about twelve
// sign-ins an hour. An answer of the kind, or an hour without a restart for it, ends its series;
// other kinds have their own.
TEST(QEVConnectionBackoffTest, RestartsBackOffOnlyWhileTheSameKindStaysUnanswered) {
    constexpr int first = 30000;
    constexpr qint16 feed = 0x4104;
    constexpr qint16 page = 0x4116;
    QEVConnectionBackoff backoff;
    qint64 now = 1000;
    EXPECT_EQ(backoff.restartAllowedAt(feed, now), now);
    QList<qint64> gaps;
    qint64 last = now;
    for (int i = 0; i < 8; ++i) {
        backoff.restarted(feed, first, now);
        last = now;
        now += 1;
        now = backoff.restartAllowedAt(feed, now);
        gaps << now - last;
    }
    EXPECT_EQ(gaps, (QList<qint64>{30000, 60000, 120000, 240000, 300000, 300000, 300000, 300000}));
    // Another kind is restarted for at once.
    EXPECT_EQ(backoff.restartAllowedAt(page, now), now);

    backoff.answered(feed);
    EXPECT_EQ(backoff.restartAllowedAt(feed, now), now);

    backoff.restarted(feed, first, now);
    EXPECT_EQ(backoff.restartAllowedAt(feed, now + 1), now + first);
    const qint64 anHourLater = now + QEVConnectionBackoff::kUnansweredSeriesMs;
    EXPECT_EQ(backoff.restartAllowedAt(feed, anHourLater), anHourLater);
    backoff.restarted(feed, first, anHourLater);
    EXPECT_EQ(backoff.restartAllowedAt(feed, anHourLater + 1), anHourLater + first);
}

// What the store refused is written again after a second, then after twice the wait before, up
// to sixteen seconds; a batch kept starts the next series at a second again.
TEST(QEVConnectionBackoffTest, StoreRefusalsDoubleTheWaitUntilABatchIsKept) {
    QEVConnectionBackoff backoff;
    EXPECT_EQ(backoff.pullRetryDelay(), 0);
    QList<int> waits;
    for (int i = 0; i < 7; ++i)
        waits << backoff.pullRefused();
    EXPECT_EQ(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 16000, 16000}));
    backoff.pullKept();
    EXPECT_EQ(backoff.pullRetryDelay(), 0);
    EXPECT_EQ(backoff.pullRefused(), QEVConnectionBackoff::kPullRetryFirstMs);
}
