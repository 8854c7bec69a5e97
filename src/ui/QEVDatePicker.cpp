#include "ui/QEVDatePicker.h"

#include "ui/QEVAppStyle.h"
#include "foundation/QEVEnvironment.h"

#include <QCalendarWidget>
#include <QTimeEdit>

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
    if (mode != Mode::Date) {
        m_time = new QTimeEdit(this);
        m_time->setDisplayFormat(QStringLiteral("HH:mm"));
        m_time->setAlignment(Qt::AlignCenter);
        m_time->setFont(QEVAppStyle::systemFont(mode == Mode::Time ? 28 : 18));
    }
    setDate(QEVClock::now());
}

QDateTime QEVDatePicker::date() const
{
    const QDate day = m_calendar ? m_calendar->selectedDate() : QEVClock::now().date();
    const QTime time = m_time ? m_time->time() : QTime(0, 0);
    return QDateTime(day, time);
}

void QEVDatePicker::setDate(const QDateTime& date)
{
    if (!date.isValid())
        return;
    if (m_calendar)
        m_calendar->setSelectedDate(date.date());
    if (m_time)
        m_time->setTime(QTime(date.time().hour(), date.time().minute()));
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
    if (m_time && m_mode == Mode::Time) {
        if (m_min.isValid())
            m_time->setMinimumTime(m_min.time());
        if (m_max.isValid())
            m_time->setMaximumTime(m_max.time());
    }
}

void QEVDatePicker::resizeEvent(QResizeEvent*)
{
    if (m_calendar && m_time) {
        m_calendar->setGeometry(0, 0, width(), height() - 40);
        m_time->setGeometry(width() / 2 - 60, height() - 38, 120, 34);
    } else if (m_calendar) {
        m_calendar->setGeometry(rect());
    } else if (m_time) {
        m_time->setGeometry(width() / 2 - 90, height() / 2 - 30, 180, 60);
    }
}
