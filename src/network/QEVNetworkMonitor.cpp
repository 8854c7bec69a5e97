#include "network/QEVNetworkMonitor.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace {

struct MonitorState {
    bool backendTried = false;
    bool notifying = false;
    std::optional<bool> forced;
};

MonitorState& state()
{
    static MonitorState s;
    return s;
}

QNetworkInformation* information()
{
    MonitorState& s = state();
    if (!s.backendTried) {
        s.backendTried = true;
        if (!QNetworkInformation::loadDefaultBackend())
            qCInfo(lcFalen) << "no network information backend; the network counts as reachable";
    }
    return QNetworkInformation::instance();
}

bool platformReachable()
{
    const QNetworkInformation* info = information();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void announce()
{
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(NetworkReachabilityChangedNotification));
}

} // namespace

bool QEVNetworkMonitor::isReachable()
{
    const MonitorState& s = state();
    if (s.forced)
        return *s.forced;
    return platformReachable();
}

void QEVNetworkMonitor::startNotifier()
{
    MonitorState& s = state();
    if (s.notifying)
        return;
    s.notifying = true;
    QNetworkInformation* info = information();
    if (!info)
        return;
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, QCoreApplication::instance(),
                     [](QNetworkInformation::Reachability) {
                         if (!state().forced)
                             announce();
                     });
}

void QEVNetworkMonitor::setReachableForTesting(std::optional<bool> reachable)
{
    const bool before = isReachable();
    state().forced = reachable;
    if (isReachable() != before)
        announce();
}
