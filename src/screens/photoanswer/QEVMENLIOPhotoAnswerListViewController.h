#pragma once

#include "model/models/QEVMENLIOImageSearchModel.h"
#include "ui/QEVTableViewController.h"

#include <memory>

class QEVImageView;
class QEVMENLIOImageSearchDataSource;

//! "我的提问": the user's photo questions, newest first, with pull-to-refresh and load-more
//! while the last page was full; a tap opens the stored question.
class QEVMENLIOPhotoAnswerListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVMENLIOPhotoAnswerListViewController(QWidget* parent = nullptr);
    ~QEVMENLIOPhotoAnswerListViewController() override;

    QEVMENLIOImageSearchModel* imageSearchModel() const { return m_model; }
    QEVMENLIOImageSearchDataSource* dataSource() const { return m_dataSource.get(); }
    //! A plain table pinned to the view, its extra lines hidden, rows registered.
    QEVTableView* table() override;
    //! The empty-history picture; it stays hidden.
    QEVImageView* noQuestionHistoryView();

    void didStartRefresh() override;
    void didStartLoadMore() override;
    void loadMoreCompleted() override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void goMENLIOAnswerDetailPageWithAnswerModel(const QEVMNLIOAnswerModel& record);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void didRefresh(const QEVMENLIOImageSearchModel::AnswerList& page);
    void didLoadMore(const QEVMENLIOImageSearchModel::AnswerList& page);

    QEVMENLIOImageSearchModel* m_model;
    std::unique_ptr<QEVMENLIOImageSearchDataSource> m_dataSource;
    QPointer<QEVTableView> m_table;
    QPointer<QEVImageView> m_noQuestionHistoryView;
};
