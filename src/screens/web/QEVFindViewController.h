#pragma once

#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVViewController.h"

//! The discovery page, root of the discovery tab.
class QEVFindViewController : public QEVViewController, public QEVTabBarSelectable {
    Q_OBJECT
public:
    explicit QEVFindViewController(QWidget* parent = nullptr);
    //! A tab\'s first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
    //! Choosing the tab marks its app messages read.
    void didSelectTabBar() override;
};
