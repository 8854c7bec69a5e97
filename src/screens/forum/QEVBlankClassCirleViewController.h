#pragma once

#include "ui/QEVViewController.h"

//! The class-board tab of a user without a board.
class QEVBlankClassCirleViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVBlankClassCirleViewController(QWidget* parent = nullptr);
    //! A tab\'s first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
};
