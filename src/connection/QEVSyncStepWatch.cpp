#include "connection/QEVSyncStepWatch.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVTimer.h"
#include "network/QEVNetworkMonitor.h"

#include <algorithm>

namespace {

const char kTimerName[] = "syncStepWatch";

void timedOut()
{
    // A reply that comes after all still moves the chain on; the user need not wait for it.
    if (!QEVNetworkMonitor::isReachable())
        QEVSyncStepWatch::fail(QStringLiteral("没有连接网络"));
    else if (!QEVMessageHandler::handler()->isConnected())
        QEVSyncStepWatch::fail(QStringLiteral("连接服务器失败"));
    else
        QEVSyncStepWatch::fail(QStringLiteral("网络请求超时"));
}

// The timer lives with the connection: a new connection handler (a test's reset) starts
// without one. A lost connection does not stop it, since the step is not answered then either.
QEVTimer* timer(bool create)
{
    QEVMessageHandler* handler = QEVMessageHandler::handler();
    auto* found = handler->findChild<QEVTimer*>(QLatin1String(kTimerName),
                                                Qt::FindDirectChildrenOnly);
    if (found || !create)
        return found;
    auto* made = new QEVTimer(handler);
    made->setObjectName(QLatin1String(kTimerName));
    made->setSingleShot(true);
    QObject::connect(made, &QEVTimer::timeout, handler, &timedOut);
    return made;
}

} // namespace

void QEVSyncStepWatch::arm()
{
    timer(true)->start(std::max(
        1, FalenConfig::instance().integer(QStringLiteral("server/syncStepTimeoutMs"),
                                           kDefaultTimeoutMs)));
}

void QEVSyncStepWatch::stop()
{
    if (QEVTimer* t = timer(false))
        t->stop();
}

void QEVSyncStepWatch::fail(const QString& reason)
{
    stop();
    qCWarning(lcFalen) << "synchronisation after sign-in stopped:" << reason;
    QEVAppRouter::router().showSyncFailure(reason);
}

void QEVSyncStepWatch::retry()
{
    // The sign-in succeeded before the chain stopped, so auto-login is set: the new connection
    // logs in by itself, and the login reply starts the chain again.
    arm();
    QEVMessageHandler::handler()->connectToServer();
}
