#pragma once

#include "ui/QEVTableViewController.h"

#include <QList>

#include <memory>

class QEVMessage;
class QEVModel;
class QEVTipsDataSource;
class QEVTipsModel;

//! A read-only list of tips of one kind, newest first: the waiting HUD and the newest page on
//! loading, the next older page when scrolled to the end while the last page was full, and tips
//! of the kind pushed while it lives on top. The three tips screens differ only in their kind,
//! title, rows and usage event.
class QEVTipsListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    ~QEVTipsListViewController() override;

    //! Made on first use with the screen's kind.
    QEVTipsModel* model();
    QEVTipsDataSource* dataSource();
    //! A plain table pinned to the view, with the rows registered and no header.
    QEVTableView* table() override;

    void didStartLoadMore() override;
    void loadMoreCompleted() override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    //! What the list says for a page that failed, from the model's text: none (no connection),
    //! the model's timeout, or the service's refusal.
    static QString failureText(const QString& modelText);

protected:
    QEVTipsListViewController(qint8 sessionType, const QString& title, const QString& pageMoreEvent,
                              QWidget* parent);
    //! The screen's data source over its model.
    virtual std::unique_ptr<QEVTipsDataSource> makeDataSource(const QEVTipsModel& model) = 0;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void didRequestFinishWithTips(const QList<std::shared_ptr<QEVMessage>>& page);
    void didRecivedTipsModel();
    void modelFailed();

    qint8 m_sessionType;
    QString m_pageMoreEvent;
    QEVTipsModel* m_model = nullptr;
    std::unique_ptr<QEVTipsDataSource> m_dataSource;
    QPointer<QEVTableView> m_table;
};
