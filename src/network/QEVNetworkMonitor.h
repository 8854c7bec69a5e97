#pragma once

#include <QByteArrayView>

#include <optional>

//! Whether the network is reachable, and announcements of its changes on the notification
//! centre ("NetworkReachabilityChangedNotification"). Until the notifier starts, the answer is
//! the kernel's: whether a default route is up. From then on it is QNetworkInformation's where a
//! backend loads; without one the network counts as reachable.
class QEVNetworkMonitor {
public:
    QEVNetworkMonitor() = delete;

    static bool isReachable();
    //! Loads the platform's reachability backend and starts announcing its changes, and a change
    //! from the kernel's answer given so far. Called once, when the first screen is on screen
    //! (loading the backend costs the start-up more than the first screen's answer needs).
    //! Later calls do nothing.
    static void startNotifier();

    //! Whether routing tables, as /proc/net/route and /proc/net/ipv6_route list them, hold a
    //! default route that is up, not a reject route and not on the loopback device.
    static bool hasDefaultRoute(QByteArrayView ipv4Table, QByteArrayView ipv6Table);

    //! Test-only: a fixed answer for isReachable (std::nullopt returns to the platform's). A
    //! change of the answer is announced like a platform change.
    static void setReachableForTesting(std::optional<bool> reachable);
};
