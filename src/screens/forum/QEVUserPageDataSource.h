#pragma once

#include "screens/forum/QEVTopicListCell.h"
#include "ui/QEVTableView.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QEVTopicModel;
class QEVUserPageListCell;
struct QEVForumTopic;

//! The rows of a personal page: every topic of the model keeps its worked-out layout and height,
//! and the table gets a row widget only for the rows it shows. A record that shows the same as at
//! the last rebuild keeps its layout.
class QEVUserPageDataSource : public QObject, public QEVTableViewDataSource {
    Q_OBJECT
public:
    explicit QEVUserPageDataSource(QEVTopicModel* model, QObject* parent = nullptr);
    ~QEVUserPageDataSource() override;

    //! Rebuilds the rows from the model's list; reload the table afterwards.
    void reloadDataSource();
    int count() const { return int(m_rows.size()); }
    std::shared_ptr<QEVForumTopic> topicAt(int row) const;
    const QEVTopicCellLayout& layoutAt(int row) const;
    qreal heightForRowAtIndexPath(const QEVIndexPath& indexPath) const;
    int laidOutByLastReload() const { return m_laidOutByLastReload; }

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;

Q_SIGNALS:
    //! A row was made for the table; the page connects to its signals here.
    void cellCreated(QEVUserPageListCell* cell);

private:
    struct Row {
        std::shared_ptr<QEVForumTopic> topic;
        quint64 key = 0;
        std::shared_ptr<const QEVTopicCellLayout> layout;
    };
    QPointer<QEVTopicModel> m_model;
    QList<Row> m_rows;
    int m_laidOutByLastReload = 0;
};
