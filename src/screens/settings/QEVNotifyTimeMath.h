#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

//! The reminder period as the settings record keeps it (notifyTime): start hour, start minute,
//! end hour and end minute from the high byte of the low 32 bits down; all ones means all day.
//! Pure functions the period screen only applies.
namespace QEVNotifyTimeMath {

int startHour(qint64 notifyTime);
int startMinute(qint64 notifyTime);
int endHour(qint64 notifyTime);
int endMinute(qint64 notifyTime);
bool isAllDay(qint64 notifyTime);

//! The all-day switch: all day becomes 08:00-20:00, anything else all day (an earlier window is
//! not remembered).
qint64 toggled(qint64 notifyTime);

//! "HH:mm" of the start; a byte of 255 shows as 00.
QString startText(qint64 notifyTime);
//! "HH:mm" of the end; an hour of 255 shows as 23 and a minute of 255 as 59.
QString endText(qint64 notifyTime);

//! A picked start replaces the high 16 bits and keeps the end.
qint64 withStart(qint64 notifyTime, int hour, int minute);
//! A picked end replaces the low 16 bits and keeps the start.
qint64 withEnd(qint64 notifyTime, int hour, int minute);

//! What the time picker of one row starts with: the time it shows and its bounds. The start may
//! not pass the end and the end may not come before the start (equal is allowed); a side whose
//! bytes are no time ("HH:mm" does not parse, as with a byte of 255) gives no value.
struct PickerSetup {
    std::optional<QDateTime> date;
    std::optional<QDateTime> minimumDate;
    std::optional<QDateTime> maximumDate;
};
enum class PickedSide { Start, End };
PickerSetup pickerSetup(qint64 notifyTime, PickedSide side);

//! The period after confirming `picked` (only its hour and minute count) on one side.
qint64 applyPicked(qint64 notifyTime, PickedSide side, const QDateTime& picked);

} // namespace QEVNotifyTimeMath
