#pragma once

#include "ui/QEVViewController.h"

class QEVTabBarController;

//! The "我" tab's screen; it also follows the main shell's tab choices.
class QEVMeViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVMeViewController(QWidget* parent = nullptr);
    //! A tab\'s first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }

    //! A tab was chosen: its first screen hears didSelectTabBar (when it listens for it) and the
    //! tab's usage event is logged.
    void tabBarControllerDidSelectViewController(QEVTabBarController* tabBarController,
                                                 QEVViewController* viewController);
    //! The usage event of a tab index, or "" for an index without one.
    static QString usageEventOfTab(int index);
};
