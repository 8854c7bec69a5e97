#pragma once

#include "screens/forum/QEVTopicListDataSource.h"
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
class QEVUserPageDataSource : public QEVTopicRowsDataSource {
    Q_OBJECT
public:
    explicit QEVUserPageDataSource(QEVTopicModel* model, QObject* parent = nullptr);
    ~QEVUserPageDataSource() override;

    //! Rebuilds the rows from the model's list; reload the table afterwards.
    void reloadDataSource() override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;

Q_SIGNALS:
    //! A row was made for the table; the page connects to its signals here.
    void cellCreated(QEVUserPageListCell* cell);
};
