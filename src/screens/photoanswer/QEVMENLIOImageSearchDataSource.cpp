/*
 * Answers the table's questions from the model's current list on each call and keeps no copy, so
 * the table must be reloaded after the list changes.
 */
#include "screens/photoanswer/QEVMENLIOImageSearchDataSource.h"

#include "entity/QEVMNLIOAnswerModel.h"
#include "model/models/QEVMENLIOImageSearchModel.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListCell.h"

// Only a reference is kept, so the model must outlive this object.
QEVMENLIOImageSearchDataSource::QEVMENLIOImageSearchDataSource(
    const QEVMENLIOImageSearchModel& model)
    : m_model(model) {}

QEVMENLIOImageSearchDataSource::~QEVMENLIOImageSearchDataSource() = default;

int QEVMENLIOImageSearchDataSource::numberOfRowsInSection(QEVTableView*, int) {
    return int(m_model.topicArray().size());
}

QEVTableViewCell*
QEVMENLIOImageSearchDataSource::cellForRowAtIndexPath(QEVTableView* tableView,
                                                      const QEVIndexPath& indexPath) {
    // The cast relies on this identifier being registered with this cell class.
    auto* cell =
        static_cast<QEVMENLIOPhotoAnswerListCell*>(tableView->dequeueReusableCellWithIdentifier(
            QEVMENLIOPhotoAnswerListCell::cellReuseIdentifier(), indexPath));
    // value() gives a null record for a row past the end, which the cell ignores.
    cell->updateWithMENLIOModel(m_model.topicArray().value(indexPath.row), indexPath.row);
    return cell;
}

qreal QEVMENLIOImageSearchDataSource::heightForRowAtIndexPath(const QEVIndexPath&) const {
    return QEVMENLIOPhotoAnswerListCell::heightForCell();
}
