#pragma once

#include "ui/QEVViewController.h"

//! The address book. Only its title so far.
class QEVContactsViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVContactsViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("通讯录"));
    }
};
