#pragma once

#include "ui/QEVTableViewController.h"

class QEVReplyWait;

//! "隐私": whether adding me needs phone verification and whether my number finds me. Every flip
//! sends all three privacy flags at once; the settings record takes them when the server agrees.
//! A flip that does not reach the server, or that it refuses, is said and the switches go back
//! to what the record holds.
class QEVPrivateViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVPrivateViewController(QWidget* parent = nullptr);
    ~QEVPrivateViewController() override;

    bool bAddFriendCheck() const { return m_bAddFriendCheck; }
    bool bSearchPhoneCheck() const { return m_bSearchPhoneCheck; }
    bool bTeacherPhoneShow() const { return m_bTeacherPhoneShow; }

    void toggleFriendCheck();
    void toggleSearchPhoneCheck();
    //! Sends the screen's three flags (0x1235).
    void goSave();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 2; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    //! The server accepted a privacy request: the record takes the screen's flags.
    void privateNotify();
    //! The flags as the settings record holds them.
    void readFlags();

    bool m_bAddFriendCheck = false;
    bool m_bSearchPhoneCheck = false;
    bool m_bTeacherPhoneShow = false;
    QEVReplyWait* m_saveWait = nullptr;
};
