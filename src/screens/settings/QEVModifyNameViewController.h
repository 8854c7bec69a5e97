#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

class QEVReplyWait;
class QEVSettingTextFieldCell;

//! "修改姓名": the own name in one field of at most ten UTF-16 units; "确定" sends it, and the
//! server's confirmation stores it and closes the screen. A name refused, not sent or not
//! answered stays typed, and the parent hears why.
class QEVModifyNameViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 10;

    explicit QEVModifyNameViewController(QWidget* parent = nullptr);
    ~QEVModifyNameViewController() override;

    //! The only row, made on first use with the record's name.
    QEVSettingTextFieldCell* textFieldCell();
    QEVBarButtonItem* rightBarButtonItem() override;

    //! Sends the name as typed; an empty or invalid name gets an alert and nothing is sent.
    void goSave();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;

protected:
    void viewDidAppear(bool animated) override;
    QWidget* footerView() override;

private:
    void modifyNameNofify();

    QPointer<QEVSettingTextFieldCell> m_textFieldCell;
    QEVReplyWait* m_saveWait = nullptr;
};
