#pragma once

#include "entity/QEVContactGroup.h"
#include "screens/contacts/QEVContactPickerViewController.h"
#include "ui/QEVSearchBar.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class QEVButton;
class QEVContactParent;
class QEVContactTitleSignSelectCell;
class QEVImageView;
class QEVMessageSelectedContactsFooterPopViewController;
class QEVSelectGroupPopViewController;
class QLabel;

//! The multi-select recipient picker ("选择接收人"): contacts to tick under A-Z with an index and a
//! search, narrowed to one class through the group pop-down; a footer bar opens the chosen
//! recipients' pop-up and confirms with "确定(n人)". Ticks live only on the shared contacts.
class QEVMessageMultiSelectContactUserViewController : public QEVContactPickerViewController {
    Q_OBJECT
public:
    using ContactList = std::shared_ptr<QList<QEVContactUserPtr>>;
    static constexpr int kFooterHeight = 49;

    explicit QEVMessageMultiSelectContactUserViewController(QWidget* parent = nullptr);
    ~QEVMessageMultiSelectContactUserViewController() override;

    //! The letter sections of the contacts; catch-all "#", no fixed sections.
    static QList<QEVContactSection> buildSections(const QList<QEVContactUserPtr>& contacts);
    //! The class lines of a parent: per child class entry the part after its one "-", else the
    //! whole entry; one per line.
    static QString classLines(const QEVContactParent& parent);
    //! A tick row of the contact: avatar, shown name, a parent's class lines (anyone else's
    //! signature) and the tick.
    static void showContactInRow(QEVContactTitleSignSelectCell* cell, const QEVContactUser& contact);

    QEVTableView* table() override;
    QEVSearchBar* searchBar();
    QEVSelectGroupPopViewController* selectPopViewController();
    QEVMessageSelectedContactsFooterPopViewController* footerPopViewController() const;

    const QList<QEVContactUserPtr>& contacts() const { return m_list.contacts(); }
    bool isBuilt() const { return m_built; }
    const ContactList& selectedContacts() const { return m_selectedContacts; }
    qint64 selectCount() const { return m_selectCount; }
    void setSelectCount(qint64 count);

    QLabel* selectedGroupLabel();
    QWidget* selectedContactsFooterView() const { return m_selectedContactsFooterView; }
    QEVButton* selectedFooterButton() const { return m_selectedFooterButton; }
    QEVImageView* arrowImageView() const { return m_arrowImageView; }
    QLabel* footerDisplayLabel() const { return m_footerDisplayLabel; }
    QEVButton* confirmButton() const { return m_confirmButton; }
    // The footer bar's parts live as long as the screen (made by footerBarView()).
    //! The white bar under the list: the chosen-recipients part and the confirm button.
    QWidget* footerBarView();
    //! The layer over the key window that carries the pop-up; null until first shown.
    QWidget* modalBgView() const { return m_modalBgView; }

    //! Flips the contact's tick and recounts.
    void toggleContact(QEVTableView* tableView, const QEVIndexPath& indexPath);
    //! Recounts from the whole address book: every ticked contact, in its order.
    void statisticsSelectedContacts();
    //! The same count after one contact's tick flipped, without walking the address book.
    void updateSelectedContactsWithTickOf(const QEVContactUserPtr& contact);
    void updateConfirmButton();
    void updateUIWithSelectedGroup(const QEVContactGroupPtr& group);
    void clickSelectedFooterButton();
    void showFooterModalView();
    void hideFooterModalView();
    void updateSelectedContactsWithDeleteUser(const QEVContactUserPtr& contact);
    void clickOK();
    void leftbarButtonClicked();
    void clearSelectedContactsAndGoback();

    QEVBarButtonItem* leftBarButtonItem() override;
    QEVBarButtonItem* rightBarButtonItem() override;

    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    bool shouldReloadTableForSearchString(QEVSearchDisplayController* controller,
                                          const QString& searchString) override;
    //! The list shows the ticks made in the results.
    void searchDisplayControllerDidEndSearch(QEVSearchDisplayController* controller) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    //! Installs sections on the main thread, clearing the tick of every contact filed.
    void installSections(QList<QEVContactSection> sections);
    QWidget* modalLayer();
    QRect tableRect() const;
    //! The positions of the address book's contacts (first place of each), rebuilt when the
    //! address book's list is a new one.
    const QHash<const QEVContactUser*, int>& bookOrder(const QList<QEVContactUserPtr>& book);

    QString m_groupName;
    QStringList m_sectionIndex;
    ContactList m_selectedContacts;
    qint64 m_selectCount = 0;
    QHash<const QEVContactUser*, int> m_bookOrder;
    const void* m_bookOrderOf = nullptr;
    qsizetype m_bookOrderSize = -1;
    QList<QEVContactGroupPtr> m_groupArray;
    bool m_built = false;
    QPointer<QEVTableView> m_table;
    QPointer<QEVSearchBar> m_searchBar;
    QPointer<QEVSelectGroupPopViewController> m_selectPopViewController;
    QPointer<QLabel> m_selectedGroupLabel;
    QPointer<QWidget> m_footer;
    QWidget* m_selectedContactsFooterView = nullptr;
    QEVButton* m_selectedFooterButton = nullptr;
    QEVImageView* m_arrowImageView = nullptr;
    QLabel* m_footerDisplayLabel = nullptr;
    QEVButton* m_confirmButton = nullptr;
    QPointer<QEVMessageSelectedContactsFooterPopViewController> m_footerPopViewController;
    QPointer<QWidget> m_modalBgView;
    QPointer<QWidget> m_alphaView;
};
