/*
 * Lets the user tick several contacts in a sectioned, searchable table and hands them to a
 * completion. The offered contacts go into m_list at construction and are filed into sections in
 * the background once the view loads; the main table and the search results both read from m_list.
 * A tick lives twice, as the checked flag on the shared contact and as an entry in
 * m_selectedContacts, and the two must change together. Going back pops this screen alone;
 * confirming dismisses the whole stack.
 */
#include "screens/tips/QEVTipsMultiSelectUserViewController.h"

#include "entity/QEVContactTeacher.h"
#include "entity/QEVContactUser.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVPickerSections.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleSignSelectCell.h"
#include "screens/contacts/QEVMessageMultiSelectContactUserViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {
const QString kCellId = QString::fromLatin1(QEVContactTitleSignSelectCell::kReuseIdentifier);

// Both the main table and the results table need this, since cells are dequeued from whichever
// table asks.
void registerRows(QEVTableView* table)
{
    table->registerClass(kCellId,
                         [](const QString& id) { return new QEVContactTitleSignSelectCell(id); });
}
} // namespace

QEVTipsMultiSelectUserViewController::QEVTipsMultiSelectUserViewController(QWidget* parent)
    : QEVTipsMultiSelectUserViewController(
          offeredContacts(QEVContactDataHandler::handler()->contacts()), parent)
{
}

QEVTipsMultiSelectUserViewController::QEVTipsMultiSelectUserViewController(ContactList contacts,
                                                                           QWidget* parent)
    : QEVContactPickerViewController(parent)
{
    m_list.setContacts(std::move(contacts));
}

QEVTipsMultiSelectUserViewController::~QEVTipsMultiSelectUserViewController()
{
    if (m_table) {
        // The table may still exist after this body has run, so it must stop calling back into the
        // screen.
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QEVTipsMultiSelectUserViewController::ContactList
QEVTipsMultiSelectUserViewController::offeredContacts(const ContactList& addressBook)
{
    ContactList offered;
    for (const auto& contact : addressBook) {
        // Teachers are told apart by their runtime class, not by a field; the entries must not be
        // null.
        if (contact->isPreset && !dynamic_cast<const QEVContactTeacher*>(contact.get()))
            offered << contact;
    }
    return offered;
}

QList<QEVContactSection> QEVTipsMultiSelectUserViewController::buildSections(
    const ContactList& contacts)
{
    // The same filing that viewDidLoad() starts in the background, but with the result returned to
    // the caller.
    return QEVPickerSections::build(QEVPickerSections::snapshotOf(contacts), {}, QLatin1Char('#'));
}

QEVTableView* QEVTipsMultiSelectUserViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setTableHeaderView(searchBar());
        registerRows(m_table);
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

QEVSearchBar* QEVTipsMultiSelectUserViewController::searchBar()
{
    if (!m_searchBar) {
        m_searchBar = new QEVSearchBar(this);
        // A first width only; resizeEvent() later fits the bar to the table.
        m_searchBar->resize(QEVWindow::screenSize().width(), QEVSearchBar::kHeight);
    }
    return m_searchBar;
}

QEVBarButtonItem* QEVTipsMultiSelectUserViewController::rightBarButtonItem()
{
    // Each call makes a new item and m_confirmItem follows the latest, so
    // updateRightBarButtonItem() acts on that one.
    m_confirmItem = QEVBarButtonItem::withTitle(QStringLiteral("确定"), this);
    m_confirmItem->onTriggered(this, [this] { confirmSelected(); });
    return m_confirmItem;
}

void QEVTipsMultiSelectUserViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("选择接收对象"));
    updateRightBarButtonItem();
    QEVTableView* results = makeSearch(searchBar());
    registerRows(results);
    // Filed on a pool thread from plain copies; the screen shows at once and fills after.
    QEVPickerSections::buildInBackground(QEVPickerSections::snapshotOf(m_list.contacts()), {},
                                         QLatin1Char('#'), this,
                                         [this](QList<QEVContactSection> sections) {
                                             installSections(std::move(sections));
                                             // Set only after the sections are in place, so
                                             // isBuilt() means they can be read.
                                             m_built = true;
                                             table()->reloadData();
                                         });
}

void QEVTipsMultiSelectUserViewController::installSections(QList<QEVContactSection> sections)
{
    // Filing clears the marks of the contacts shown; marks change on this thread only.
    m_list.setSections(std::move(sections));
    m_list.clearTicks();
    // Follows the ticks just cleared: a choice left here would be handed on while its row shows no
    // mark.
    m_selectedContacts.clear();
    updateRightBarButtonItem();
}

void QEVTipsMultiSelectUserViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
    if (m_searchBar)
        m_searchBar->resize(m_table ? m_table->width() : width(), QEVSearchBar::kHeight);
}

void QEVTipsMultiSelectUserViewController::updateRightBarButtonItem()
{
    if (m_confirmItem)
        m_confirmItem->setEnabled(!m_selectedContacts.isEmpty());
}

QEVTableViewCell* QEVTipsMultiSelectUserViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    // The cast is unchecked and relies on registerRows() having tied kCellId to this class on both
    // tables.
    auto* cell = static_cast<QEVContactTitleSignSelectCell*>(
        tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
    // The same index path can mean different contacts in the two tables, hence the flag.
    const auto contact = m_list.contactAt(isSearchTable(tableView), indexPath);
    if (!contact)
        return cell;
    QEVMessageMultiSelectContactUserViewController::showContactInRow(cell, *contact);
    return cell;
}

void QEVTipsMultiSelectUserViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                                  const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto contact = m_list.contactAt(isSearchTable(tableView), indexPath);
    if (!contact)
        return;
    // The flag sits on the shared contact, so a tick made in the results also counts in the main
    // list. The selection keeps the ticking order: tick A, tick B, untick A, tick A again gives B,
    // A.
    contact->checked = !contact->checked;
    if (contact->checked)
        m_selectedContacts.append(contact);
    else
        m_selectedContacts.removeAll(contact);
    updateRightBarButtonItem();
    // Redraws the row in the tapped table only; the main table catches up when the search ends.
    tableView->reloadRowsAtIndexPaths({indexPath});
}

void QEVTipsMultiSelectUserViewController::filterContentForSearchText(const QString& text)
{
    // The offered contacts do not change while the picker is open: they are indexed once.
    m_list.search(text);
}

bool QEVTipsMultiSelectUserViewController::shouldReloadTableForSearchString(
    QEVSearchDisplayController*, const QString& searchString)
{
    filterContentForSearchText(searchString);
    return true;
}

void QEVTipsMultiSelectUserViewController::searchDisplayControllerDidEndSearch(
    QEVSearchDisplayController*)
{
    // Marks set among the results show in the list.
    table()->reloadData();
}

void QEVTipsMultiSelectUserViewController::goBack()
{
    const auto back = [this] {
        if (QEVNavigationViewController* navigation = navigationController())
            navigation->popViewController(true);
    };
    if (m_selectedContacts.isEmpty()) {
        back();
        return;
    }
    auto* alert = new QEVAlertView(QString(), QStringLiteral("将清空已选择接收联系人，返回接收班级列表"),
                                   QStringLiteral("取消"), {QStringLiteral("确定")});
    QPointer<QEVTipsMultiSelectUserViewController> self = this;
    // Button 1 is the confirming one, anything else stays here. The back lambda holds a bare this,
    // so self is tested before it is called.
    alert->showWithCompletion([self, back](int button) {
        if (self && button == 1)
            back();
    });
}

void QEVTipsMultiSelectUserViewController::confirmSelected()
{
    if (m_selectedContacts.isEmpty())
        return;
    // Both are copied, as the callback runs after the dismissal and must not depend on this screen
    // still existing.
    const ContactList chosen = m_selectedContacts;
    const auto completion = selectedContactsCompletion;
    // The whole presented stack closes; the completion runs once it has.
    QEVViewController* root = this;
    // Without a navigation controller, or with an empty stack, the picker dismisses itself.
    if (QEVNavigationViewController* navigation = navigationController()) {
        const QList<QEVViewController*> stack = navigation->viewControllers();
        if (!stack.isEmpty())
            root = stack.first();
    }
    root->dismissViewController(true, [completion, chosen] {
        if (completion)
            completion(chosen);
    });
}
