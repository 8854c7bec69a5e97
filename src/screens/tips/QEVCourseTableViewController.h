#pragma once

#include "ui/QEVViewController.h"

//! The weekly course table of one of the parent's classes. Only its title so far.
class QEVCourseTableViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVCourseTableViewController(QWidget* parent = nullptr)
        : QEVViewController(parent)
    {
        setTitle(QStringLiteral("课程表"));
    }
};
