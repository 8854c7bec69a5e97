#pragma once

#include "ui/QEVTableViewController.h"

#include <QUrl>

//! "关于": the app icon with "家长版", the running version and the bundled introduction page.
class QEVAboutViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVAboutViewController(QWidget* parent = nullptr);

    //! The client's short version ("1.0.0"), never a build number.
    static QString versionText();
    //! The introduction page shipped inside the client.
    static QUrl introductionPageURL();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 2; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    QWidget* headerView() override;
};
