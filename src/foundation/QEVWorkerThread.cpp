/*
 * Runs posted jobs in order on one thread by queueing each to a context object that lives there.
 */
#include "foundation/QEVWorkerThread.h"

#include <QMetaObject>
#include <QThread>

QEVWorkerThread::QEVWorkerThread(QString name)
    : m_name(std::move(name))
{
}

QEVWorkerThread::~QEVWorkerThread()
{
    if (m_thread) {
        m_thread->quit();
        // Waiting first means no job is still running when the context is deleted below.
        m_thread->wait();
    }
    m_context.reset();
}

void QEVWorkerThread::post(std::function<void()> job)
{
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(m_name);
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(m_thread.get());
        m_thread->start();
    }
    QMetaObject::invokeMethod(m_context.get(), std::move(job), Qt::QueuedConnection);
}
