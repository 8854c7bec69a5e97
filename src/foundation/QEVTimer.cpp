/*
 * Runs either on a QTimer or on a manual timeline. Each start stops both and then picks the
 * timeline if one exists at that moment, so a timer can change drivers between starts.
 */
#include "foundation/QEVTimer.h"

#include "foundation/QEVManualTimeline.h"

#include <QTimer>

QEVTimer::QEVTimer(QObject* parent) : QObject(parent) {}

QEVTimer::~QEVTimer()
{
    if (m_timeline)
        m_timeline->forget(this);
}

void QEVTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    if (m_timer)
        m_timer->setSingleShot(singleShot);
}

void QEVTimer::start(int msec)
{
    stop();
    // A negative delay counts as 0.
    m_interval = qMax(0, msec);
    if (QEVManualTimeline* timeline = QEVManualTimeline::current()) {
        m_timeline = timeline;
        timeline->schedule(this);
        return;
    }
    // Made on the first start without a timeline and reused by later ones, so the signal is
    // connected once.
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer.get(), &QTimer::timeout, this, &QEVTimer::timeout);
    }
    m_timer->setSingleShot(m_singleShot);
    m_timer->start(m_interval);
}

void QEVTimer::stop()
{
    if (m_timer)
        m_timer->stop();
    if (m_timeline)
        m_timeline->unschedule(this);
}

bool QEVTimer::isActive() const
{
    return m_manualActive || (m_timer && m_timer->isActive());
}
