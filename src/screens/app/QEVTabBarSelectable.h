#pragma once

//! A tab's first screen that wants to hear that its tab was chosen in the tab bar.
class QEVTabBarSelectable {
public:
    virtual ~QEVTabBarSelectable() = default;
    virtual void didSelectTabBar() = 0;
};
