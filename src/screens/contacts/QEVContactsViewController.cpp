/*
 * Turns the address-book model into an array of sections and shows it in a table, with a second
 * table for search results. The same data-source and delegate methods serve both tables and tell
 * them apart by pointer, so rows are looked up through one method that picks the right list.
 * Announced model changes lead to a full rebuild, which replaces the sections, the searchable
 * contacts and the search cache together. Deleting and syncing only send requests under a wait
 * overlay; the rows change later, when the model's notification triggers a rebuild. Table, search
 * bar and menu are created on first use, so code that may run before the view is loaded must avoid
 * their getters.
 */
#include "screens/contacts/QEVContactsViewController.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactApply.h"
#include "entity/QEVContactNoticeList.h"
#include "entity/QEVContactPublicList.h"
#include "entity/QEVContactTeacher.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVApplyHistoryViewController.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVContactTitleRedNotifyCell.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVGroupsListViewController.h"
#include "screens/contacts/QEVMessagePopViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVSignView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace {

const QString kNewFriendName = QStringLiteral("新联系人");

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

QEVContactDataHandler* book()
{
    return QEVContactDataHandler::handler();
}

//! A fixed section: its header title and index-bar title (both empty for an untitled one).
QEVContactSection fixedSection(const QString& title, const QString& index)
{
    QEVContactSection section;
    section.sectionName = title;
    section.sectionIndex = index;
    return section;
}

// Copies the pointers into a list of the base type. The contacts themselves stay shared with the
// source list, so a change to one is seen through both.
template <typename Ptr> QList<QEVContactBasePtr> asEntries(const QList<Ptr>& list)
{
    return QList<QEVContactBasePtr>(list.cbegin(), list.cend());
}

} // namespace

QEVContactsViewController::QEVContactsViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("通讯录"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // Each of these notifications rebuilds the whole list rather than patching single rows.
    // QEVNotifyDeleteContact is observed a second time further down, where it ends the wait for a
    // deletion.
    for (const char* rebuilding : {QEVNotifyContactUpdate, QEVNotifyClearApplyFriends,
                                   QEVNotifyDeleteGroup, QEVNotifyDeleteContact,
                                   QEVNotifyModifyContactAlias}) {
        center->observe(name(rebuilding), this, [this](const QVariant&) { reloadContact(); });
    }
    // Both outcomes of a sync end the wait the same way, without a message from here. The handler
    // reads m_syncWait through this when it runs, not when it is registered, so it can be set up
    // before the wait object is created below.
    for (const char* finished :
         {QEVDidManualSynContactFinishNotification, QEVDidManualSynContactFaildNotification}) {
        center->observe(name(finished), this, [this](const QVariant&) {
            m_syncWait->finish();
            hideWait();
        });
    }
    m_syncWait = new QEVReplyWait(this);
    m_deleteWait = new QEVReplyWait(this);
    // A failed wait takes the overlay away in every case; a message follows only if the failure
    // carries a text.
    for (QEVReplyWait* wait : {m_syncWait, m_deleteWait}) {
        connect(wait, &QEVReplyWait::failed, this, [this](const QString& text) {
            hideWait();
            if (!text.isEmpty())
                UtilsUI::showFailedWithMessage(text);
        });
    }
    center->observe(name(QEVNotifyDeleteContact), this, [this](const QVariant&) {
        // A deletion can be announced while this screen waits for none. The overlay is then left
        // alone, since it may belong to a sync still running.
        if (m_deleteWait->isWaiting()) {
            m_deleteWait->finish();
            hideWait();
        }
    });
    // The badge of the friend-request entry: its rows only, the sections stay.
    connect(book(), &QEVContactDataHandler::applyContactsCountChanged, this, [this]() {
        // table() would create the table on the spot, so the loaded check has to come first. The
        // badge number is read from the model while the row is filled, which is why a plain reload
        // is enough.
        if (isViewLoaded())
            table()->changeRowsWhenFree(this, [this] { table()->reloadData(); });
    });
}

QEVContactsViewController::~QEVContactsViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
    // viewDidLoad() handed this object to the results table and the search controller as data
    // source and delegate. Either may outlive this destructor body, so the links are cut here. The
    // pointer is null if the view was never loaded or the controller is already gone.
    if (m_searchController) {
        QEVTableView* results = m_searchController->searchResultsTableView();
        results->setDataSource(nullptr);
        results->setDelegate(nullptr);
        m_searchController->setDelegate(nullptr);
    }
}

QStringList QEVContactsViewController::sectionIndex()
{
    QStringList keys;
    for (char c = 'A'; c <= 'Z'; ++c)
        keys << QString(QLatin1Char(c));
    keys << QStringLiteral("#");
    return keys;
}

// Depends on its input alone and changes no member, so it can run before the table exists.
// Untitled sections must stay in front, because getIgnoreIndex() counts them from the top. With
// requests and groups but no public accounts, section 0 holds the friend-request entry, section 1
// the single row 群消息, and the filed contacts follow.
QList<QEVContactSection> QEVContactsViewController::buildSections(const BookInput& input)
{
    QList<QEVContactSection> sections;
    if (input.hasApplyContacts) {
        QEVContactSection requests = fixedSection(QString(), QString());
        // The entry carries just its title. The number of requests is not stored here but read
        // from the model when the row is filled.
        auto entry = std::make_shared<QEVContactApply>();
        entry->name = kNewFriendName;
        requests.items << entry;
        sections << requests;
    }
    // Both entry rows share one untitled section, public accounts first. It is appended only if it
    // has a row, so no empty section is left at the top.
    QEVContactSection entries = fixedSection(QString(), QString());
    if (input.hasPublicAccounts) {
        auto accounts = std::make_shared<QEVContactPublicList>();
        accounts->groupName = QStringLiteral("公众号");
        entries.items << accounts;
    }
    if (input.hasGroups) {
        auto groups = std::make_shared<QEVContactNoticeList>();
        groups->groupName = QStringLiteral("群消息");
        entries.items << groups;
    }
    if (!entries.items.isEmpty())
        sections << entries;

    // The enumerators are positions in the list below: Teachers is 0 for 任课老师 and PresetParents is
    // 1 for 同班家长. Reordering one without the other would file contacts under the wrong title.
    enum { Teachers, PresetParents };
    const QList<QEVContactSection> fixed = {
        fixedSection(QStringLiteral("任课老师"), QStringLiteral("师")),
        fixedSection(QStringLiteral("同班家长"), QStringLiteral("班"))};
    const std::function<int(const QEVContactUserPtr&)> fixedSectionOf =
        [](const QEVContactUserPtr& contact) {
            // The teacher test comes first, so a teacher who is also preset goes to section 0 and
            // not among the parents. A contact that is neither gets -1, which leaves it to the
            // letter sections.
            if (dynamic_cast<const QEVContactTeacher*>(contact.get()))
                return int(Teachers);
            return contact->isPreset ? int(PresetParents) : -1;
        };
    const QList<QEVContactSection> filed =
        QEVContactSections::build(input.contacts, fixed, fixedSectionOf, QLatin1Char('#'));
    sections << filed;
    return sections;
}

// Created on first call, with the row classes and header registered at once so that they are known
// before the first row is dequeued. Calling this merely to check for a table would build one; use
// m_table for that.
QEVTableView* QEVContactsViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setTableHeaderView(searchBar());
        registerRows(m_table);
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

// Called for the main table and for the results table, because cellForRowAtIndexPath() dequeues
// from whichever table asks. Each identifier must keep the class registered here: the rows are
// cast with static_cast, which checks nothing at run time.
void QEVContactsViewController::registerRows(QEVTableView* tableView)
{
    tableView->registerClass(QString::fromLatin1(kTitleCellId),
                             [](const QString& id) { return new QEVContactTitleCell(id); });
    tableView->registerClass(QString::fromLatin1(kSignCellId),
                             [](const QString& id) { return new QEVContactTitleSignCell(id); });
    tableView->registerClass(QString::fromLatin1(kRedNotifyCellId), [](const QString& id) {
        return new QEVContactTitleRedNotifyCell(id);
    });
}

QEVSearchBar* QEVContactsViewController::searchBar()
{
    if (!m_searchBar) {
        m_searchBar = new QEVSearchBar(this);
        // A starting width only; resizeEvent() later fits the bar to the table.
        m_searchBar->resize(QEVWindow::screenSize().width(), QEVSearchBar::kHeight);
    }
    return m_searchBar;
}

QEVBarButtonItem* QEVContactsViewController::rightBarButtonItem()
{
    // The guarded pointer turns the button's action into a no-op if it fires after this controller
    // is gone.
    QPointer<QEVContactsViewController> self = this;
    return UtilsUI::buttonItemWithImageName(
        QStringLiteral("NavigationButtonFuction"), QStringLiteral("NavigationButtonFuctionHLParent"),
        this, [self]() {
            if (self)
                self->popViewController()->toggleHisView();
        });
}

QEVMessagePopViewController* QEVContactsViewController::popViewController()
{
    if (!m_popViewController) {
        m_popViewController = new QEVMessagePopViewController(2, this);
        m_popViewController->setDataSource(
            {{QStringLiteral("刷新"), QEVImages::named(QStringLiteral("PopMenuRefresh"))}});
        QPointer<QEVContactsViewController> self = this;
        // The chosen index is ignored because 刷新 is the menu's single entry.
        m_popViewController->setPopBlock([self](int) {
            if (self)
                self->querySyncContact();
        });
    }
    return m_popViewController;
}

void QEVContactsViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // The menu lies over the list, hidden until its button opens it.
    popViewController()->raise();
    // The search controller gets this object in all three roles, so the methods that fill the main
    // table also answer for the results. The results table needs its own row height and row
    // classes, as it shares none with the main table.
    m_searchController = new QEVSearchDisplayController(searchBar(), this);
    m_searchController->setDelegate(this);
    m_searchController->setSearchResultsDataSource(this);
    m_searchController->setSearchResultsDelegate(this);
    QEVTableView* results = m_searchController->searchResultsTableView();
    results->setRowHeight(kRowHeight);
    registerRows(results);
    // A notification may have filled the sections before the view was loaded, but without touching
    // a table; this call reads the model afresh for the display.
    reloadContact();
}

void QEVContactsViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    QEVPlatform::analytics()->event(QStringLiteral("event_contact"));
}

void QEVContactsViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Tests the members instead of calling the getters, so that an early resize does not create
    // the table or the search bar.
    if (m_table)
        m_table->setGeometry(rect());
    if (m_searchBar)
        m_searchBar->resize(m_table ? m_table->width() : width(), QEVSearchBar::kHeight);
}

// Reads the model right away but may install the result later. The sections and the contacts to
// search come from the same reading, so list and search cannot describe different address books.
void QEVContactsViewController::reloadContact()
{
    QEVContactDataHandler* model = book();
    BookInput input;
    input.hasApplyContacts = !model->applyContacts().isEmpty();
    input.hasPublicAccounts = !model->publicAccounts().isEmpty();
    input.hasGroups = !model->groups().isEmpty();
    input.contacts = model->contacts();
    // The new sections and contacts are captured by value because this may run after
    // reloadContact() has returned. Until it does, m_sections still matches the rows on screen, so
    // index paths from a touch in progress keep their meaning.
    const auto install = [this, sections = buildSections(input), contacts = input.contacts] {
        m_sections = sections;
        m_searchContacts = contacts;
        // The search keeps prepared forms of the contacts it last ran over; they belong to the old
        // list and must not be matched against the new one.
        m_search.invalidate();
        if (!isViewLoaded())
            return;
        table()->reloadData();
        // A search under way shows the new address book at once.
        if (m_searchController && m_searchController->isActive()) {
            filterContentForSearchText(searchBar()->text());
            m_searchController->searchResultsTableView()->reloadData();
        }
    };
    // A contact arriving while she presses, swipes or holds a row does not move the rows under
    // her finger: the new book shows when she lets go.
    if (isViewLoaded())
        table()->changeRowsWhenFree(this, install);
    else
        install();
}

int QEVContactsViewController::getIgnoreIndex() const
{
    // Exactly the untitled sections the build put first.
    int ignored = 0;
    // The size test comes first, so a list made up of untitled sections, or an empty one, ends the
    // loop instead of reading past the end. With a request section and an entry section the result
    // is 2; with neither it is 0.
    while (ignored < m_sections.size() && m_sections.at(ignored).indexTitle().isEmpty())
        ++ignored;
    return ignored;
}

void QEVContactsViewController::querySyncContact()
{
    auto* alert = new QEVAlertView(QStringLiteral("提示"), QStringLiteral("将联系人数据同步为最新状态"),
                                   QStringLiteral("取消"), {QStringLiteral("确认")});
    alert->setTag(kSyncAlertTag);
    QPointer<QEVContactsViewController> self = this;
    alert->showWithCompletion([self](int button) {
        // Button 1 is 确认, the one button besides 取消. The guarded pointer covers an alert answered
        // after this screen has gone.
        if (self && button == 1)
            self->syncContact();
    });
}

void QEVContactsViewController::syncContact()
{
    // Without a connection no answer would ever take the wait away.
    if (!QEVMessageHandler::handler()->isConnected()) {
        UtilsUI::showFailedWithMessage(QStringLiteral("没有连接网络"));
        return;
    }
    // From here the overlay stays until one of the two sync notifications arrives or m_syncWait
    // reports a failure; both paths are wired up in the constructor.
    showWait();
    m_syncWait->start(QEVMessageHandler::handler()->contactRequests().syncAllContacts());
    QEVPlatform::analytics()->event(QStringLiteral("event_refresh_contact"));
}

void QEVContactsViewController::deleteCell(const QEVContactUserPtr& contact)
{
    if (!contact)
        return;
    // The list may have been rebuilt under the confirmation: only the contact it was asked
    // for is deleted, and only while the address book still lists that same entry.
    const QEVContactUserPtr held = book()->getContact(contact->contactID);
    // Three things must hold: the ID still resolves, the relation ID is unchanged, and the
    // resolved object is in the contact list itself. The last test compares pointers, so another
    // object with equal fields does not pass. If one fails, nothing is sent and no overlay
    // appears.
    if (!held || held->contactRelaID != contact->contactRelaID || !book()->contacts().contains(held))
        return;
    showWait();
    // Sends the model's current object, not the one passed in, which may stem from an earlier
    // address book. The row stays until QEVNotifyDeleteContact arrives, which rebuilds the list
    // and ends this wait.
    m_deleteWait->start(QEVMessageHandler::handler()->contactRequests().deleteContact(held));
}

// Before viewDidLoad() there is no search controller, so any table then counts as the main one.
bool QEVContactsViewController::isSearchTable(const QEVTableView* tableView) const
{
    return tableView && m_searchController
        && tableView == m_searchController->searchResultsTableView();
}

// Gives null for a position outside the lists instead of failing: sections are checked by hand,
// and value() covers a row out of range. With three sections, section 3 yields null. Callers must
// therefore test the result.
QEVContactBasePtr QEVContactsViewController::objectAt(QEVTableView* tableView,
                                                      const QEVIndexPath& indexPath) const
{
    if (isSearchTable(tableView))
        return indexPath.section == 0 ? m_searchedDisplayList.value(indexPath.row) : nullptr;
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    return m_sections.at(indexPath.section).items.value(indexPath.row);
}

int QEVContactsViewController::numberOfSectionsInTableView(QEVTableView* tableView)
{
    return isSearchTable(tableView) ? 1 : int(m_sections.size());
}

int QEVContactsViewController::numberOfRowsInSection(QEVTableView* tableView, int section)
{
    if (isSearchTable(tableView))
        return int(m_searchedDisplayList.size());
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size())
                                                       : 0;
}

// The entry's type picks the row class. An object that is neither a request, a group nor a user,
// null included, falls through to the last row class and is returned unfilled, so the table still
// gets a cell.
QEVTableViewCell* QEVContactsViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                  const QEVIndexPath& indexPath)
{
    const QEVContactBasePtr object = objectAt(tableView, indexPath);
    if (std::dynamic_pointer_cast<QEVContactApply>(object)) {
        auto* cell = static_cast<QEVContactTitleRedNotifyCell*>(
            tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(kRedNotifyCellId),
                                                         indexPath));
        cell->nameLabel()->setText(object->displayName());
        cell->avatarImageView()->setImage(QEVImages::named(QStringLiteral("NewFriend")));
        cell->badgeView()->setBadgeValue(book()->applyContactsCount());
        return cell;
    }
    if (const auto group = std::dynamic_pointer_cast<QEVContactGroup>(object)) {
        auto* cell = static_cast<QEVContactTitleCell*>(tableView->dequeueReusableCellWithIdentifier(
            QString::fromLatin1(kTitleCellId), indexPath));
        cell->nameLabel()->setText(group->groupName);
        // Groups other than the public-account entry get the notice image, so a new kind of group
        // entry would show that one too.
        const bool accounts = std::dynamic_pointer_cast<QEVContactPublicList>(group) != nullptr;
        cell->avatarImageView()->setImage(QEVImages::named(
            accounts ? QStringLiteral("Avatar_public_small") : QStringLiteral("Notice")));
        return cell;
    }
    auto* cell = static_cast<QEVContactTitleSignCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(kSignCellId), indexPath));
    if (const auto contact = std::dynamic_pointer_cast<QEVContactUser>(object)) {
        cell->nameLabel()->setText(contact->displayName());
        QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                           Utils::smallAvatarURLFromURLString(contact->avatarAdress),
                                           QEVImages::named(QStringLiteral("Avatar_default_small")));
        cell->signView()->setText(contact->signature);
        // Set for true and false alike, since a reused row may still show the state of the contact
        // it held before.
        cell->vNetImageView()->setVisible(contact->vnet);
    }
    return cell;
}

QStringList QEVContactsViewController::sectionIndexTitlesForTableView(QEVTableView* tableView)
{
    // The main table's bar is dropped during a search as well. This is asked again only on a
    // reload, which is why the handlers for the start and end of a search reload the main table.
    if (isSearchTable(tableView) || (m_searchController && m_searchController->isActive()))
        return {};
    return QEVContactSections::indexTitles(m_sections);
}

int QEVContactsViewController::sectionForSectionIndexTitle(QEVTableView* tableView,
                                                           const QString&, int index)
{
    // Bar titles are counted from the first titled section, so the untitled ones are added back:
    // with two of them, title 0 leads to section 2.
    return isSearchTable(tableView) ? index : index + getIgnoreIndex();
}

bool QEVContactsViewController::canEditRowAtIndexPath(QEVTableView* tableView,
                                                      const QEVIndexPath& indexPath)
{
    if (isSearchTable(tableView))
        return false;
    // The entry rows are not contacts, so the cast gives null and they cannot be swiped; preset
    // contacts are refused as well.
    const auto contact = std::dynamic_pointer_cast<QEVContactUser>(objectAt(tableView, indexPath));
    return contact && !contact->isPreset;
}

void QEVContactsViewController::commitEditingStyle(QEVTableView* tableView,
                                                   QEVTableViewCellEditingStyle style,
                                                   const QEVIndexPath& indexPath)
{
    // The right to delete is checked again here rather than taken from the earlier question, since
    // the list may have been rebuilt in between. It also guarantees that the cast below yields a
    // contact.
    if (style != QEVTableViewCellEditingStyle::Delete
        || !canEditRowAtIndexPath(tableView, indexPath))
        return;
    // Checked before asking, so nobody confirms a deletion that could not be sent.
    if (!QEVMessageHandler::handler()->isConnected()) {
        UtilsUI::showFailedWithMessage(QStringLiteral("没有连接网络"));
        return;
    }
    const auto contact = std::dynamic_pointer_cast<QEVContactUser>(objectAt(tableView, indexPath));
    book()->setCurrentContact(contact);
    m_curIndexPath = indexPath;
    auto* alert = new QEVAlertView(QStringLiteral("提示"), QStringLiteral("您确定要删除此联系人吗？"),
                                   QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(kDeleteAlertTag);
    // The alert keeps the contact it asks about, not the row, which a rebuild may give to
    // someone else.
    QPointer<QEVContactsViewController> self = this;
    alert->showWithCompletion([self, contact](int button) {
        if (!self || button != 1)
            return;
        // Closes the swiped row first; deleteCell() then checks the contact against the current
        // address book before it sends anything.
        self->table()->setEditing(false, true);
        self->deleteCell(contact);
    });
}

qreal QEVContactsViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

qreal QEVContactsViewController::heightForHeaderInSection(QEVTableView* tableView, int section)
{
    if (isSearchTable(tableView) || section < 0 || section >= m_sections.size())
        return 0;
    // An untitled section gets height 0, which viewForHeaderInSection() takes as the sign to
    // supply no header.
    return m_sections.at(section).sectionName.isEmpty() ? 0 : QEVContactHeaderView::heightForHeader();
}

QWidget* QEVContactsViewController::viewForHeaderInSection(QEVTableView* tableView, int section)
{
    // This also guards the range: an invalid section or the results table has height 0, so at()
    // below sees valid indexes only.
    if (heightForHeaderInSection(tableView, section) <= 0)
        return nullptr;
    return QEVContactHeaderView::dequeue(tableView, m_sections.at(section).sectionName);
}

void QEVContactsViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                        const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (isSearchTable(tableView))
        searchBar()->resignFirstResponder();
    const QEVContactBasePtr object = objectAt(tableView, indexPath);
    if (!object)
        return;
    // Set before the push, so the model already names the chosen entry when the next page is
    // built.
    book()->setCurrentContact(object);
    if (std::dynamic_pointer_cast<QEVContactApply>(object)) {
        pushWithBottomBarHidden(new QEVApplyHistoryViewController());
    } else if (std::dynamic_pointer_cast<QEVContactPublicList>(object)) {
        // The accounts are read and sorted at the tap, so the page opens with what the model holds
        // now, not with what it held when the sections were built.
        pushWithBottomBarHidden(new QEVGroupsListViewController(
            asEntries(QEVContactDataHandler::GetSortedContacts(book()->publicAccounts())), 1));
    } else if (std::dynamic_pointer_cast<QEVContactNoticeList>(object)) {
        pushWithBottomBarHidden(new QEVGroupsListViewController(
            asEntries(QEVContactDataHandler::GetSortedContacts(book()->groups())), 0));
    } else if (const auto contact = std::dynamic_pointer_cast<QEVContactUser>(object)) {
        pushWithBottomBarHidden(new QEVContactDetailViewController(contact));
    }
}

void QEVContactsViewController::searchDisplayControllerWillBeginSearch(QEVSearchDisplayController*)
{
    QEVPlatform::analytics()->event(QStringLiteral("event_search_contact"));
}

void QEVContactsViewController::searchDisplayControllerDidBeginSearch(QEVSearchDisplayController*)
{
    // Makes the main table ask for its index titles again, which are empty while the search is
    // active.
    table()->reloadData();
}

void QEVContactsViewController::searchDisplayControllerDidEndSearch(QEVSearchDisplayController*)
{
    table()->reloadData();
}

bool QEVContactsViewController::shouldReloadTableForSearchString(QEVSearchDisplayController*,
                                                                 const QString& searchString)
{
    // The filter has to run before true is returned, because that answer makes the results table
    // reload from m_searchedDisplayList.
    filterContentForSearchText(searchString);
    return true;
}

// Replaces the result list but reloads no table; that is left to the callers. While typing, the
// returned true does it, and after a rebuild reloadContact() reloads the results itself.
void QEVContactsViewController::filterContentForSearchText(const QString& text)
{
    // Folded once per address book, not per keystroke.
    m_searchedDisplayList = m_search.search(m_searchContacts, text);
}
