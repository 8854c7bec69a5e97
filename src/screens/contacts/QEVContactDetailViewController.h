#pragma once

#include "screens/contacts/QEVContactDetailSections.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <memory>

class QEVContactUser;
class QEVImageView;
class XButton;

//! A contact's profile: avatar and name on top, what the address book holds about a teacher,
//! a parent (with the child's rows for parents the school preset) or a public account, and for
//! people the chat, home-page and call actions. Titled with the remark name; a remark change
//! rebuilds it, a deleted contact or group closes it.
class QEVContactDetailViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! Setting: whether this device places phone calls ("false" or "0": it cannot, whatever
    //! takes telephone addresses on it).
    static constexpr char kCanCallSetting[] = "platform/canCall";

    explicit QEVContactDetailViewController(std::shared_ptr<QEVContactUser> contact,
                                            QWidget* parent = nullptr);
    //! The address book's contact of that user; a profile without contact when it holds none.
    explicit QEVContactDetailViewController(qint64 userId, QWidget* parent = nullptr);
    ~QEVContactDetailViewController() override;

    //! The contact shown; null for a user the address book does not hold.
    std::shared_ptr<QEVContactUser> user() const { return m_contact; }
    const QList<QEVContactDetailSection>& sections() const { return m_sections; }
    //! The contact's class-circle topic count, as last answered.
    qint32 topicCount() const { return m_topicCount; }
    //! The header last made for the first section, while the table shows it.
    QWidget* shownHeaderView() const { return m_shownHeader; }
    //! The public account's footer last made, while the table shows it.
    QWidget* shownFooterView() const { return m_shownFooter; }

    //! Rebuilds the sections and reloads the table.
    void updateUI();
    //! After a remark change: the contact again from the address book, its remark as title.
    void updateView();
    void goBack() override;
    QEVBarButtonItem* rightBarButtonItem() override { return nullptr; }

    //! The chat with the contact, on the selected tab's stack reset to its first screen.
    void clickMessage();
    void goUserPage();
    void clickCall();
    //! The avatar under the tapped button, full screen.
    void viewAvatar(XButton* button);
    //! The sheet offering "修改备注名".
    void goMoreOperate();

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    qreal heightForFooterInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForFooterInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    //! The rows' sizes follow the width: they are worked out again for a new one.
    void viewWillLayoutSubviews() override;

private:
    void observeNotifications();
    QWidget* makePersonHeader();
    QWidget* makePublicHeader();
    QWidget* makePublicFooter();
    //! The avatar and its invisible button of the headers and the child row.
    QEVImageView* addAvatar(QWidget* parent, const QRect& frame, qreal radius,
                            const QString& placeholder);
    QEVTableViewCell* customContactCell();
    QEVTableViewCell* customChildCell(qreal height);
    QEVTableViewCell* nameCell(const QEVContactDetailRow& row);

    std::shared_ptr<QEVContactUser> m_contact;
    QList<QEVContactDetailSection> m_sections;
    qreal m_sectionsWidth = 0;
    qint32 m_topicCount = 0;
    QPointer<QWidget> m_shownHeader;
    QPointer<QWidget> m_shownFooter;
};
