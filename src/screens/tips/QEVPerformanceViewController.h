#pragma once

#include "ui/QEVViewController.h"

//! The daily performance. Only its title so far.
class QEVPerformanceViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVPerformanceViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("日常表现"));
    }
};
