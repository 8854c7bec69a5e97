// The reminder period's packing, its texts, its switch and the bounds of its time pickers.
#include "model/QEVSetting.h"
#include "screens/settings/QEVNotifyTimeMath.h"

#include <QTime>
#include <gtest/gtest.h>

namespace Period = QEVNotifyTimeMath;

namespace {

// Thirty-two one bits, so each of the four packed bytes is 255. The LL suffix makes it a positive
// 64-bit value.
constexpr qint64 kAllDay = 0xFFFFFFFFLL;

// Packs one byte per part, start hour highest, then start minute, end hour and end minute: 9:30 to
// 18:00 gives 0x091E1200. Nothing is range-checked, so the cases can pass 255 or an hour of 24.
qint64 period(int startHour, int startMinute, int endHour, int endMinute)
{
    // The start hour is widened before its shift because 255 << 24 does not fit a positive 32-bit
    // int; the lower parts stay within int even at 255.
    return (qint64(startHour) << 24) | (startMinute << 16) | (endHour << 8) | endMinute;
}

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2000, 1, 1), QTime(hour, minute));
}

// Drops the day, so the checks pin only the hour and minute. An empty date stays empty and
// compares unequal to a QTime, so a missing bound fails the check instead of being dereferenced.
std::optional<QTime> timeOf(const std::optional<QDateTime>& date)
{
    return date ? std::optional<QTime>(date->time()) : std::nullopt;
}

} // namespace

TEST(QEVNotifyTimeMathTest, TheSwitchGoesToAllDayAndBackToTheDaytimeWindow)
{
    EXPECT_EQ(QEVSetting::kNotifyAllDay, kAllDay);
    EXPECT_TRUE(Period::isAllDay(kAllDay));
    // Read by bytes, 08 00 14 00 is 08:00 to 20:00, as hex 14 is 20.
    EXPECT_EQ(Period::toggled(kAllDay), 0x08001400LL);
    // An earlier window is not remembered.
    const qint64 window = period(9, 30, 18, 0);
    EXPECT_FALSE(Period::isAllDay(window));
    EXPECT_EQ(Period::toggled(window), kAllDay);
    EXPECT_EQ(Period::toggled(Period::toggled(window)), 0x08001400LL);
    EXPECT_EQ(Period::startText(0x08001400LL), QStringLiteral("08:00"));
    EXPECT_EQ(Period::endText(0x08001400LL), QStringLiteral("20:00"));
    // Only all ones is all day: a window with bytes of 255 is still a window.
    EXPECT_FALSE(Period::isAllDay(period(255, 255, 18, 0)));
}

TEST(QEVNotifyTimeMathTest, BytesOf255ShowAsTheStartAndEndOfTheDay)
{
    struct Case {
        qint64 value;
        const char* start;
        const char* end;
    };
    // Each byte is replaced on its own: 255 shows as 0 at the start, but as hour 23 or minute 59
    // at the end. An end of zeros stays 00:00.
    const Case cases[] = {
        {period(9, 30, 18, 0), "09:30", "18:00"},
        {period(255, 255, 18, 0), "00:00", "18:00"},
        {period(7, 255, 255, 255), "07:00", "23:59"},
        {period(255, 5, 22, 255), "00:05", "22:59"},
        {period(0, 0, 0, 0), "00:00", "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Period::startText(c.value), QLatin1String(c.start)) << std::hex << c.value;
        EXPECT_EQ(Period::endText(c.value), QLatin1String(c.end)) << std::hex << c.value;
    }
}

TEST(QEVNotifyTimeMathTest, PicksReplaceOneSideAndKeepTheOther)
{
    qint64 value = period(9, 30, 18, 0);
    // The second pick builds on this result, so it also proves that 7:15 survives a change of the
    // end.
    value = Period::applyPicked(value, Period::PickedSide::Start, at(7, 15));
    EXPECT_EQ(value, period(7, 15, 18, 0));
    value = Period::applyPicked(value, Period::PickedSide::End, at(22, 5));
    EXPECT_EQ(value, period(7, 15, 22, 5));
    EXPECT_EQ(Period::startHour(value), 7);
    EXPECT_EQ(Period::startMinute(value), 15);
    EXPECT_EQ(Period::endHour(value), 22);
    EXPECT_EQ(Period::endMinute(value), 5);
}

TEST(QEVNotifyTimeMathTest, EachPickerIsBoundedByTheOtherSide)
{
    const qint64 window = period(9, 30, 18, 0);
    const Period::PickerSetup start = Period::pickerSetup(window, Period::PickedSide::Start);
    EXPECT_EQ(timeOf(start.date), QTime(9, 30));
    EXPECT_EQ(timeOf(start.maximumDate), QTime(18, 0));
    EXPECT_FALSE(start.minimumDate);
    const Period::PickerSetup end = Period::pickerSetup(window, Period::PickedSide::End);
    EXPECT_EQ(timeOf(end.date), QTime(18, 0));
    EXPECT_EQ(timeOf(end.minimumDate), QTime(9, 30));
    EXPECT_FALSE(end.maximumDate);

    // A side holding a byte of 255 is no time: no value, no bound from it.
    const qint64 openStart = period(255, 255, 18, 0);
    EXPECT_FALSE(Period::pickerSetup(openStart, Period::PickedSide::Start).date);
    EXPECT_FALSE(Period::pickerSetup(openStart, Period::PickedSide::End).minimumDate);
    EXPECT_EQ(timeOf(Period::pickerSetup(openStart, Period::PickedSide::Start).maximumDate),
              QTime(18, 0));
    // Hour 24 is outside QTime's range of 0 to 23, so this end gives no bound although no byte is
    // 255.
    EXPECT_FALSE(Period::pickerSetup(period(8, 0, 24, 0), Period::PickedSide::Start).maximumDate);
}
