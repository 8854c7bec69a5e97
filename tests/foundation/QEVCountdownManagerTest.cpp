/*
 * Drives the shared countdown manager on a hand-moved clock and records each number its blocks are
 * told. Registering ties an id to a length and a block, which is called at once; starting tells
 * the full length, then one less per second until 0 ends it. Stopping rewinds to the full length.
 * The clock moves through m_timeline.advance, so the recorded lists are exact.
 */
#include "foundation/QEVCountdownManager.h"
#include "foundation/QEVManualTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class QEVCountdownManagerTest : public ::testing::Test {
protected:
    void SetUp() override { QEVCountdownManager::resetForTesting(); }
    void TearDown() override { QEVCountdownManager::resetForTesting(); }
    static QEVCountdownManager* manager() { return QEVCountdownManager::manager(); }
    // The block keeps a reference, so the vector must outlive the registration that uses it.
    QEVCountdownManager::RefreshBlock recorder(std::vector<qint64>& seen)
    {
        return [&seen](qint64 s) { seen.push_back(s); };
    }
    // Built before SetUp and destroyed after TearDown, so it exists during both resets of the
    // manager.
    QEVManualTimeline m_timeline;
};

TEST_F(QEVCountdownManagerTest, CountsDownOncePerSecondToZero)
{
    std::vector<qint64> seen;
    manager()->registerTaskWithID(1000, 3, recorder(seen));
    EXPECT_EQ(seen, (std::vector<qint64>{0})); // registered, nothing remains yet
    manager()->startTaskWithID(1000);
    EXPECT_TRUE(manager()->isRunning(1000));
    m_timeline.advance(999);
    EXPECT_EQ(seen, (std::vector<qint64>{0, 3}));
    // Going from 999 ms to 10,999 ms passes the ticks at 1, 2 and 3 seconds; nothing more is told
    // after 0.
    m_timeline.advance(10'000);
    EXPECT_EQ(seen, (std::vector<qint64>{0, 3, 2, 1, 0}));
    EXPECT_FALSE(manager()->isRunning(1000));
    EXPECT_EQ(m_timeline.activeTimerCount(), 0);

    // A finished countdown starts again at its full length.
    manager()->startTaskWithID(1000);
    m_timeline.advance(1000);
    EXPECT_EQ(seen, (std::vector<qint64>{0, 3, 2, 1, 0, 3, 2}));
}

TEST_F(QEVCountdownManagerTest, StartWhileRunningDoesNothingAndStopRewinds)
{
    std::vector<qint64> seen;
    manager()->registerTaskWithID(7, 60, recorder(seen));
    manager()->startTaskWithID(7);
    m_timeline.advance(2000);
    manager()->startTaskWithID(7);
    EXPECT_EQ(seen, (std::vector<qint64>{0, 60, 59, 58}));

    manager()->stopTaskWithID(7);
    EXPECT_EQ(seen.back(), 60); // told the full length, not 0
    EXPECT_EQ(manager()->remainSeconds(7), 60);
    EXPECT_FALSE(manager()->isRunning(7));
    m_timeline.advance(5000);
    EXPECT_EQ(seen.size(), 5u);

    manager()->startTaskWithID(7);
    m_timeline.advance(1000);
    // The first 60 of the pair comes from the stop, the second from the new start; the 58 reached
    // before is forgotten.
    EXPECT_EQ(seen, (std::vector<qint64>{0, 60, 59, 58, 60, 60, 59}));
}

TEST_F(QEVCountdownManagerTest, ReRegisteringARunningCountdownReattachesItsBlock)
{
    std::vector<qint64> oldScreen;
    std::vector<qint64> newScreen;
    manager()->registerTaskWithID(1, 10, recorder(oldScreen));
    manager()->startTaskWithID(1);
    m_timeline.advance(4000);
    manager()->registerTaskWithID(1, 99, recorder(newScreen)); // the length stays 10
    // 10 less the 4 seconds gone: the new block learns at once where the countdown stands.
    EXPECT_EQ(newScreen, (std::vector<qint64>{6}));
    m_timeline.advance(2000);
    EXPECT_EQ(newScreen, (std::vector<qint64>{6, 5, 4}));
    EXPECT_EQ(oldScreen.back(), 6);
    manager()->stopTaskWithID(1);
    EXPECT_EQ(newScreen.back(), 10);
}

TEST_F(QEVCountdownManagerTest, UnknownIdsAndMissingBlocksChangeNothing)
{
    manager()->registerTaskWithID(5, 10, nullptr);
    EXPECT_FALSE(manager()->hasTask(5));
    // Without a block nothing was stored, so this start finds no task and must create no timer.
    manager()->startTaskWithID(5);
    manager()->stopTaskWithID(1000);
    EXPECT_FALSE(manager()->isRunning(5));
    EXPECT_EQ(m_timeline.activeTimerCount(), 0);
}

TEST_F(QEVCountdownManagerTest, ZeroOrNegativeLengthEndsAtOnce)
{
    for (const qint64 length : {qint64(0), qint64(-5)}) {
        std::vector<qint64> seen;
        manager()->registerTaskWithID(42, length, recorder(seen));
        manager()->startTaskWithID(42);
        m_timeline.advance(3000);
        // The length is told as given, -5 included, and no tick follows.
        EXPECT_EQ(seen, (std::vector<qint64>{0, length}));
        EXPECT_FALSE(manager()->isRunning(42));
        // Clears id 42 and its block before the vector that the block writes to goes out of scope.
        QEVCountdownManager::resetForTesting();
    }
}

TEST_F(QEVCountdownManagerTest, BlockMayStopOrRestartItsOwnCountdown)
{
    std::vector<qint64> seen;
    manager()->registerTaskWithID(3, 2, [&](qint64 s) {
        seen.push_back(s);
        if (s == 1)
            manager()->stopTaskWithID(3);
    });
    manager()->startTaskWithID(3);
    m_timeline.advance(5000);
    // The stop inside the block calls the block again with the full length, hence the last 2. The
    // check for 1 keeps that inner call from stopping once more.
    EXPECT_EQ(seen, (std::vector<qint64>{0, 2, 1, 2}));
    EXPECT_FALSE(manager()->isRunning(3));
}

} // namespace
