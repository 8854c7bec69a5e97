#pragma once

#include "ui/QEVViewController.h"

#include <memory>

struct QEVForum;

//! The topics of one class board; the class-board tab's root when the user has exactly one.
class QEVTopicListViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVTopicListViewController(std::shared_ptr<QEVForum> forum, QWidget* parent = nullptr);
    //! The tab's root (a single board) has no back item; pushed from the board list it has.
    QEVBarButtonItem* leftBarButtonItem() override;

    const std::shared_ptr<QEVForum>& forum() const { return m_forum; }

private:
    std::shared_ptr<QEVForum> m_forum;
};
