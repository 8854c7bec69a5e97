/*
 * Narrows the shared tips list to homework, replacing its data source factory and inheriting the
 * rest.
 */
#pragma once

#include "screens/tips/QEVTipsListViewController.h"

//! The homework the teachers sent.
class QEVHomeWorkViewController : public QEVTipsListViewController {
    Q_OBJECT
public:
    explicit QEVHomeWorkViewController(QWidget* parent = nullptr);

protected:
    std::unique_ptr<QEVTipsDataSource> makeDataSource(const QEVTipsModel& model) override;
};
