/*
 * Lets the user pick one contact and opens the chat with them. The constructor fills m_list with
 * the address book's contacts; once the view loads, a background build sorts them into two fixed
 * sections and the letter sections, and its callback installs the result and reloads the table.
 * The main list and the search results share the same row and selection methods, which ask m_list
 * for the contact by table and index path. A pick sets the conversation on the message handler
 * before the picker is dismissed and the chat pushed.
 */
#include "screens/contacts/QEVMessageSingleSelectContactUserViewController.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactTeacher.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVPickerSections.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVSignView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace {

const QString kSignCellId = QStringLiteral("QEVContactTitleSignCell");
// The values 0 and 1 match the order of the list fixedSections() returns; change both together.
enum FixedSection { Teachers, PresetParents };

QList<QEVContactSection> fixedSections()
{
    QEVContactSection teachers;
    teachers.sectionName = QStringLiteral("任课老师");
    teachers.sectionIndex = QStringLiteral("师");
    QEVContactSection parents;
    parents.sectionName = QStringLiteral("同班家长");
    parents.sectionIndex = QStringLiteral("班");
    return {teachers, parents};
}

// A preset contact who is not a teacher gives 1, a teacher 0, and anyone else -1, which leaves the
// contact to the letter sections.
int fixedSectionOf(const QEVContactUser& contact)
{
    // A teacher is never filed by letter, whatever its preset flag.
    if (dynamic_cast<const QEVContactTeacher*>(&contact))
        return Teachers;
    return contact.isPreset ? PresetParents : -1;
}

} // namespace

QEVMessageSingleSelectContactUserViewController::QEVMessageSingleSelectContactUserViewController(
    QWidget* parent)
    : QEVContactPickerViewController(parent)
    , m_sectionIndex(QEVContactsViewController::sectionIndex())
{
    m_list.setContacts(QEVContactDataHandler::handler()->contacts());
}

QEVMessageSingleSelectContactUserViewController::~QEVMessageSingleSelectContactUserViewController()
{
}

QList<QEVContactSection> QEVMessageSingleSelectContactUserViewController::buildSections(
    const QList<QEVContactUserPtr>& contacts)
{
    // Takes the same classifier, fixed sections and catch-all as the background build in
    // viewDidLoad(); keep the two calls alike so both file contacts the same way.
    return QEVPickerSections::build(QEVPickerSections::snapshotOf(contacts, fixedSectionOf),
                                    fixedSections(), QLatin1Char('#'));
}

QEVTableView* QEVMessageSingleSelectContactUserViewController::table()
{
    // Built on first use, since table() may be called before or after the view loads. It calls
    // searchBar() for its header, so searchBar() must not call back into table().
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setTableHeaderView(searchBar());
        m_table->registerClass(kSignCellId,
                               [](const QString& id) { return new QEVContactTitleSignCell(id); });
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

QEVSearchBar* QEVMessageSingleSelectContactUserViewController::searchBar()
{
    if (!m_searchBar) {
        m_searchBar = new QEVSearchBar(this);
        m_searchBar->resize(QEVWindow::screenSize().width(), QEVSearchBar::kHeight);
    }
    return m_searchBar;
}

void QEVMessageSingleSelectContactUserViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("选择接收对象"));
    QEVTableView* results = makeSearch(searchBar());
    // The results are a separate table with its own registrations, yet cellForRowAtIndexPath()
    // serves both, so the same identifier and cell class are needed here.
    results->registerClass(kSignCellId,
                           [](const QString& id) { return new QEVContactTitleSignCell(id); });
    // The snapshot is taken here, before the background work starts, so the build runs on that and
    // not on m_list.
    QEVPickerSections::buildInBackground(
        QEVPickerSections::snapshotOf(m_list.contacts(), fixedSectionOf), fixedSections(),
        QLatin1Char('#'), this, [this](QList<QEVContactSection> sections) {
            // The sections go in before the reload, because the reloaded rows are looked up in
            // them.
            m_list.setSections(std::move(sections));
            m_built = true;
            table()->reloadData();
        });
}

void QEVMessageSingleSelectContactUserViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // A resize can arrive before the table or the search bar exists; testing the members avoids
    // creating them from here. The bar follows the table's width, or the view's while there is no
    // table.
    if (m_table)
        m_table->setGeometry(rect());
    if (m_searchBar)
        m_searchBar->resize(m_table ? m_table->width() : width(), QEVSearchBar::kHeight);
}

QEVTableViewCell* QEVMessageSingleSelectContactUserViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    // The cast relies on both tables having registered QEVContactTitleSignCell under this
    // identifier.
    auto* cell = static_cast<QEVContactTitleSignCell*>(
        tableView->dequeueReusableCellWithIdentifier(kSignCellId, indexPath));
    if (const QEVContactUserPtr contact = m_list.contactAt(isSearchTable(tableView), indexPath)) {
        cell->nameLabel()->setText(contact->displayName());
        QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                           Utils::smallAvatarURLFromURLString(contact->avatarAdress),
                                           QEVImages::named(QStringLiteral("Avatar_default_small")));
        cell->signView()->setText(contact->signature);
    }
    return cell;
}

void QEVMessageSingleSelectContactUserViewController::didSelectRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The lookup may find no contact; pickContact() then returns at once and the picker stays
    // open.
    pickContact(m_list.contactAt(isSearchTable(tableView), indexPath));
}

void QEVMessageSingleSelectContactUserViewController::pickContact(const QEVContactUserPtr& contact)
{
    if (!contact)
        return;
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    QEVTopicPtr topic =
        messages->getTopicWithContactId(contact->contactID, TopicReceiverType::Contact);
    if (!topic) {
        // Stored only when its first message is sent.
        topic = std::make_shared<QEVTopic>(contact->contactID, TopicReceiverType::Contact);
        topic->mTopicTilte = contact->alias;
        topic->mLatestRecTime = QEVClock::now();
    }
    // The chat screen is constructed without a contact or topic, so the conversation has to be set
    // on the handler before the push.
    messages->setTopic(topic);
    // The chat opens on the shell's tab: this screen and its stack go away.
    QEVNavigationViewController* stack = UtilsUI::navigationController();
    dismissViewController(true);
    // Without a stack the picker is already closing and the topic stays set, but no chat opens.
    if (!stack)
        return;
    auto* chat = new QEVChatViewController();
    // Set before the push, which is when the flag takes effect.
    chat->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(chat, true);
}

bool QEVMessageSingleSelectContactUserViewController::shouldReloadTableForSearchString(
    QEVSearchDisplayController*, const QString& searchString)
{
    // The snapshot of the contacts does not change while the picker is open.
    m_list.search(searchString);
    // The search has run by now, so the reload this answer asks for reads the new matches.
    return true;
}
