/*
 * Declares a menu page without setters, since its rows are fixed in the implementation. It has to
 * sit in a navigation stack for a tap to lead anywhere.
 */
#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

//! "发送通知": leads to the administrator-notice composer or to the class notices.
class QEVSendNoticeViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    explicit QEVSendNoticeViewController(QWidget* parent = nullptr);
    ~QEVSendNoticeViewController() override;

    // Makes the table on the first call and returns the same one for as long as it exists.
    QEVTableView* table() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Becomes null by itself when the table is deleted, which the destructor and resizeEvent rely
    // on.
    QPointer<QEVTableView> m_table;
};
