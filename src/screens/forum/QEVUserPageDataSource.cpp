/*
 * Turns the model's topics into laid-out rows and builds cells from them on demand. A reload
 * stores each topic with a layout from the page cell's own function, and a cell is then made from
 * the topic and layout at its index.
 */
#include "screens/forum/QEVUserPageDataSource.h"

#include "entity/QEVForumTopic.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVUserPageListCell.h"
#include "ui/QEVWindow.h"

QEVUserPageDataSource::QEVUserPageDataSource(QEVTopicModel* model, QObject* parent)
    : QEVTopicRowsDataSource(model, parent)
{
}

QEVUserPageDataSource::~QEVUserPageDataSource() = default;

void QEVUserPageDataSource::reloadDataSource()
{
    // Role 1: what decides a row here never includes a board role.
    m_rows.reload(m_model ? m_model->topicArray() : QList<std::shared_ptr<QEVForumTopic>>(),
                  QEVTopicCellContext::current(1, false), &QEVUserPageListCell::layoutFor);
}

QEVTableViewCell* QEVUserPageDataSource::cellForRowAtIndexPath(QEVTableView*,
                                                               const QEVIndexPath& indexPath)
{
    const int index = indexPath.row;
    // An index outside the stored rows gets a blank cell and no signal.
    if (index < 0 || index >= m_rows.count())
        return new QEVTableViewCell();
    auto* cell = new QEVUserPageListCell(
        m_rows.topicAt(index), m_rows.layoutAt(index, QEVWindow::screenSize().width()), index);
    Q_EMIT cellCreated(cell);
    return cell;
}
