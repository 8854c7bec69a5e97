#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

class QEVButton;
class QEVMessagePacket;
class QEVReplyWait;
class QLineEdit;

//! Looks a user up by mobile number ("查找号码"): a user already in the address book opens the
//! ordinary profile, anyone else the found profile with its friend request.
class QEVAddContactWithPhoneViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVAddContactWithPhoneViewController(QWidget* parent = nullptr);
    ~QEVAddContactWithPhoneViewController() override;

    QEVTableView* table() override;
    QLineEdit* textField();
    QEVButton* searchButton();

    //! Refuses an empty or non-number text with an alert; otherwise asks the server.
    void clickSearch();
    //! The search answer, read from the raw reply; a reply that ends early shows the failure
    //! alert like a refusal.
    void handlerMessage(const QEVMessagePacket& reply);
    void goBack() override;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;

protected:
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pushFound(QEVViewController* screen);

    QPointer<QEVTableView> m_table;
    QPointer<QLineEdit> m_textField;
    QPointer<QEVButton> m_searchButton;
    QEVReplyWait* m_searchWait = nullptr;
};
