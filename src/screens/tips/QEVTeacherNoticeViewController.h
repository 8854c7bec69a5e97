#pragma once

#include "ui/QEVViewController.h"

//! The class notices. Only its title so far.
class QEVTeacherNoticeViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVTeacherNoticeViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("班级通知"));
    }
};
