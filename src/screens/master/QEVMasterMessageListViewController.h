#pragma once

#include "ui/QEVViewController.h"

//! The received administrator notices, newest first. Only its title so far.
class QEVMasterMessageListViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVMasterMessageListViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("管理员通知列表"));
    }
};
