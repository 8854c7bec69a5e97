#pragma once

#include "model/models/QEVContactSections.h"
#include "ui/QEVIndexPath.h"
#include "screens/contacts/QEVContactSearch.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVSearchDisplayController.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class QEVContactUser;
class QEVMessagePopViewController;
class QEVReplyWait;

//! The address book ("通讯录"): the friend-request entry with its badge, the public-account and
//! group-message entries, the teachers, the parents the server preset, and everyone else under
//! A-Z, with an index bar, a live search over all contacts, swipe-to-delete with a confirmation
//! and a menu that downloads the whole address book again. It never changes the address book
//! itself: it asks the connection and rebuilds when a change is announced.
class QEVContactsViewController : public QEVTableViewController, public QEVSearchDisplayDelegate {
    Q_OBJECT
public:
    static constexpr char kTitleCellId[] = "QEVContactsTitleCell";
    static constexpr char kSignCellId[] = "QEVContactTitleSignCell";
    static constexpr char kRedNotifyCellId[] = "QEVContactTitleRedNotifyCell";
    static constexpr int kRowHeight = 55;
    static constexpr int kDeleteAlertTag = 1000;
    static constexpr int kSyncAlertTag = 2001;

    //! What a build of the sections reads from the address-book model.
    struct BookInput {
        bool hasApplyContacts = false;
        bool hasPublicAccounts = false;
        bool hasGroups = false;
        //! Teachers and parents, friends and preset alike, in the model's order.
        QList<std::shared_ptr<QEVContactUser>> contacts;
    };

    explicit QEVContactsViewController(QWidget* parent = nullptr);
    ~QEVContactsViewController() override;

    //! The letter keys "A" ... "Z" followed by "#".
    static QStringList sectionIndex();
    //! The sections in display order: friend-request entry, entry rows, "任课老师",
    //! "同班家长", then the letters present ("#" first). Entry rows are made fresh; contacts are
    //! the model's own objects.
    static QList<QEVContactSection> buildSections(const BookInput& input);

    //! A plain table as large as the screen, the search bar as its header.
    QEVTableView* table() override;
    //! The menu button.
    QEVBarButtonItem* rightBarButtonItem() override;
    QEVMessagePopViewController* popViewController();
    QEVSearchBar* searchBar();
    QEVSearchDisplayController* searchController() const { return m_searchController; }

    const QList<QEVContactSection>& sections() const { return m_sections; }
    const QList<std::shared_ptr<QEVContactUser>>& searchedDisplayList() const
    {
        return m_searchedDisplayList;
    }
    //! The untitled sections at the top, which the index bar skips.
    int getIgnoreIndex() const;

    //! Rebuilds the sections and, once the view is loaded, the table.
    void reloadContact();
    //! Asks before downloading the address book again.
    void querySyncContact();
    //! Downloads the address book again, with the wait until the download's answer.
    void syncContact();
    //! Asks the server to delete the contact chosen in the confirmation, if the address book
    //! still holds it.
    void deleteCell(const std::shared_ptr<QEVContactUser>& contact);

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    QStringList sectionIndexTitlesForTableView(QEVTableView* tableView) override;
    int sectionForSectionIndexTitle(QEVTableView* tableView, const QString& title,
                                    int index) override;
    bool canEditRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void commitEditingStyle(QEVTableView* tableView, QEVTableViewCellEditingStyle style,
                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

    void searchDisplayControllerWillBeginSearch(QEVSearchDisplayController* controller) override;
    //! The list's index bar hides while a search runs.
    void searchDisplayControllerDidBeginSearch(QEVSearchDisplayController* controller) override;
    void searchDisplayControllerDidEndSearch(QEVSearchDisplayController* controller) override;
    bool shouldReloadTableForSearchString(QEVSearchDisplayController* controller,
                                          const QString& searchString) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isSearchTable(const QEVTableView* tableView) const;
    QEVContactBasePtr objectAt(QEVTableView* tableView, const QEVIndexPath& indexPath) const;
    void filterContentForSearchText(const QString& text);
    void registerRows(QEVTableView* tableView);

    QList<QEVContactSection> m_sections;
    QList<std::shared_ptr<QEVContactUser>> m_searchedDisplayList;
    //! Everyone the search runs over, taken with the sections; folded on the first search.
    QList<std::shared_ptr<QEVContactUser>> m_searchContacts;
    QEVContactSearch m_search;
    QEVIndexPath m_curIndexPath;
    QPointer<QEVTableView> m_table;
    QPointer<QEVSearchBar> m_searchBar;
    QPointer<QEVSearchDisplayController> m_searchController;
    QPointer<QEVMessagePopViewController> m_popViewController;
    //! The download 刷新 asked for, until it is answered.
    QEVReplyWait* m_syncWait = nullptr;
    //! A contact's deletion waits for the service's answer.
    QEVReplyWait* m_deleteWait = nullptr;
};
