#pragma once

#include "screens/tips/QEVTipsListViewController.h"

//! The red flowers and green leaves the teachers gave, shown as received.
class QEVPerformanceViewController : public QEVTipsListViewController {
    Q_OBJECT
public:
    explicit QEVPerformanceViewController(QWidget* parent = nullptr);

protected:
    std::unique_ptr<QEVTipsDataSource> makeDataSource(const QEVTipsModel& model) override;
};
