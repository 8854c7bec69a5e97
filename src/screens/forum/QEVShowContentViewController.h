#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

class QEVContentLabel;

//! "全文": the whole text of a topic that a list shows folded, in one row. Web addresses open
//! in the browser, a number offers a call, and a long press offers to copy the text as typed.
class QEVShowContentViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVShowContentViewController(const QString& text, QWidget* parent = nullptr);
    ~QEVShowContentViewController() override;

    QEVContentLabel* label();
    //! The number last tapped, kept for the call sheet.
    const QString& tempPhone() const { return m_tempPhone; }

    //! The row: the measured text with 10 above and below.
    qreal rowHeight() const;
    //! "复制": the text as opened, without link markup, to the clipboard.
    void copyText();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    QEVTableView* table() override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void didLongPressLabel();
    void didSelectLink(const QString& link);

    QPointer<QEVContentLabel> m_label;
    QPointer<QEVTableView> m_table;
    QString m_tempPhone;
};
