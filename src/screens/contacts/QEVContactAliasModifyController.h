#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <memory>

class QEVContactUser;
class QEVReplyWait;
class QEVSettingTextFieldCell;

//! Edits one contact's remark name: one text field of at most ten characters and "确定", which
//! sends the change to the server; the server's answer (for any contact) closes the screen. A
//! change refused, not sent or not answered ends the wait with the name still typed.
class QEVContactAliasModifyController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kMaxAliasLength = 10;

    explicit QEVContactAliasModifyController(std::shared_ptr<QEVContactUser> user,
                                             QWidget* parent = nullptr);
    ~QEVContactAliasModifyController() override;

    std::shared_ptr<QEVContactUser> user() const { return m_user; }
    //! The only row, made on first use with the contact's remark name.
    QEVSettingTextFieldCell* textFieldCell();
    QEVTableView* table() override;
    QEVBarButtonItem* rightBarButtonItem() override;

    //! Sends the typed name, or asks for one when the field is empty.
    void goSave();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;

protected:
    void viewDidAppear(bool animated) override;

private:
    void processNotify();

    std::shared_ptr<QEVContactUser> m_user;
    QPointer<QEVSettingTextFieldCell> m_textFieldCell;
    QEVReplyWait* m_saveWait = nullptr;
};
