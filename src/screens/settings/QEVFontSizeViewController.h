#pragma once

#include "ui/QEVIndexPath.h"
#include "ui/QEVTableViewController.h"

//! "字体大小": the chat text size, small, medium or large, the chosen one checked.
class QEVFontSizeViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVFontSizeViewController(QWidget* parent = nullptr);

    //! The row carrying the check mark (none for a stored size outside 0-2).
    QEVIndexPath curentIndexPath() const { return m_curentIndexPath; }

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 3; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QEVIndexPath m_curentIndexPath;
};
