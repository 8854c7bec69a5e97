#pragma once

#include "ui/QEVViewController.h"

//! The details of the open conversation. Only its title so far.
class QEVChatDetailViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVChatDetailViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("聊天详情"));
    }
};
