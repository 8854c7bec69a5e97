/*
 * Runs the recorder's clock on the system's: wall time from QDateTime, steady time from a
 * QElapsedTimer started with the clock, and ticks from QTimers found again by id.
 */
#include "voice/FLRecorderClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QTimer>

namespace {

class SystemClock final : public FLRecorderClock {
public:
    SystemClock() { m_steady.start(); }

    double secondsSince1970() const override
    {
        return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    }
    qint64 elapsedMSecs() const override { return m_steady.elapsed(); }

    int startTimer(QObject* context, int msec, bool repeating, Tick tick) override
    {
        // The context owns the timer and may delete it first; the table's QPointer then turns
        // null, and a later stopTimer() does nothing.
        auto* timer = new QTimer(context);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!repeating);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
        timer->start(msec);
        QMutexLocker locker(&m_lock);
        const int id = ++m_lastId;
        m_timers.insert(id, timer);
        return id;
    }

    void stopTimer(int id) override
    {
        QPointer<QTimer> timer;
        {
            QMutexLocker locker(&m_lock);
            timer = m_timers.take(id);
        }
        // A tick may stop its own timer: it goes once the tick has returned.
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QElapsedTimer m_steady;
    QMutex m_lock;
    int m_lastId = 0;
    QHash<int, QPointer<QTimer>> m_timers;
};

} // namespace

std::shared_ptr<FLRecorderClock> FLRecorderClock::systemClock()
{
    // Each call makes a new clock, so elapsed times and timer ids from two calls do not belong
    // together.
    return std::make_shared<SystemClock>();
}
