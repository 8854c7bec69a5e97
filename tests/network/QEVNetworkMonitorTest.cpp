#include "network/QEVNetworkMonitor.h"

#include <QNetworkInformation>

#include <gtest/gtest.h>

namespace {

constexpr char kIpv4Header[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
constexpr char kIpv4Default[] =
    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
constexpr char kIpv4Subnet[] = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
constexpr char kIpv6Default[] =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000009 00000000 00000003     eth0\n";
constexpr char kIpv6Subnet[] =
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";
// The "unreachable default" route some systems keep on the loopback device.
constexpr char kIpv6RejectOnLoopback[] =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

} // namespace

// The kernel's answer before the notifier starts: a default route of either family that is up,
// not rejecting and not on loopback.
TEST(QEVNetworkMonitorTest, ADefaultRouteThatIsUpMakesTheNetworkReachable) {
    struct Case {
        const char* name;
        QByteArray ipv4;
        QByteArray ipv6;
        bool reachable;
    };
    const QByteArray header(kIpv4Header);
    const QByteArray ipv4Down = QByteArray(kIpv4Default).replace("\t0003\t", "\t0002\t");
    const QByteArray ipv4Reject = QByteArray(kIpv4Default).replace("\t0003\t", "\t0203\t");
    const QByteArray ipv4Loopback = QByteArray(kIpv4Default).replace("eth0", "lo");
    const Case cases[] = {
        {"IPv4 default route", header + kIpv4Subnet + kIpv4Default, kIpv6Subnet, true},
        {"IPv6 default route only", header + kIpv4Subnet, QByteArray(kIpv6Subnet) + kIpv6Default,
         true},
        {"subnets only", header + kIpv4Subnet, kIpv6Subnet, false},
        {"no routes at all (loopback only)", header, kIpv6RejectOnLoopback, false},
        {"default route down", header + ipv4Down, {}, false},
        {"default reject route", header + ipv4Reject, {}, false},
        {"default route on loopback", header + ipv4Loopback, {}, false},
        {"garbage", "\x01\x02 zz\n\n\t", "not a table", false},
        {"empty tables", {}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEVNetworkMonitor::hasDefaultRoute(c.ipv4, c.ipv6), c.reachable) << c.name;
}

// Asking before the notifier starts costs no backend: the first screen asks, and loading one
// takes longer than showing it.
TEST(QEVNetworkMonitorTest, AskingBeforeTheNotifierStartsLoadsNoBackend) {
    QEVNetworkMonitor::isReachable();
    EXPECT_EQ(QNetworkInformation::instance(), nullptr);
}
