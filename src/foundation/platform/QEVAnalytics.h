#pragma once

#include <QString>

#include <memory>

//! Usage analytics: counts named usage events ("event_tab_school", "event_send_msg", ...).
class QEVAnalytics {
public:
    virtual ~QEVAnalytics() = default;
    //! Starts the session under the analytics application key (a secret: never logged).
    virtual void startWithAppKey(const QString& appKey) = 0;
    virtual void event(const QString& eventId) = 0;

    //! The desktop stand-in: writes every event to the log.
    static std::shared_ptr<QEVAnalytics> createDefault();
};
