/*
 * Answers whether the network is reachable from a forced value, the kernel's routing tables or
 * QNetworkInformation, in that order of precedence until the backend has been tried. Trying it,
 * which startNotifier does, replaces the tables for the rest of the process. Changes are posted by
 * name only, so a listener asks isReachable for the new answer.
 */
#include "network/QEVNetworkMonitor.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInformation>

namespace {

struct MonitorState {
    // Set by the first attempt whether or not it succeeds; it also decides which source
    // platformReachable asks.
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
    // One attempt per process. Without a backend the instance is null, which callers have to
    // handle.
    if (!s.backendTried) {
        s.backendTried = true;
        if (!QNetworkInformation::loadDefaultBackend())
            qCInfo(lcFalen) << "no network information backend; the network counts as reachable";
    }
    return QNetworkInformation::instance();
}

// Route flags of the kernel's tables.
constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

QByteArray readProcFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kernel's answer, read afresh: a few dozen microseconds.
bool kernelReachable()
{
    const QByteArray ipv4 = readProcFile("/proc/net/route");
    const QByteArray ipv6 = readProcFile("/proc/net/ipv6_route");
    // Without the tables (no /proc) nothing is known: reachable, as without a backend.
    if (ipv4.isEmpty() && ipv6.isEmpty())
        return true;
    return QEVNetworkMonitor::hasDefaultRoute(ipv4, ipv6);
}

bool usableRoute(const QByteArray& device, const QByteArray& flags)
{
    bool ok = false;
    // The flags are hexadecimal text: 0003 has the up bit and passes, 0201 also has the reject bit
    // and fails. Text that does not parse is refused.
    const unsigned bits = flags.toUInt(&ok, 16);
    return ok && device != "lo" && (bits & kRouteUp) && !(bits & kRouteReject);
}

bool platformReachable()
{
    // Tests the flag instead of calling information(), which would load the backend as a side
    // effect of a mere question.
    if (!state().backendTried)
        return kernelReachable();
    const QNetworkInformation* info = information();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    // Unknown, Local and Site count as reachable too, not just Online.
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void announce()
{
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(NetworkReachabilityChangedNotification));
}

} // namespace

bool QEVNetworkMonitor::hasDefaultRoute(QByteArrayView ipv4Table, QByteArrayView ipv6Table)
{
    const auto rows = [](QByteArrayView table) {
        QList<QList<QByteArray>> out;
        // Collapsing runs of blanks lets a split at single spaces yield the columns; an empty line
        // yields one field and fails the size checks below.
        for (const QByteArray& line : table.toByteArray().split('\n'))
            out.append(line.simplified().split(' '));
        return out;
    };
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first row names them.
    const QList<QList<QByteArray>> ipv4 = rows(ipv4Table);
    for (qsizetype i = 1; i < ipv4.size(); ++i) {
        const QList<QByteArray>& f = ipv4.at(i);
        // Destination and mask must both be zero. A zero destination with another mask covers only
        // part of the address space and is no default route.
        if (f.size() >= 8 && f[1] == "00000000" && f[7] == "00000000" && usableRoute(f[0], f[3]))
            return true;
    }
    // Destination, its prefix length, source, its prefix length, next hop, metric, reference
    // count, use, flags, device; no header row.
    for (const QList<QByteArray>& f : rows(ipv6Table)) {
        if (f.size() >= 10 && f[1] == "00" && usableRoute(f[9], f[8]))
            return true;
    }
    return false;
}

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
    // Has to be asked before information(), while the answer still comes from the kernel; the
    // second question below then gets the backend's. With a forced value both agree and nothing is
    // posted.
    const bool before = isReachable();
    QNetworkInformation* info = information();
    if (isReachable() != before)
        announce();
    if (!info)
        return;
    // The application object is the context of the connection, so it must exist by now; the
    // connection ends with it.
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, QCoreApplication::instance(),
                     [](QNetworkInformation::Reachability) {
                         // A forced answer does not change with the platform, so there is nothing
                         // to announce.
                         if (!state().forced)
                             announce();
                     });
}

void QEVNetworkMonitor::setReachableForTesting(std::optional<bool> reachable)
{
    // Comparing answers rather than the forced values keeps quiet when, say, true is forced while
    // the network is already reachable.
    const bool before = isReachable();
    state().forced = reachable;
    if (isReachable() != before)
        announce();
}
