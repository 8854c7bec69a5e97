#pragma once

#include "ui/QEVTableViewController.h"

//! "通用": the earpiece switch, the chat text size and the software reset.
class QEVGeneralViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVGeneralViewController(QWidget* parent = nullptr);

    //! The size row's text: "大字体" for 2, "中字体" for 1, "小字体" for any other value.
    static QString fontSizeText(qint64 fontSizeType);

    //! The earpiece switch flips the loudspeaker setting (the switch shows its opposite).
    void toggleSwitch();
    //! Asks before the reset; "确认" runs it.
    void queryResetAllSettings();
    //! Closes the shared database, signs out and deletes every local database; the media cache
    //! stays.
    static void goResetAllSettings();

    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 2; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    QString titleForFooterInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    //! The footer note starts where the rows' titles do.
    void viewDidLoad() override;
};
