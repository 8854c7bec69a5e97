#pragma once

#include "ui/QEVTableViewController.h"

#include <QList>

#include <memory>
#include <optional>

class QEVMasterNoticeDataSource;
class QEVMasterTipsModel;
struct QEVMasterMessage;

//! "管理员通知列表": the received administrator notices, newest first; ten a page from the server
//! or eleven from the store when offline, the next older page when scrolled to the end after a
//! full one.
class QEVMasterMessageListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVMasterMessageListViewController(QWidget* parent = nullptr);
    ~QEVMasterMessageListViewController() override;

    //! Made on first use with session type 20.
    QEVMasterTipsModel* masterModel();
    QEVMasterNoticeDataSource* dataSource();
    //! A plain table as large as the screen, rows registered.
    QEVTableView* table() override;
    //! Where the next page starts: the id of the last record of the page received last.
    qint64 lastMsgId() const { return m_lastMsgId; }

    void didStartLoadMore() override;
    void loadMoreCompleted() override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    //! A list of another title whose pages come from requestPage.
    QEVMasterMessageListViewController(const QString& title, QWidget* parent);
    //! Asks for the page older than the id (0: the newest) in the model's mode; received
    //! notices here.
    virtual void requestPage(qint64 lastMsgId);
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void didRequestFinishWithTips(
        const std::optional<QList<std::shared_ptr<QEVMasterMessage>>>& page);

    QEVMasterTipsModel* m_model = nullptr;
    std::unique_ptr<QEVMasterNoticeDataSource> m_dataSource;
    QPointer<QEVTableView> m_table;
    qint64 m_lastMsgId = 0;
};
