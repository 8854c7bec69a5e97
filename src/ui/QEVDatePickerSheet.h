#pragma once

#include "ui/QEVDatePicker.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

//! A bottom sheet with a date picker and "完成"; a tap above it cancels.
class QEVDatePickerSheet : public QWidget {
    Q_OBJECT
public:
    using DateBlock = std::function<void(const QDateTime& date)>;
    static constexpr int kFadeMsec = 200;

    explicit QEVDatePickerSheet(QEVDatePicker::Mode mode, QWidget* parent = nullptr);

    QEVDatePicker* datePicker() const { return m_datePicker; }
    void setDateBlock(DateBlock block) { m_dateBlock = std::move(block); }
    //! Forwarded to the picker; an invalid date is ignored.
    void setDate(const QDateTime& date);
    void setMinDate(const QDateTime& date);
    void setMaxDate(const QDateTime& date);
    QDateTime date() const;
    QDateTime minDate() const;
    QDateTime maxDate() const;

    //! Adds the sheet to the key window and fades it in.
    void show();
    //! Gives the picked date to the date block (when set), then cancels.
    void confirm();
    //! Fades out and removes the sheet.
    void cancel();
    QWidget* confirmButton() const { return m_confirmButton; }
    QWidget* tapArea() const { return m_tapArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutSheet();
    QEVDatePicker* m_datePicker;
    DateBlock m_dateBlock;
    QWidget* m_tapArea;
    QWidget* m_toolbar;
    QWidget* m_confirmButton;
    QWidget* m_line;
    qreal m_opacity = 1;
    bool m_closing = false;
};
