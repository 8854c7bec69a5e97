/*
 * Checks the relative time texts of labels that share one static refresh, with a manual timeline
 * in place of real waiting. Setting a date starts the refresh, and advancing the timeline moves
 * both the clock and the ticks that rewrite the texts. The fixture stops the refresh around each
 * test because its state outlives the labels.
 */
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "ui/QEVAutoRefreshTimeLabel.h"

#include <gtest/gtest.h>

namespace {
class TimeLabelTest : public ::testing::Test {
protected:
    void SetUp() override { QEVAutoRefreshTimeLabel::stopRefreshTime(); }
    void TearDown() override { QEVAutoRefreshTimeLabel::stopRefreshTime(); }
    QDateTime ago(qint64 seconds) const { return QEVClock::now().addSecs(-seconds); }
};
} // namespace

TEST_F(TimeLabelTest, TicksEveryFiveSecondsAndRefreshesEveryLabel)
{
    QEVManualTimeline timeline;
    QEVAutoRefreshTimeLabel first;
    QEVAutoRefreshTimeLabel second;
    EXPECT_FALSE(QEVAutoRefreshTimeLabel::isRefreshTimeRunning());
    // 25 s still reads as just now. One tick later it is 30 s, which rounds to one minute.
    first.setDate(ago(25));
    second.setDate(ago(20 * 60));
    EXPECT_TRUE(QEVAutoRefreshTimeLabel::isRefreshTimeRunning());
    EXPECT_EQ(first.text(), QStringLiteral("刚刚"));
    EXPECT_EQ(second.text(), QStringLiteral("20分钟前"));

    timeline.advance(5000);
    EXPECT_EQ(first.text(), QStringLiteral("1分钟前"));
    // The first date is now 25 + 5 + 1200 = 1230 s old, or 20.5 minutes, and rounds up to 21.
    timeline.advance(20 * 60 * 1000); // 20 min 30 s after the first date, 40 min after the second
    EXPECT_EQ(first.text(), QStringLiteral("21分钟前"));
    EXPECT_EQ(second.text(), QStringLiteral("1小时前"));
}

TEST_F(TimeLabelTest, FarDatesKeepTheirTextUntilSetAgain)
{
    QEVManualTimeline timeline;
    QEVAutoRefreshTimeLabel label;
    label.setDate(ago(4 * 3600 + 20 * 60));
    EXPECT_EQ(label.text(), QStringLiteral("4小时前"));
    timeline.advance(3600 * 1000);
    EXPECT_EQ(label.text(), QStringLiteral("4小时前"));
    // After the hour the date is 5 h 20 min old, yet ticks left the text alone. Setting the very
    // same date again works it out afresh, now as a time of day.
    label.setDate(label.date());
    EXPECT_EQ(label.text(), label.date().toString(QStringLiteral("HH:mm")));

    // A date in the future shows its day first, then the relative text of the difference.
    QEVAutoRefreshTimeLabel future;
    future.setDate(QEVClock::now().addSecs(60));
    EXPECT_EQ(future.text(), future.date().toString(QStringLiteral("MM-dd")));
    // Refreshes by hand without advancing the timeline, so the difference stays at exactly 60 s.
    QEVAutoRefreshTimeLabel::postUpdateNotify();
    EXPECT_EQ(future.text(), QStringLiteral("1分钟前"));
}
