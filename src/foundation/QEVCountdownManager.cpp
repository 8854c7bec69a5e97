/*
 * Keeps countdowns by id, each a task in one map, and drives each running one with its own
 * one-second timer. A task must be registered before it can start; starting, ticking and stopping
 * change its remaining seconds first and then tell its block through report(). A task stays in the
 * map after it ends, so the same id can be started again.
 */
#include "foundation/QEVCountdownManager.h"

#include "foundation/QEVTimer.h"

#include <QMutex>

namespace {
std::unique_ptr<QEVCountdownManager>& storage()
{
    static std::unique_ptr<QEVCountdownManager> manager;
    return manager;
}
} // namespace

QEVCountdownManager::QEVCountdownManager() = default;
QEVCountdownManager::~QEVCountdownManager() = default;

QEVCountdownManager* QEVCountdownManager::manager()
{
    static QMutex creation;
    QMutexLocker locker(&creation);
    auto& manager = storage();
    if (!manager)
        manager.reset(new QEVCountdownManager());
    return manager.get();
}

void QEVCountdownManager::resetForTesting()
{
    storage().reset(new QEVCountdownManager());
}

void QEVCountdownManager::report(const QEVCountdownTask& task, qint64 seconds)
{
    // A copy: the block may register a new block for this id while it runs.
    const RefreshBlock block = task.refreshBlock;
    if (block)
        block(seconds);
}

void QEVCountdownManager::dropTimer(QEVCountdownTask& task)
{
    if (!task.timer)
        return;
    // Deleted later: this may run inside the timer's own timeout.
    task.timer->stop();
    // Releasing leaves task.timer null, so isRunning() is false at once and startTaskWithID() can
    // arm a new timer while the old one still waits to be deleted.
    task.timer.release()->deleteLater();
}

void QEVCountdownManager::registerTaskWithID(quint64 id, qint64 maxSeconds,
                                             RefreshBlock refreshBlock)
{
    if (!refreshBlock)
        return;
    // A known id keeps its length, remaining seconds and timer: the maxSeconds passed here is
    // ignored.
    if (const auto existing = m_registerTaskInfo.value(id)) {
        existing->refreshBlock = std::move(refreshBlock);
        report(*existing, existing->remainSeconds);
        return;
    }
    auto task = std::make_shared<QEVCountdownTask>();
    task->ID = id;
    task->maxSeconds = maxSeconds;
    task->refreshBlock = std::move(refreshBlock);
    m_registerTaskInfo.insert(id, task);
    report(*task, 0);
}

void QEVCountdownManager::startTaskWithID(quint64 id)
{
    const auto task = m_registerTaskInfo.value(id);
    if (!task || (task->timer && task->timer->isActive()))
        return;
    task->remainSeconds = task->maxSeconds;
    // A countdown of no length is over as soon as it starts: arming a timer for it would count
    // into negative seconds for ever.
    if (task->remainSeconds > 0) {
        task->timer = std::make_unique<QEVTimer>();
        connect(task->timer.get(), &QEVTimer::timeout, this, [this, id] { onTimeFire(id); });
        task->timer->start(kTickIntervalMs);
    }
    report(*task, task->remainSeconds);
}

void QEVCountdownManager::stopTaskWithID(quint64 id)
{
    const auto task = m_registerTaskInfo.value(id);
    if (!task)
        return;
    // After a stop remainSeconds() gives the full length, not 0, so isRunning() is what tells a
    // stopped countdown from one just started.
    task->remainSeconds = task->maxSeconds;
    dropTimer(*task);
    report(*task, task->maxSeconds);
}

void QEVCountdownManager::onTimeFire(quint64 id)
{
    const auto task = m_registerTaskInfo.value(id);
    if (!task)
        return;
    --task->remainSeconds;
    // The timer goes before the block hears 0, so that the block may start the countdown again
    // from within that call. With maxSeconds 3 the block is told 3 at the start, then 2, 1 and 0
    // on the ticks.
    if (task->remainSeconds <= 0)
        dropTimer(*task);
    report(*task, task->remainSeconds);
}

bool QEVCountdownManager::hasTask(quint64 id) const
{
    return m_registerTaskInfo.contains(id);
}

bool QEVCountdownManager::isRunning(quint64 id) const
{
    const auto task = m_registerTaskInfo.value(id);
    return task && task->timer && task->timer->isActive();
}

qint64 QEVCountdownManager::remainSeconds(quint64 id) const
{
    const auto task = m_registerTaskInfo.value(id);
    return task ? task->remainSeconds : 0;
}
