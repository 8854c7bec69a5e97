#include "foundation/QEVThreadCpuDeadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

// Only what the thread runs is spent: waiting past the budget spends nothing, running does, and
// another thread reads the same clock. A deadline that never expires stays so.
TEST(QEVThreadCpuDeadlineTest, OnlyWhatTheThreadRunsIsSpent)
{
    std::promise<QEVThreadCpuDeadline> made;
    std::promise<void> run;
    std::promise<void> spent;
    std::promise<void> end;
    std::thread worker([&] {
        const QEVThreadCpuDeadline deadline = QEVThreadCpuDeadline::forCurrentThread(30ms);
        made.set_value(deadline);
        run.get_future().wait();
        while (!deadline.hasExpired()) {
        }
        spent.set_value();
        end.get_future().wait();
    });
    const QEVThreadCpuDeadline deadline = made.get_future().get();
    std::this_thread::sleep_for(100ms); // the worker waits meanwhile
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_GT(deadline.remaining(), 0ns);
    EXPECT_LE(deadline.remaining(), 30ms);
    run.set_value();
    spent.get_future().wait();
    EXPECT_TRUE(deadline.hasExpired());
    EXPECT_EQ(deadline.remaining(), 0ns);
    end.set_value();
    worker.join();

    EXPECT_FALSE(QEVThreadCpuDeadline().hasExpired());
    EXPECT_EQ(QEVThreadCpuDeadline().remaining(), std::chrono::nanoseconds::max());
}
