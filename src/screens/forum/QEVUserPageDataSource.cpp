#include "screens/forum/QEVUserPageDataSource.h"

#include "entity/QEVForumTopic.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVUserPageListCell.h"

#include <QHash>

QEVUserPageDataSource::QEVUserPageDataSource(QEVTopicModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

QEVUserPageDataSource::~QEVUserPageDataSource() = default;

void QEVUserPageDataSource::reloadDataSource()
{
    // Role 1: what decides a row here never includes a board role.
    const QEVTopicCellContext context = QEVTopicCellContext::current(1, false);
    QHash<qint64, const Row*> previous;
    previous.reserve(m_rows.size());
    for (const Row& row : m_rows)
        previous.insert(row.topic->aId, &row);

    QList<Row> rows;
    int laidOut = 0;
    if (m_model) {
        const auto& topics = m_model->topicArray();
        rows.reserve(topics.size());
        for (const auto& topic : topics) {
            if (!topic)
                continue;
            Row row;
            row.topic = topic;
            row.key = QEVTopicListDataSource::layoutKey(*topic, context);
            const Row* kept = previous.value(topic->aId);
            if (kept && kept->key == row.key) {
                row.layout = kept->layout;
            } else {
                row.layout = std::make_shared<const QEVTopicCellLayout>(
                    QEVUserPageListCell::layoutFor(*topic, context));
                ++laidOut;
            }
            rows.append(std::move(row));
        }
    }
    m_rows = std::move(rows);
    m_laidOutByLastReload = laidOut;
}

std::shared_ptr<QEVForumTopic> QEVUserPageDataSource::topicAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).topic : nullptr;
}

const QEVTopicCellLayout& QEVUserPageDataSource::layoutAt(int row) const
{
    static const QEVTopicCellLayout kNone;
    return row >= 0 && row < m_rows.size() ? *m_rows.at(row).layout : kNone;
}

qreal QEVUserPageDataSource::heightForRowAtIndexPath(const QEVIndexPath& indexPath) const
{
    return layoutAt(indexPath.row).height;
}

int QEVUserPageDataSource::numberOfRowsInSection(QEVTableView*, int)
{
    return count();
}

QEVTableViewCell* QEVUserPageDataSource::cellForRowAtIndexPath(QEVTableView*,
                                                               const QEVIndexPath& indexPath)
{
    const int index = indexPath.row;
    if (index < 0 || index >= m_rows.size())
        return new QEVTableViewCell();
    const Row& row = m_rows.at(index);
    auto* cell = new QEVUserPageListCell(row.topic, *row.layout, index);
    Q_EMIT cellCreated(cell);
    return cell;
}
