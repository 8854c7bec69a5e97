#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QEVPickerWheel;
class QTimeEdit;

//! The date and time picker of the sheets, 216 points high: for times two wheels, hours and
//! minutes, that a finger turns as on the phone; a calendar for dates; a calendar and a time
//! field for date and time. The bounds keep the wheels inside them.
class QEVDatePicker : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Time, Date, DateAndTime };
    static constexpr int kHeight = 216;

    explicit QEVDatePicker(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    QDateTime date() const;
    void setDate(const QDateTime& date);
    QDateTime minimumDate() const { return m_min; }
    void setMinimumDate(const QDateTime& date);
    QDateTime maximumDate() const { return m_max; }
    void setMaximumDate(const QDateTime& date);

    //! The hour and minute wheels of the time mode (null in the other modes).
    QEVPickerWheel* hourWheel() const { return m_hours; }
    QEVPickerWheel* minuteWheel() const { return m_minutes; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyBounds();
    //! The wheels' time, held within the bounds, with the minutes each hour allows.
    void setWheelTime(QTime time);
    QTime wheelTime() const;
    Mode m_mode;
    QCalendarWidget* m_calendar = nullptr;
    QTimeEdit* m_time = nullptr;
    QEVPickerWheel* m_hours = nullptr;
    QEVPickerWheel* m_minutes = nullptr;
    QDateTime m_min;
    QDateTime m_max;
};
