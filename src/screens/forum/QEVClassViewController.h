#pragma once

#include "ui/QEVViewController.h"

//! The list of the user's class boards, root of the class-board tab with two or more boards.
class QEVClassViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVClassViewController(QWidget* parent = nullptr);
    //! A tab\'s first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
};
