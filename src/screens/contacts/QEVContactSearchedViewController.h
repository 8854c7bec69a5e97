#pragma once

#include "protocol/contacts/QEVContactSearchProtocol.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>

class QEVButton;
class QEVReplyWait;

//! The profile of a user found by number ("个人资料"): avatar, name, gender mark and signature,
//! and "添加联系人", which sends a friend request (with a greeting when the user asks for one).
class QEVContactSearchedViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVContactSearchedViewController(QWidget* parent = nullptr);
    ~QEVContactSearchedViewController() override;

    //! The height of the signature row: 64 below a text height of 44 in bold 15 within 150
    //! points, else that height + 20.
    static qreal signatureRowHeight(const QString& signature);

    const QEVContactSearchProtocol& protocol() const { return m_protocol; }
    void setProtocol(const QEVContactSearchProtocol& protocol);

    QEVTableView* table() override;
    QWidget* profileHeaderView();
    QWidget* profileFooterView();
    QEVButton* addButton() const { return m_addButton; }

    //! Sends at once without a greeting, or asks for one when the user wants it.
    void addContact();
    void addContactWithMessage(const QString& text);
    void addContactSucess();
    void addContactFaild(const QString& text);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    qreal heightForFooterInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForFooterInSection(QEVTableView* tableView, int section) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVContactSearchProtocol m_protocol;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_headerView;
    QPointer<QWidget> m_footerView;
    QPointer<QEVButton> m_addButton;
    QEVReplyWait* m_addWait = nullptr;
};
