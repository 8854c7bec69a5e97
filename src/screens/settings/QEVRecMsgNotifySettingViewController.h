/*
 * Declares a fixed table of two one-row sections whose rows open further settings screens; the row
 * counts here must stay in step with the section checks in the cell and selection methods.
 */
#pragma once

#include "ui/QEVTableViewController.h"

//! "接收新消息提醒": the ways into the reminder sound and the reminder period.
class QEVRecMsgNotifySettingViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVRecMsgNotifySettingViewController(QWidget* parent = nullptr);

    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 2; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
};
