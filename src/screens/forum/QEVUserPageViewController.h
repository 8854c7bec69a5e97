#pragma once

#include "ui/QEVViewController.h"

//! A user's class-circle home page. Only its title so far.
class QEVUserPageViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVUserPageViewController(qint64 userId, QWidget* parent = nullptr)
        : QEVViewController(parent)
        , m_userId(userId)
    {
        setTitle(QStringLiteral("主页"));
    }
    qint64 userId() const { return m_userId; }

private:
    qint64 m_userId;
};
