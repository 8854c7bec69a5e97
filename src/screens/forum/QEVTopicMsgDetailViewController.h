#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <memory>

class QEVTopicActionsController;
class QEVTopicListCell;
class QEVTopicListDataSource;
class QEVTopicModel;

//! "详情": one topic as the store holds it, with every comment shown, to read, like, comment and
//! answer. It never asks the server for the topic; it changes when the user's own actions on it
//! succeed, and closes when the topic is deleted. A topic missing from the store shows no row
//! and kMissingText.
class QEVTopicMsgDetailViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr char kMissingText[] = "内容不存在";

    QEVTopicMsgDetailViewController(qint64 topicId, qint64 forumId, QWidget* parent = nullptr);
    ~QEVTopicMsgDetailViewController() override;

    QEVTopicModel* topicModel() const { return m_topicModel.get(); }
    QEVTopicListDataSource* dataSource() const { return m_dataSource.get(); }
    QEVTopicActionsController* actions() const { return m_actions; }

    QEVTableView* table() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;
    void rebuild();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void connectCell(QEVTopicListCell* cell);
    //! The topic no longer exists: the page goes when it is on top.
    void closeIfTopicGone();
    void sayIfTopicMissing();

    std::unique_ptr<QEVTopicModel> m_topicModel;
    std::unique_ptr<QEVTopicListDataSource> m_dataSource;
    QEVTopicActionsController* m_actions = nullptr;
    QPointer<QEVTableView> m_table;
    //! The server said the topic no longer exists.
    bool m_topicGone = false;
};
