#pragma once

#include "entity/QEVContactUser.h"
#include "ui/QEVViewController.h"

//! A contact's profile, titled with the contact's remark name. Only its title so far.
class QEVContactDetailViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVContactDetailViewController(QEVContactUserPtr user, QWidget* parent = nullptr)
        : QEVViewController(parent)
        , m_user(std::move(user))
    {
        setTitle(m_user ? m_user->alias : QString());
    }

    QEVContactUserPtr user() const { return m_user; }

private:
    QEVContactUserPtr m_user;
};
