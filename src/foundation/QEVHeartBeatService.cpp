#include "foundation/QEVHeartBeatService.h"

#include "foundation/QEVTimer.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <limits>

namespace {
std::unique_ptr<QEVHeartBeatService>& storage()
{
    static std::unique_ptr<QEVHeartBeatService> service;
    return service;
}

void releaseAtExit()
{
    // The serial queue's thread must be finished before the application goes away.
    storage().reset();
}
} // namespace

QEVHeartBeatService::QEVHeartBeatService() : m_queue(std::make_unique<QThreadPool>())
{
    m_taskArray.reserve(4);
    // One worker thread makes the pool a serial queue: tasks run one at a time, in order.
    m_queue->setObjectName(QStringLiteral("QEVHearBeartService.Queue"));
    m_queue->setMaxThreadCount(1);
    m_queue->setExpiryTimeout(-1);
}

QEVHeartBeatService::~QEVHeartBeatService()
{
    stopHeartBeat();
    m_queue->waitForDone();
}

QEVHeartBeatService* QEVHeartBeatService::service()
{
    static QMutex creation;
    QMutexLocker locker(&creation);
    auto& service = storage();
    if (!service) {
        service.reset(new QEVHeartBeatService());
        static bool routineAdded = false;
        if (!routineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(releaseAtExit);
            routineAdded = true;
        }
    }
    return service.get();
}

void QEVHeartBeatService::resetForTesting()
{
    storage().reset(new QEVHeartBeatService());
}

void QEVHeartBeatService::startHearBeat()
{
    stopHeartBeat();
    m_timer = std::make_unique<QEVTimer>();
    connect(m_timer.get(), &QEVTimer::timeout, this, &QEVHeartBeatService::heartBeatFun);
    m_timer->start(kTickIntervalMs);
}

void QEVHeartBeatService::stopHeartBeat()
{
    m_timer.reset();
}

bool QEVHeartBeatService::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void QEVHeartBeatService::regiestTask(qint64 taskId, bool isInMainThread, qint64 frequence,
                                      std::function<void()> taskFun)
{
    QMutexLocker locker(&m_lock);
    for (const QEVTaskObj& task : m_taskArray) {
        if (task.taskId == taskId)
            return;
    }
    m_taskArray.push_back(QEVTaskObj{taskId, frequence, isInMainThread, std::move(taskFun)});
}

void QEVHeartBeatService::unRegiestTask(qint64 taskId)
{
    QMutexLocker locker(&m_lock);
    std::erase_if(m_taskArray, [taskId](const QEVTaskObj& task) { return task.taskId == taskId; });
}

bool QEVHeartBeatService::hasTask(qint64 taskId) const
{
    QMutexLocker locker(&m_lock);
    return std::any_of(m_taskArray.begin(), m_taskArray.end(),
                       [taskId](const QEVTaskObj& task) { return task.taskId == taskId; });
}

bool QEVHeartBeatService::isDue(qint64 frequence, qint64 tick)
{
    if (frequence == 0)
        return tick == 0;
    if (frequence == -1)
        return true;
    // The magnitude of the most negative value does not fit a qint64.
    const quint64 period = frequence > 0 ? quint64(frequence) : quint64(-(frequence + 1)) + 1;
    return quint64(tick) % period == 0;
}

void QEVHeartBeatService::heartBeatFun()
{
    {
        QMutexLocker locker(&m_lock);
        const qint64 tick = m_count;
        for (const QEVTaskObj& task : m_taskArray) {
            if (!task.taskFun || !isDue(task.taskFrequence, tick))
                continue;
            if (task.isInMainThread)
                QMetaObject::invokeMethod(this, task.taskFun, Qt::QueuedConnection);
            else
                m_queue->start(task.taskFun);
        }
        if (m_count < std::numeric_limits<qint64>::max())
            ++m_count;
    }
}

qint64 QEVHeartBeatService::count() const
{
    QMutexLocker locker(&m_lock);
    return m_count;
}

void QEVHeartBeatService::waitForQueueForTesting()
{
    m_queue->waitForDone();
}
