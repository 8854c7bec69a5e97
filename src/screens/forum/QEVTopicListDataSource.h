#pragma once

#include "screens/forum/QEVTopicListCell.h"
#include "ui/QEVTableView.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QEVTopicModel;
struct QEVForumTopic;

//! Topics in order, each with its worked-out layout. A rebuild keeps the layout of every topic
//! whose record still shows the same and lays out only the others.
class QEVTopicRows {
public:
    using LayoutFor = QEVTopicCellLayout (*)(const QEVForumTopic&, const QEVTopicCellContext&);

    void reload(const QList<std::shared_ptr<QEVForumTopic>>& topics,
                const QEVTopicCellContext& context, LayoutFor layoutFor);
    int count() const { return int(m_rows.size()); }
    //! Null outside the rows.
    std::shared_ptr<QEVForumTopic> topicAt(int row) const;
    //! An empty layout outside the rows.
    const QEVTopicCellLayout& layoutAt(int row) const;
    //! The row's layout for a screen of `screenWidth`: a row laid out for another width is laid
    //! out again first, with what the last reload gave.
    const QEVTopicCellLayout& layoutAt(int row, qreal screenWidth);
    int laidOutByLastReload() const { return m_laidOutByLastReload; }

private:
    struct Row {
        std::shared_ptr<QEVForumTopic> topic;
        quint64 key = 0;
        std::shared_ptr<const QEVTopicCellLayout> layout;
    };
    QList<Row> m_rows;
    QEVTopicCellContext m_context;
    LayoutFor m_layoutFor = nullptr;
    int m_laidOutByLastReload = 0;
};

//! Topic rows for a table: every topic of a model keeps its worked-out layout and height, and the
//! table gets a row widget only for the rows it shows. What the rows are and which widget shows
//! one is the subclass's.
class QEVTopicRowsDataSource : public QObject, public QEVTableViewDataSource {
    Q_OBJECT
public:
    explicit QEVTopicRowsDataSource(QEVTopicModel* model, QObject* parent = nullptr);
    ~QEVTopicRowsDataSource() override;

    QEVTopicModel* model() const;
    //! Rebuilds the rows from the model; reload the table afterwards.
    virtual void reloadDataSource() = 0;

    int count() const { return m_rows.count(); }
    std::shared_ptr<QEVForumTopic> topicAt(int row) const { return m_rows.topicAt(row); }
    const QEVTopicCellLayout& layoutAt(int row) const { return m_rows.layoutAt(row); }
    //! The row's height at the screen's present width, for the table's delegate; 0 outside the
    //! rows.
    qreal heightForRowAtIndexPath(const QEVIndexPath& indexPath);
    //! Rows laid out afresh by the last rebuild (the others kept theirs).
    int laidOutByLastReload() const { return m_rows.laidOutByLastReload(); }

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;

protected:
    QPointer<QEVTopicModel> m_model;
    QEVTopicRows m_rows;
};

//! The rows of a class board's feed or of a topic's own screen: every topic of the model keeps
//! its worked-out layout and height, and the table gets a row widget only for the rows it shows.
//! A topic whose record shows the same as at the last rebuild keeps its layout, so rebuilding a
//! long feed after one change lays out only what changed.
class QEVTopicListDataSource : public QEVTopicRowsDataSource {
    Q_OBJECT
public:
    //! The feed passes its board's role and false; a topic's screen passes 1 and true, and then
    //! shows the model's one topic.
    QEVTopicListDataSource(QEVTopicModel* model, qint8 role, bool isUnFoldComment,
                           QObject* parent = nullptr);
    ~QEVTopicListDataSource() override;

    qint8 role() const { return m_role; }
    bool isUnFoldComment() const { return m_isUnFoldComment; }

    //! Rebuilds the rows from the model: its one topic when comments unfold and it has one,
    //! else its list. Call it after every model callback and fold toggle, then reload the table.
    void reloadDataSource() override;
    //! Rebuilds the rows from these topics, in order.
    void reloadWithTopics(const QList<std::shared_ptr<QEVForumTopic>>& topics);

    //! A new row for the topic, made from its kept layout; the table releases it when it scrolls
    //! away. cellCreated() goes out before the table shows it.
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;

    //! What decides a topic's layout, as one number: equal for records that show the same.
    static quint64 layoutKey(const QEVForumTopic& topic, const QEVTopicCellContext& context);

Q_SIGNALS:
    //! A row was made for the table: the screen connects to the row's signals here.
    void cellCreated(QEVTopicListCell* cell);

private:
    qint8 m_role;
    bool m_isUnFoldComment;
};
