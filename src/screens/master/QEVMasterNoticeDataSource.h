#pragma once

#include "ui/QEVTableView.h"

#include <QList>

#include <memory>

class QEVMasterTipsModel;
struct QEVMasterMessage;

//! Rows of an administrator-notice list from the model's own list: what the model adds shows at
//! the next reload. One section; rows are QEVMasterNoticeCell, registered by the screen.
class QEVMasterNoticeDataSource : public QEVTableViewDataSource {
public:
    explicit QEVMasterNoticeDataSource(const QEVMasterTipsModel& model);
    ~QEVMasterNoticeDataSource() override;

    //! The model's list itself.
    const QList<std::shared_ptr<QEVMasterMessage>>& messageArray() const;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    //! The row's height at `width`, measured afresh.
    qreal heightForRowAtIndexPath(const QEVIndexPath& indexPath, qreal width) const;

private:
    const QEVMasterTipsModel& m_model;
};
