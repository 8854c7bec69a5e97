#pragma once

#include <QObject>
#include <QRecursiveMutex>

#include <functional>
#include <memory>
#include <vector>

class QEVTimer;
class QThreadPool;

//! One task registered on the scheduler.
struct QEVTaskObj {
    qint64 taskId = 0;
    //! 0: only on tick 0; -1: every tick; n: ticks that are a multiple of |n|.
    qint64 taskFrequence = 0;
    bool isInMainThread = true;
    std::function<void()> taskFun;
};

//! The process-wide task scheduler: ticks every 5 s and runs the registered tasks that are due,
//! each on the main thread or on the scheduler's own serial queue.
class QEVHeartBeatService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickIntervalMs = 5000;

    static QEVHeartBeatService* service();
    //! Test-only: a fresh scheduler (stopped, no tasks, tick counter 0).
    static void resetForTesting();
    ~QEVHeartBeatService() override;

    //! (Re)starts the 5 s tick timer; the first tick comes one interval later. The tick counter
    //! carries on, so every task keeps its phase.
    void startHearBeat();
    void stopHeartBeat();
    bool isRunning() const;

    //! Registers a task; an id already registered keeps its first registration.
    void regiestTask(qint64 taskId, bool isInMainThread, qint64 frequence,
                     std::function<void()> taskFun);
    void unRegiestTask(qint64 taskId);
    bool hasTask(qint64 taskId) const;

    //! One tick: submits every due task, then raises the counter. The timer calls it.
    void heartBeatFun();
    //! Ticks run so far.
    qint64 count() const;

    //! Whether a task of this frequency is due on tick `tick`.
    static bool isDue(qint64 frequence, qint64 tick);

    //! Test-only: blocks until the serial queue has run everything submitted so far.
    void waitForQueueForTesting();

private:
    QEVHeartBeatService();
    mutable QRecursiveMutex m_lock;
    std::vector<QEVTaskObj> m_taskArray;
    qint64 m_count = 0;
    std::unique_ptr<QThreadPool> m_queue;
    std::unique_ptr<QEVTimer> m_timer;
};
