#pragma once

#include "ui/QEVTableViewController.h"

class QEVButton;

//! "设置": the account's phone number, the ways into the reminders, the password change, the
//! general settings and "关于", and the sign-out button under the table.
class QEVSettingViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! The password change page of the portal.
    static constexpr char kPasswordPath[] = "/InfoClient/pwdIndex";

    explicit QEVSettingViewController(QWidget* parent = nullptr);

    //! Opens the portal's password change with the user's token.
    void goUpdatePwd();
    //! Asks "确定退出登录？"; "确定" signs out.
    void doLogout();
    //! The "退出登录" button of the footer, once the table exists.
    QEVButton* logoutButton() const { return m_logoutButton; }

    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 3; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    QWidget* footerView() override;

private:
    QEVButton* m_logoutButton = nullptr;
};
