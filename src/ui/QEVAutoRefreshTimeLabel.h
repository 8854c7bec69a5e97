#pragma once

#include <QDateTime>
#include <QLabel>

//! A label that shows a date as a relative time ("刚刚", "5分钟前", "昨天 08:30"...) and refreshes
//! itself on the class-wide 5-second tick (QEVTimeLabelAutoRefreshNotification).
class QEVAutoRefreshTimeLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kRefreshMsec = 5000;

    explicit QEVAutoRefreshTimeLabel(QWidget* parent = nullptr);

    QDateTime date() const { return m_date; }
    //! Shows the date's text and makes sure the class-wide tick runs.
    void setDate(const QDateTime& date);

    //! Starts the class-wide tick unless it runs.
    static void startRefreshTime();
    static void stopRefreshTime();
    static bool isRefreshTimeRunning();
    //! Tells every label to refresh.
    static void postUpdateNotify();
    //! Repaints the view on every tick, for a row that draws its relative time itself.
    static void repaintOnTick(QWidget* view);

    //! The text for the date as it is set.
    void initTimeText();
    //! The relative text within 4.5 hours of the date; farther away the text stays.
    void updateTimeDisplay();

Q_SIGNALS:
    //! The text shown changed (a host that fits the label to its text lays it out again).
    void timeTextChanged(const QString& text);

private:
    void showTimeText(const QString& text);

    QDateTime m_date;
};
