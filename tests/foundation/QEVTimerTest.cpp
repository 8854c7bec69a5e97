#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVTimer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(QEVTimerTest, ManualTimelineFiresTimersInTimeOrderWithTheClockAtEachFiring)
{
    QEVManualTimeline timeline;
    const QDateTime start = QEVClock::now();
    QStringList fired;
    QEVTimer repeating;
    QEVTimer once;
    once.setSingleShot(true);
    QObject::connect(&repeating, &QEVTimer::timeout, [&] {
        fired << QStringLiteral("r@%1").arg(start.msecsTo(QEVClock::now()));
    });
    QObject::connect(&once, &QEVTimer::timeout, [&] {
        fired << QStringLiteral("o@%1").arg(start.msecsTo(QEVClock::now()));
    });
    repeating.start(400);
    once.start(1000);
    timeline.advance(600);
    once.start(1000); // a restart re-arms from now
    timeline.advance(2000);
    EXPECT_EQ(fired, (QStringList{"r@400", "r@800", "r@1200", "o@1600", "r@1600", "r@2000",
                                  "r@2400"}));
    EXPECT_FALSE(once.isActive());
    EXPECT_TRUE(repeating.isActive());
    EXPECT_EQ(start.msecsTo(QEVClock::now()), 2600);
}

TEST(QEVTimerTest, TimerMayStopOrDestroyTimersFromItsTimeout)
{
    QEVManualTimeline timeline;
    auto victim = std::make_unique<QEVTimer>();
    int victimFired = 0;
    QObject::connect(victim.get(), &QEVTimer::timeout, [&] { ++victimFired; });
    QEVTimer killer;
    QObject::connect(&killer, &QEVTimer::timeout, [&] {
        victim.reset();
        killer.stop();
    });
    killer.start(100);
    victim->start(100); // due at the same moment, but started later
    QEVTimer zero;
    int zeroFired = 0;
    QObject::connect(&zero, &QEVTimer::timeout, [&] {
        if (++zeroFired == 3)
            zero.stop();
    });
    zero.start(0);
    timeline.advance(1000);
    EXPECT_EQ(victimFired, 0);
    EXPECT_EQ(zeroFired, 3);
    EXPECT_EQ(timeline.activeTimerCount(), 0);
}

} // namespace
