#pragma once

#include "ui/QEVViewController.h"

//! The conversation list, root of the campus tab. For now a titled stand-in that loads the
//! stored conversations, which received messages are then filed into.
class QEVMessageViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVMessageViewController(QWidget* parent = nullptr);
    //! A tab\'s first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }

protected:
    void viewDidLoad() override;
};
