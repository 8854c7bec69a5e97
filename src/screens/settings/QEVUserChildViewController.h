#pragma once

#include "ui/QEVViewController.h"

//! The signed-in parent's own profile and the child's. Only its title so far.
class QEVUserChildViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVUserChildViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("我的信息"));
    }
};
