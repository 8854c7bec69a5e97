#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

//! A thread of its own, started with the first job posted to it, that runs its jobs one after
//! another. Destroyed, it lets the running job end and drops those not yet begun: after that,
//! nothing a job would post back can reach its owner any more.
class QEVWorkerThread {
public:
    explicit QEVWorkerThread(QString name);
    ~QEVWorkerThread();
    QEVWorkerThread(const QEVWorkerThread&) = delete;
    QEVWorkerThread& operator=(const QEVWorkerThread&) = delete;

    void post(std::function<void()> job);

private:
    QString m_name;
    std::unique_ptr<QThread> m_thread;
    //! Lives on the thread: the jobs are queued to it.
    std::unique_ptr<QObject> m_context;
};
