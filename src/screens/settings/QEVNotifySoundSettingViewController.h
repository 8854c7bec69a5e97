#pragma once

#include "ui/QEVIndexPath.h"
#include "ui/QEVTableViewController.h"

//! "提示音设置": four alert sounds for new messages; a chosen one is played and kept.
class QEVNotifySoundSettingViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kSoundCount = 4;

    explicit QEVNotifySoundSettingViewController(QWidget* parent = nullptr);

    //! The row carrying the check mark.
    QEVIndexPath curentIndexPath() const { return m_curentIndexPath; }

    int numberOfRowsInSection(QEVTableView* tableView, int section) override
    {
        return kSoundCount;
    }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QEVIndexPath m_curentIndexPath;
};
