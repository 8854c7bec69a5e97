/*
 * Declares the tips list for class notices; its override returns a new data source that the caller
 * owns.
 */
#pragma once

#include "screens/tips/QEVTipsListViewController.h"

//! The class notices the teachers sent.
class QEVTeacherNoticeViewController : public QEVTipsListViewController {
    Q_OBJECT
public:
    explicit QEVTeacherNoticeViewController(QWidget* parent = nullptr);

protected:
    std::unique_ptr<QEVTipsDataSource> makeDataSource(const QEVTipsModel& model) override;
};
