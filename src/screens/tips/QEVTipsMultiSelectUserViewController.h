#pragma once

#include "model/models/QEVContactSections.h"
#include "screens/contacts/QEVContactPickerViewController.h"
#include "ui/QEVSearchBar.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QEVContactUser;

//! The composers' single-contact picker ("选择接收对象"): the preset contacts that are not
//! teachers, "#" and A-Z, with an index and a search; "确定" closes the whole picker and hands
//! the chosen contacts on.
class QEVTipsMultiSelectUserViewController : public QEVContactPickerViewController {
    Q_OBJECT
public:
    using ContactList = QList<std::shared_ptr<QEVContactUser>>;

    //! Takes the address book's preset non-teacher contacts as they are now.
    explicit QEVTipsMultiSelectUserViewController(QWidget* parent = nullptr);
    //! Offers the given contacts as they stand.
    explicit QEVTipsMultiSelectUserViewController(ContactList contacts, QWidget* parent = nullptr);
    ~QEVTipsMultiSelectUserViewController() override;

    //! The contacts a picker offers, in the address book's order.
    static ContactList offeredContacts(const ContactList& addressBook);
    //! "#" and the letters present, each by pinyin.
    static QList<QEVContactSection> buildSections(const ContactList& contacts);

    std::function<void(const ContactList&)> selectedContactsCompletion;

    const ContactList& contacts() const { return m_list.contacts(); }
    const ContactList& selectedContacts() const { return m_selectedContacts; }
    //! The sections built when the view loaded are installed.
    bool isBuilt() const { return m_built; }
    QEVSearchBar* searchBar();
    //! The results of a search: the contacts whose pinyin or display name holds the text.
    void filterContentForSearchText(const QString& text);

    QEVTableView* table() override;
    QEVBarButtonItem* rightBarButtonItem() override;
    //! Back: asks first when contacts are chosen.
    void goBack() override;
    void confirmSelected();

    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    bool shouldReloadTableForSearchString(QEVSearchDisplayController* controller,
                                          const QString& searchString) override;
    void searchDisplayControllerDidEndSearch(QEVSearchDisplayController* controller) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installSections(QList<QEVContactSection> sections);
    void updateRightBarButtonItem();

    ContactList m_selectedContacts;
    bool m_built = false;
    QPointer<QEVTableView> m_table;
    QPointer<QEVSearchBar> m_searchBar;
    QPointer<QEVBarButtonItem> m_confirmItem;
};
