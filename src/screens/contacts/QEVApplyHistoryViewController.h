#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <memory>

class QEVContactUser;
class QEVReplyWait;

//! The friend requests ("新联系人"): the address book's request entries, read from the model as
//! they are drawn. Opening it resets the request counter; a pending request is accepted with
//! "通过验证"; the bar button clears every pending request.
class QEVApplyHistoryViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVApplyHistoryViewController(QWidget* parent = nullptr);
    ~QEVApplyHistoryViewController() override;

    //! A plain table as large as the screen, rows 55 high.
    QEVTableView* table() override;
    //! The clearing button.
    QEVBarButtonItem* rightBarButtonItem() override;
    //! Clears the pending requests without asking.
    void clearApplys();
    //! Accepts the request of the entry.
    void clickedButtonWithObj(const std::shared_ptr<QEVContactUser>& obj);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QEVTableView> m_table;
    //! The last confirmation sent, until the service answers it.
    QEVReplyWait* m_confirmWait = nullptr;
};
