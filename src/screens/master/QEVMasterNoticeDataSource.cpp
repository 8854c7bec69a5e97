/*
 * Feeds an administrator-notice table straight from the list that QEVMasterTipsModel holds,
 * keeping no copy. Row count, cells and heights read that list at the moment of the call, so the
 * model must outlive this object and the table needs a reload after the list changes.
 */
#include "screens/master/QEVMasterNoticeDataSource.h"

#include "entity/QEVMasterMessage.h"
#include "model/models/QEVMasterTipsModel.h"
#include "screens/master/QEVMasterNoticeCell.h"

QEVMasterNoticeDataSource::QEVMasterNoticeDataSource(const QEVMasterTipsModel& model)
    : m_model(model) {}

QEVMasterNoticeDataSource::~QEVMasterNoticeDataSource() = default;

const QList<std::shared_ptr<QEVMasterMessage>>& QEVMasterNoticeDataSource::messageArray() const {
    return m_model.messages();
}

int QEVMasterNoticeDataSource::numberOfRowsInSection(QEVTableView*, int) {
    return int(messageArray().size());
}

QEVTableViewCell* QEVMasterNoticeDataSource::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                   const QEVIndexPath& indexPath) {
    QEVTableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(
        QEVMasterNoticeCell::reuseIdentifier(), indexPath);
    auto* row = qobject_cast<QEVMasterNoticeCell*>(cell);
    // An index outside the list leaves the dequeued cell as it came; the cast also yields null
    // when the cell is of another type.
    if (row && indexPath.row >= 0 && indexPath.row < messageArray().size())
        row->updateCellWithObj(messageArray().at(indexPath.row));
    return cell;
}

qreal QEVMasterNoticeDataSource::heightForRowAtIndexPath(const QEVIndexPath& indexPath,
                                                         qreal width) const {
    if (indexPath.row < 0 || indexPath.row >= messageArray().size())
        return 0;
    const std::shared_ptr<QEVMasterMessage>& record = messageArray().at(indexPath.row);
    // A null record takes no height, the same as a row outside the list.
    return record ? QEVMasterNoticeCell::heightForCellWithObj(*record, width) : 0;
}
