/*
 * Feeds a tips table straight from the model's list, so no copy has to be kept in step. The row
 * kind fixed at construction picks the cell class and the measuring rule. Heights are cached per
 * message and reused only while message, width and sender name all match.
 */
#include "screens/tips/QEVTipsDataSource.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVHomeWorkCell.h"
#include "screens/tips/QEVParentPerformanceCell.h"
#include "screens/tips/QEVTeacherPerformanceCell.h"

// The model is held by reference and must outlive the data source.
QEVTipsDataSource::QEVTipsDataSource(QEVTipsRowKind kind, const QEVTipsModel& model)
    : m_kind(kind)
    , m_model(model) {}

QEVTipsDataSource::~QEVTipsDataSource() = default;

const QList<std::shared_ptr<QEVMessage>>& QEVTipsDataSource::messageArray() const {
    return m_model.messages();
}

QString QEVTipsDataSource::reuseIdentifierFor(QEVTipsRowKind kind) {
    switch (kind) {
    case QEVTipsRowKind::Notice:
        return QEVHomeWorkCell::cellReuseIdentifier();
    case QEVTipsRowKind::ParentPerformance:
        return QEVParentPerformanceCell::cellReuseIdentifier();
    case QEVTipsRowKind::TeacherPerformance:
        return QEVTeacherPerformanceCell::cellReuseIdentifier();
    }
    return QString();
}

int QEVTipsDataSource::numberOfRowsInSection(QEVTableView*, int) {
    return int(messageArray().size());
}

QEVTableViewCell* QEVTipsDataSource::cellForRowAtIndexPath(QEVTableView* tableView,
                                                           const QEVIndexPath& indexPath) {
    QEVTableViewCell* cell =
        tableView->dequeueReusableCellWithIdentifier(reuseIdentifierFor(m_kind), indexPath);
    auto* row = qobject_cast<QEVTipsCell*>(cell);
    // A cell of another class or a row past the list is returned unfilled.
    if (row && indexPath.row >= 0 && indexPath.row < messageArray().size())
        row->updateCellWithObj(messageArray().at(indexPath.row));
    return cell;
}

qreal QEVTipsDataSource::heightForRowAtIndexPath(const QEVIndexPath& indexPath, qreal width) {
    if (indexPath.row < 0 || indexPath.row >= messageArray().size())
        return 0;
    const std::shared_ptr<QEVMessage>& tip = messageArray().at(indexPath.row);
    if (!tip)
        return 0;
    // The sender's name is part of the key: a renamed sender may take another line.
    QString name;
    if (m_kind != QEVTipsRowKind::TeacherPerformance) {
        if (const auto contact = QEVContactDataHandler::handler()->getContact(tip->mSenderId))
            name = contact->contactName;
    }
    // The key is a bare address, which a new message may reuse after the old one is freed; the
    // weak pointer must therefore still lead to this very tip.
    const auto cached = m_heights.constFind(tip.get());
    if (cached != m_heights.cend() && cached->tip.lock() == tip && cached->width == width &&
        cached->name == name)
        return cached->height;
    const qreal height = QEVTipsCell::heightForCellWithObj(m_kind, *tip, width);
    // Replaces the tip's earlier entry: measured at 320 and then at 375, only the 375 height
    // stays, and going back to 320 measures again.
    m_heights.insert(tip.get(), Measured{tip, width, name, height});
    return height;
}
