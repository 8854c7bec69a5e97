#pragma once

#include "ui/QEVTableView.h"

class QEVMENLIOImageSearchModel;

//! The history table's rows straight from the model's list: a row is a reused cell painted from
//! its record, so a report of any length rebuilds only the rows on screen.
class QEVMENLIOImageSearchDataSource : public QEVTableViewDataSource {
public:
    explicit QEVMENLIOImageSearchDataSource(const QEVMENLIOImageSearchModel& model);
    ~QEVMENLIOImageSearchDataSource() override;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    //! A question row dequeued by its identifier (the screen registered it), filled from the
    //! record at that row.
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(const QEVIndexPath& indexPath) const;

private:
    const QEVMENLIOImageSearchModel& m_model;
};
