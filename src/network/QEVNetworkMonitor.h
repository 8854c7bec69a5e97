#pragma once

#include <optional>

//! Whether the network is reachable, and announcements of its changes on the notification
//! centre ("NetworkReachabilityChangedNotification"). Backed by QNetworkInformation where a
//! backend loads; without one the network counts as reachable.
class QEVNetworkMonitor {
public:
    QEVNetworkMonitor() = delete;

    static bool isReachable();
    //! Starts announcing reachability changes; called once at start-up. Later calls do nothing.
    static void startNotifier();

    //! Test-only: a fixed answer for isReachable (std::nullopt returns to the platform's). A
    //! change of the answer is announced like a platform change.
    static void setReachableForTesting(std::optional<bool> reachable);
};
