/*
 * Steps the shared heartbeat service through its ticks, by a manual timeline or by calling
 * heartBeatFun directly, and checks which tasks run, when and on which thread. A tick picks the
 * tasks due at the current counter value and then raises the counter. Main-thread tasks are just
 * posted by the tick and need runMainQueue to run, so one that reads count() sees one more than
 * the tick it was due on. Background tasks go to a queue that waitForQueueForTesting waits for.
 */
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVManualTimeline.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include <limits>

namespace {

class QEVHeartBeatServiceTest : public ::testing::Test {
protected:
    void SetUp() override { QEVHeartBeatService::resetForTesting(); }
    void TearDown() override { QEVHeartBeatService::resetForTesting(); }
    static QEVHeartBeatService* service() { return QEVHeartBeatService::service(); }
    // Main-thread tasks run after the tick returns, from the event loop.
    static void runMainQueue() { QCoreApplication::processEvents(); }
};

TEST_F(QEVHeartBeatServiceTest, DueTicksByFrequency)
{
    struct Case {
        qint64 frequence;
        std::vector<qint64> dueTicks; // among ticks 0..9
    };
    // A positive frequency is due on its multiples, -1 on each tick, 0 on tick 0 alone, and -4
    // acts as 4. The smallest qint64 has no positive counterpart, so it can't simply be negated;
    // among these ticks it must be due at 0 alone.
    const Case cases[] = {
        {3, {0, 3, 6, 9}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, {0}},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, {0, 2, 4, 6, 8}},
        {-4, {0, 4, 8}},
        {std::numeric_limits<qint64>::min(), {0}},
    };
    for (const Case& c : cases) {
        std::vector<qint64> due;
        for (qint64 tick = 0; tick < 10; ++tick) {
            if (QEVHeartBeatService::isDue(c.frequence, tick))
                due.push_back(tick);
        }
        EXPECT_EQ(due, c.dueTicks) << "frequency " << c.frequence;
    }
}

TEST_F(QEVHeartBeatServiceTest, TicksEveryFiveSecondsAndRunsDueTasksInOrder)
{
    QEVManualTimeline timeline;
    std::vector<QString> runs;
    service()->regiestTask(1, true, 3, [&] { runs.push_back(QStringLiteral("f3@%1").arg(service()->count())); });
    service()->regiestTask(2, true, -1, [&] { runs.push_back(QStringLiteral("every@%1").arg(service()->count())); });
    service()->regiestTask(3, true, 0, [&] { runs.push_back(QStringLiteral("once@%1").arg(service()->count())); });
    service()->startHearBeat();
    EXPECT_TRUE(service()->isRunning());

    timeline.advance(4999);
    EXPECT_EQ(service()->count(), 0);
    timeline.advance(1);
    EXPECT_EQ(service()->count(), 1);
    // Main-thread tasks run only after the tick has returned (the counter is already raised).
    EXPECT_TRUE(runs.empty());
    runMainQueue();
    EXPECT_EQ(runs, (std::vector<QString>{"f3@1", "every@1", "once@1"}));

    runs.clear();
    // The queue is emptied after each tick. Three ticks in one go would raise the counter to 4
    // before a task ran, and each entry would then end in @4.
    for (int i = 0; i < 3; ++i) {
        timeline.advance(QEVHeartBeatService::kTickIntervalMs);
        runMainQueue();
    }
    EXPECT_EQ(service()->count(), 4);
    EXPECT_EQ(runs, (std::vector<QString>{"every@2", "every@3", "f3@4", "every@4"}));

    // A frequency-0 task registered after tick 0 never runs.
    bool late = false;
    service()->regiestTask(4, true, 0, [&] { late = true; });
    timeline.advance(10 * QEVHeartBeatService::kTickIntervalMs);
    runMainQueue();
    EXPECT_FALSE(late);
}

TEST_F(QEVHeartBeatServiceTest, SameIdKeepsTheFirstRegistration)
{
    int first = 0;
    int second = 0;
    service()->regiestTask(10001, true, 2, [&] { ++first; });
    service()->regiestTask(10001, true, -1, [&] { ++second; });
    for (int i = 0; i < 4; ++i)
        service()->heartBeatFun();
    runMainQueue();
    EXPECT_EQ(first, 2); // ticks 0 and 2: the first registration's frequency holds
    EXPECT_EQ(second, 0);

    service()->unRegiestTask(10001);
    service()->unRegiestTask(77); // unknown: nothing
    EXPECT_FALSE(service()->hasTask(10001));
    // This is tick 4, on which frequency 2 would be due, so the unchanged count shows the removal.
    service()->heartBeatFun();
    runMainQueue();
    EXPECT_EQ(first, 2);
}

TEST_F(QEVHeartBeatServiceTest, RestartKeepsTheTickCounterAndPhase)
{
    QEVManualTimeline timeline;
    std::vector<qint64> ran;
    qint64 tickOfRun = -1;
    service()->regiestTask(5, true, 2, [&] { ran.push_back(tickOfRun); });
    // The counter is read before time moves, as a task would find it already raised. The recorded
    // tick is right as long as one call spans at most one tick.
    auto advance = [&](qint64 msecs) {
        tickOfRun = service()->count();
        timeline.advance(msecs);
        runMainQueue();
    };
    service()->startHearBeat();
    advance(QEVHeartBeatService::kTickIntervalMs); // tick 0
    advance(QEVHeartBeatService::kTickIntervalMs); // tick 1
    service()->stopHeartBeat();
    EXPECT_FALSE(service()->isRunning());
    advance(60'000); // stopped: no ticks
    EXPECT_EQ(service()->count(), 2);

    service()->startHearBeat();
    advance(2500);
    service()->startHearBeat(); // restarting re-arms the full interval
    // With the 2500 ms before, 7499 ms have passed since the first restart; without the re-arming
    // a tick would have come at 5000.
    advance(4999);
    EXPECT_EQ(service()->count(), 2);
    advance(1); // tick 2
    advance(QEVHeartBeatService::kTickIntervalMs); // tick 3
    advance(QEVHeartBeatService::kTickIntervalMs); // tick 4
    EXPECT_EQ(service()->count(), 5);
    // Ticks 2 and 4 came after the restart: the phase follows the counter, not the start.
    EXPECT_EQ(ran, (std::vector<qint64>{0, 2, 4}));
}

TEST_F(QEVHeartBeatServiceTest, BackgroundTasksRunOneAtATimeOffTheMainThread)
{
    QMutex mutex;
    std::vector<int> order;
    bool offMain = true;
    int running = 0;
    int maxRunning = 0;
    auto task = [&](int n) {
        // n is copied because the parameter ends when this outer call returns; the rest are locals
        // of the test, which waits for the queue before it ends.
        return [&, n] {
            QMutexLocker locker(&mutex);
            offMain = offMain && QThread::currentThread() != qApp->thread();
            maxRunning = std::max(maxRunning, ++running);
            order.push_back(n);
            --running;
        };
    };
    service()->regiestTask(1, false, -1, task(1));
    service()->regiestTask(2, false, -1, task(2));
    service()->regiestTask(3, false, 2, task(3));
    service()->heartBeatFun();
    service()->heartBeatFun();
    // Must come before the checks: the queue's thread may still be writing to order and offMain,
    // which are read below without the mutex.
    service()->waitForQueueForTesting();
    // Tick 0 is due for all three, tick 1 for the two with frequency -1, and the second tick's
    // tasks line up behind the first's.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_TRUE(offMain);
    EXPECT_EQ(maxRunning, 1);
}

} // namespace
