#pragma once

#include "ui/QEVViewController.h"

//! The class-circle notices of one board. Only its title so far.
class QEVTopicMsgListViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVTopicMsgListViewController(qint64 forumId, QWidget* parent = nullptr)
        : QEVViewController(parent)
        , m_forumId(forumId)
    {
        setTitle(QStringLiteral("消息"));
    }
    qint64 forumId() const { return m_forumId; }

private:
    qint64 m_forumId;
};
