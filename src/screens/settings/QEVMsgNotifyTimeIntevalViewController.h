#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

#include "ui/QEVDatePickerSheet.h"

//! "信息提醒时间段": all-day reminding, or a window from a start to an end time. Edits stay in the
//! settings record until the screen is left; the period then goes to the server once, whether
//! the back button or the swipe back closed the screen. Without a connection it stays in the
//! record, the parent is told so, and the next sign-in sends it.
class QEVMsgNotifyTimeIntevalViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! Said when the period could not go now: it goes once the client is connected again.
    static constexpr char kKeptText[] = "没有连接网络，提醒时间段将在连网后保存";

    explicit QEVMsgNotifyTimeIntevalViewController(QWidget* parent = nullptr);

    //! The all-day switch: all day becomes 08:00-20:00, a window becomes all day.
    void toggleSwitch();
    //! Opens the time picker of row 1 (start) or 2 (end), bounded by the other side.
    void showDatePicker(int row);
    //! The picker currently shown, if any.
    QEVDatePickerSheet* datePickerSheet() const { return m_sheet; }
    //! Sends the period and leaves.
    void goBack() override;

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    QString titleForFooterInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    //! The footer note starts where the rows' titles do.
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    //! The period goes to the server at most once per screen.
    void sendPeriodOnce();

    QPointer<QEVDatePickerSheet> m_sheet;
    bool m_sent = false;
};
