#pragma once

#include "ui/QEVViewController.h"

//! The chat of the conversation model's open conversation. Only its title so far: the
//! conversation's title.
class QEVChatViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVChatViewController(QWidget* parent = nullptr);
};
