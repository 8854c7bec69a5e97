/*
 * Keeps labels showing relative times current through one shared timer. Setting a date writes the
 * text at once and starts the timer if needed; each timeout posts a notification, on which labels
 * recompute their text and registered views repaint.
 */
#include "ui/QEVAutoRefreshTimeLabel.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// The one tick of all labels; it lives with the application once started.
QPointer<QEVTimer>& refreshTimer()
{
    // QPointer turns null when the application deletes the timer, so no stale pointer stays
    // behind.
    static QPointer<QEVTimer> timer;
    return timer;
}
} // namespace

QEVAutoRefreshTimeLabel::QEVAutoRefreshTimeLabel(QWidget* parent)
    : QLabel(parent)
{
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVTimeLabelAutoRefreshNotification), this,
        [this](const QVariant&) { updateTimeDisplay(); });
}

void QEVAutoRefreshTimeLabel::setDate(const QDateTime& date)
{
    // Values have no identity here: setting a date again shows its text afresh.
    m_date = date;
    initTimeText();
    startRefreshTime();
}

// This only subscribes the view; the tick itself must be started by setDate() or
// startRefreshTime().
void QEVAutoRefreshTimeLabel::repaintOnTick(QWidget* view) {
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVTimeLabelAutoRefreshNotification), view,
        [view](const QVariant&) { view->update(); });
}

void QEVAutoRefreshTimeLabel::startRefreshTime()
{
    // A running timer is left alone, so setting further dates does not restart its 5-second
    // period.
    if (refreshTimer() && refreshTimer()->isActive())
        return;
    stopRefreshTime();
    auto* timer = new QEVTimer(QCoreApplication::instance());
    QObject::connect(timer, &QEVTimer::timeout, timer, &QEVAutoRefreshTimeLabel::postUpdateNotify);
    timer->start(kRefreshMsec);
    refreshTimer() = timer;
}

void QEVAutoRefreshTimeLabel::stopRefreshTime()
{
    if (QEVTimer* timer = refreshTimer()) {
        timer->stop();
        timer->deleteLater();
    }
    // Cleared at once although deletion is deferred, so a new timer can be started straight away.
    refreshTimer() = nullptr;
}

bool QEVAutoRefreshTimeLabel::isRefreshTimeRunning()
{
    return refreshTimer() && refreshTimer()->isActive();
}

void QEVAutoRefreshTimeLabel::postUpdateNotify()
{
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVTimeLabelAutoRefreshNotification));
}

void QEVAutoRefreshTimeLabel::showTimeText(const QString& text)
{
    // Most ticks can leave the text as it was; stopping here spares hosts a needless layout
    // through timeTextChanged.
    if (text == this->text())
        return;
    setText(text);
    Q_EMIT timeTextChanged(text);
}

void QEVAutoRefreshTimeLabel::initTimeText()
{
    // An invalid date clears the label, whereas updateTimeDisplay() leaves the text alone for one.
    showTimeText(m_date.isValid() ? Utils::timeLabelText(m_date, QEVClock::now()) : QString());
}

void QEVAutoRefreshTimeLabel::updateTimeDisplay()
{
    if (!m_date.isValid())
        return;
    if (const auto text = Utils::relativeTimeText(m_date, QEVClock::now()))
        showTimeText(*text);
}
