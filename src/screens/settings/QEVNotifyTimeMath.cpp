/*
 * Packs and unpacks a reminder period held as four bytes in one integer, and derives from it the
 * texts, picker bounds and edited values the period screen needs. No state is kept: each edit
 * returns a new value that the caller has to store. 08:00-20:00, for instance, is 0x08001400.
 */
#include "screens/settings/QEVNotifyTimeMath.h"

#include "foundation/Utils.h"
#include "model/QEVSetting.h"

namespace QEVNotifyTimeMath {

namespace {

int byteAt(qint64 notifyTime, int shift)
{
    // For 0x08001400 a shift of 8 leaves 0x080014, and the mask keeps 0x14, which is 20.
    return int((quint64(notifyTime) >> shift) & 0xFF);
}

QString clock(int hour, int minute)
{
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

//! The raw bytes as the picker reads them: a byte of 255 gives "255", which is no time.
std::optional<QDateTime> parsed(int hour, int minute)
{
    return Utils::dateFromString(clock(hour, minute), QStringLiteral("HH:mm"));
}

} // namespace

int startHour(qint64 notifyTime) { return byteAt(notifyTime, 24); }
int startMinute(qint64 notifyTime) { return byteAt(notifyTime, 16); }
int endHour(qint64 notifyTime) { return byteAt(notifyTime, 8); }
int endMinute(qint64 notifyTime) { return byteAt(notifyTime, 0); }

bool isAllDay(qint64 notifyTime)
{
    // The whole value must match; a period with just some bytes at 255 counts as a window.
    return notifyTime == QEVSetting::kNotifyAllDay;
}

qint64 toggled(qint64 notifyTime)
{
    return isAllDay(notifyTime) ? QEVSetting::kNotifyDaytime : QEVSetting::kNotifyAllDay;
}

QString startText(qint64 notifyTime)
{
    const int hour = startHour(notifyTime);
    const int minute = startMinute(notifyTime);
    return clock(hour == 255 ? 0 : hour, minute == 255 ? 0 : minute);
}

QString endText(qint64 notifyTime)
{
    const int hour = endHour(notifyTime);
    const int minute = endMinute(notifyTime);
    // Hour and minute are replaced independently, so 20 with a minute byte of 255 reads "20:59".
    return clock(hour == 255 ? 23 : hour, minute == 255 ? 59 : minute);
}

qint64 withStart(qint64 notifyTime, int hour, int minute)
{
    // 09:30 put into 0x08001400 gives 0x091E1400; bits above the low 32 are dropped.
    return (qint64(hour & 0xFF) << 24) + (qint64(minute & 0xFF) << 16) + (notifyTime & 0xFFFF);
}

qint64 withEnd(qint64 notifyTime, int hour, int minute)
{
    // 22:15 put into 0x08001400 gives 0x0800160F.
    return (notifyTime & 0xFFFF0000LL) + (qint64(hour & 0xFF) << 8) + qint64(minute & 0xFF);
}

PickerSetup pickerSetup(qint64 notifyTime, PickedSide side)
{
    const std::optional<QDateTime> start = parsed(startHour(notifyTime), startMinute(notifyTime));
    const std::optional<QDateTime> end = parsed(endHour(notifyTime), endMinute(notifyTime));
    PickerSetup setup;
    // Each side is bounded by the other alone, so the picker has either a maximum or a minimum,
    // not both.
    if (side == PickedSide::Start) {
        setup.date = start;
        setup.maximumDate = end;
    } else {
        setup.date = end;
        setup.minimumDate = start;
    }
    return setup;
}

qint64 applyPicked(qint64 notifyTime, PickedSide side, const QDateTime& picked)
{
    // Formatting and reading back strips the date: a pick at 09:30 on whichever day gives 9 and
    // 30.
    const int hour = Utils::stringFromDate(picked, QStringLiteral("HH")).toInt();
    const int minute = Utils::stringFromDate(picked, QStringLiteral("mm")).toInt();
    return side == PickedSide::Start ? withStart(notifyTime, hour, minute)
                                     : withEnd(notifyTime, hour, minute);
}

} // namespace QEVNotifyTimeMath
