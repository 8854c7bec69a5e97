#pragma once

#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVViewController.h"

//! The learning portal, root of the learning tab.
class QEVStudyViewController : public QEVViewController, public QEVTabBarSelectable {
    Q_OBJECT
public:
    explicit QEVStudyViewController(QWidget* parent = nullptr);
    //! A tab\'s first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
    //! Choosing the tab marks its app messages read.
    void didSelectTabBar() override;
};
