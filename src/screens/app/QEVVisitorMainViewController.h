#pragma once

#include "ui/QEVTabBarController.h"

//! The guest shell: the main shell's five tabs for a user browsing without signing in; the
//! conversations, class-board and me tabs hold the in-place sign-in panel. Starts on tab 2.
class QEVVisitorMainViewController : public QEVTabBarController {
    Q_OBJECT
public:
    static constexpr int kStartTab = 2;

    explicit QEVVisitorMainViewController(QWidget* parent = nullptr);

protected:
    void viewDidLoad() override;
};
