/*
 * Lets the user pick a time on two wheels, a day on a calendar, or both on a calendar with a time
 * field. The mode fixes at construction which controls exist, and the later methods test the
 * control pointers rather than the mode. The wheels' values and limits are set in setWheelTime(),
 * which setDate(), a changed bound and a settled wheel all go through. The picked value is not
 * stored: date() reads it from the controls.
 */
#include "ui/QEVDatePicker.h"

#include "foundation/QEVEnvironment.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVPickerWheel.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QTimeEdit>

#include <algorithm>

namespace {

constexpr int kWheelWidth = 80;
constexpr int kWheelGap = 24;

// Pads with a leading zero, so 7 becomes "07".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QEVDatePicker::QEVDatePicker(Mode mode, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
{
    resize(375, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    if (mode != Mode::Time) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(false);
    }
    if (mode == Mode::DateAndTime) {
        m_time = new QTimeEdit(this);
        m_time->setDisplayFormat(QStringLiteral("HH:mm"));
        m_time->setAlignment(Qt::AlignCenter);
        m_time->setFont(QEVAppStyle::systemFont(18));
    }
    if (mode == Mode::Time) {
        m_hours = new QEVPickerWheel(24, twoDigits, this);
        m_minutes = new QEVPickerWheel(60, twoDigits, this);
        // A settled wheel may have left the bounds with the other one: both follow them.
        for (QEVPickerWheel* wheel : {m_hours, m_minutes}) {
            connect(wheel, &QEVPickerWheel::rowPicked, this,
                    [this] { setWheelTime(wheelTime()); });
        }
    }
    // Comes last because setDate() fills only the controls that already exist.
    setDate(QEVClock::now());
}

// Needs both wheels, so callers check m_hours first or run only in the time mode.
QTime QEVDatePicker::wheelTime() const
{
    return QTime(m_hours->currentRow(), m_minutes->currentRow());
}

// Only the bounds' times of day count here, not their days. With bounds 08:30 and 17:15, a time of
// 17:40 is held at 17:15: hours 8 to 17, minutes 0 to 15. A time of 08:10 becomes 08:30, with
// minutes 30 to 59.
void QEVDatePicker::setWheelTime(QTime time)
{
    const QTime earliest = m_min.isValid() ? m_min.time() : QTime(0, 0);
    QTime latest = m_max.isValid() ? m_max.time() : QTime(23, 59);
    // std::clamp requires a lower limit that is not above the upper one.
    if (latest < earliest)
        latest = earliest;
    const QTime held = std::clamp(time, earliest, latest);
    m_hours->setAllowedRows(earliest.hour(), latest.hour());
    m_hours->setCurrentRow(held.hour());
    // The limits follow the held hour, not the one asked for. When both bounds share an hour, both
    // apply: 09:10 and 09:40 leave minutes 10 to 40.
    m_minutes->setAllowedRows(held.hour() == earliest.hour() ? earliest.minute() : 0,
                              held.hour() == latest.hour() ? latest.minute() : 59);
    m_minutes->setCurrentRow(held.minute());
}

// The time mode has no day of its own and takes today's at the moment of the call; the date mode
// gives midnight.
QDateTime QEVDatePicker::date() const
{
    const QDate day = m_calendar ? m_calendar->selectedDate() : QEVClock::now().date();
    QTime time(0, 0);
    if (m_time)
        time = m_time->time();
    else if (m_hours)
        time = wheelTime();
    return QDateTime(day, time);
}

void QEVDatePicker::setDate(const QDateTime& date)
{
    if (!date.isValid())
        return;
    if (m_calendar)
        m_calendar->setSelectedDate(date.date());
    // Seconds are dropped, since the field shows only hours and minutes.
    if (m_time)
        m_time->setTime(QTime(date.time().hour(), date.time().minute()));
    if (m_hours)
        setWheelTime(QTime(date.time().hour(), date.time().minute()));
}

void QEVDatePicker::setMinimumDate(const QDateTime& date)
{
    m_min = date;
    applyBounds();
}

void QEVDatePicker::setMaximumDate(const QDateTime& date)
{
    m_max = date;
    applyBounds();
}

void QEVDatePicker::applyBounds()
{
    if (m_calendar) {
        if (m_min.isValid())
            m_calendar->setMinimumDate(m_min.date());
        if (m_max.isValid())
            m_calendar->setMaximumDate(m_max.date());
    }
    // Sending the wheels' own time back through setWheelTime() moves it inside the new bounds:
    // 07:00 becomes 08:30 under a minimum of 08:30.
    if (m_hours)
        setWheelTime(wheelTime());
}

void QEVDatePicker::resizeEvent(QResizeEvent*)
{
    if (m_calendar && m_time) {
        m_calendar->setGeometry(0, 0, width(), height() - 40);
        m_time->setGeometry(width() / 2 - 60, height() - 38, 120, 34);
    } else if (m_calendar) {
        m_calendar->setGeometry(rect());
    } else if (m_hours) {
        // Centres the pair: at width 375 the wheels and gap take 184, which leaves 95 on the left.
        const int left = (width() - 2 * kWheelWidth - kWheelGap) / 2;
        m_hours->setGeometry(left, 0, kWheelWidth, height());
        m_minutes->setGeometry(left + kWheelWidth + kWheelGap, 0, kWheelWidth, height());
    }
}

void QEVDatePicker::paintEvent(QPaintEvent*)
{
    if (!m_hours)
        return;
    // The band of the chosen row: a thin line above and below it across the picker.
    QPainter painter(this);
    // Half a row above the middle, so the two lines enclose the centre row. The wheels are
    // children and paint over them.
    const int top = height() / 2 - QEVPickerWheel::kRowHeight / 2;
    const QColor line(200, 199, 204);
    painter.fillRect(QRect(0, top, width(), 1), line);
    painter.fillRect(QRect(0, top + QEVPickerWheel::kRowHeight, width(), 1), line);
}
