#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QTimeEdit;

//! The date and time picker of the sheets: a calendar for dates, a time field for times, both for
//! date and time; 216 points high like the phone's wheel picker.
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyBounds();
    Mode m_mode;
    QCalendarWidget* m_calendar = nullptr;
    QTimeEdit* m_time = nullptr;
    QDateTime m_min;
    QDateTime m_max;
};
