#pragma once

#include "entity/QEVMessage.h"
#include "ui/QEVViewController.h"

//! Who of a message's receivers got it and who replied. Only its title and message so far.
class QEVGroupMessageStatusViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVGroupMessageStatusViewController(QEVMessagePtr message, QWidget* parent = nullptr)
        : QEVViewController(parent)
        , m_message(std::move(message))
    {
        setTitle(QStringLiteral("群发状态"));
    }

    QEVMessagePtr message() const { return m_message; }

private:
    QEVMessagePtr m_message;
};
