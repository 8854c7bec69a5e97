#pragma once

#include "ui/QEVViewController.h"

//! The homework. Only its title so far.
class QEVHomeWorkViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVHomeWorkViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("家庭作业"));
    }
};
