#pragma once

#include <memory>

//! The number on the application's icon.
class QEVAppBadge {
public:
    virtual ~QEVAppBadge() = default;
    virtual void setBadgeNumber(int number) = 0;
    virtual int badgeNumber() const = 0;

    //! The desktop has no icon badge: keeps the number and logs changes.
    static std::shared_ptr<QEVAppBadge> createDefault();
};
