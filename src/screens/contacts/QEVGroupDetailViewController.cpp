/*
 * Shows a contact group's members in lettered sections and opens a member's profile or the group's
 * conversation. The sections are derived from m_group, and the table callbacks read only those
 * sections, so they are rebuilt before each table reload. Notices of a changed alias or a deleted
 * contact make it fetch the group again by id and type. If the group no longer exists, the list is
 * emptied and the screen pops itself, at once when it is on top or else when it next appears. A
 * conversation is handed to the chat screen through the message handler, not as an argument.
 */
#include "screens/contacts/QEVGroupDetailViewController.h"

#include "entity/QEVTopicGroup.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSignView.h"
#include "ui/UtilsUI.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

QEVGroupDetailViewController::QEVGroupDetailViewController(QEVContactGroupPtr group,
                                                           QWidget* parent)
    : QEVTableViewController(parent)
    , m_group(std::move(group))
{
    setTitle(m_group ? m_group->groupName : QString());
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    for (const char* memberChanged : {QEVNotifyModifyContactAlias, QEVNotifyDeleteContact}) {
        center->observe(QString::fromLatin1(memberChanged), this, [this](const QVariant&) {
            // Notices are ignored until the view is loaded, since refetchGroup may call table()
            // and would build the list too early.
            if (isViewLoaded())
                refetchGroup();
        });
    }
}

QEVGroupDetailViewController::~QEVGroupDetailViewController()
{
    // The observers' callbacks capture this object, so they have to be gone before it is.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QList<QEVContactSection>
QEVGroupDetailViewController::buildSections(const QList<QEVContactUserPtr>& users)
{
    return QEVContactSections::letterSections(users, QLatin1Char('*'));
}

QEVContactUserPtr QEVGroupDetailViewController::userAtIndexPath(const QEVIndexPath& indexPath) const
{
    // The section is checked by hand because at() demands a valid index, while value() already
    // turns a bad row into null. With three sections, section 3 gives null; so does an item that
    // is not a QEVContactUser.
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    return std::dynamic_pointer_cast<QEVContactUser>(
        m_sections.at(indexPath.section).items.value(indexPath.row));
}

QEVTableView* QEVGroupDetailViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        // The cell class must be registered before the first reload: cellForRowAtIndexPath asks
        // for cells by this identifier and casts them to this type unchecked.
        m_table->registerClass(QString::fromLatin1(kSignCellId), [](const QString& id) {
            return new QEVContactTitleSignCell(id);
        });
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

QWidget* QEVGroupDetailViewController::footerView()
{
    if (!m_footerView) {
        m_footerView = new QWidget(this);
        m_messageButton = new QPushButton(QStringLiteral("发送消息"), m_footerView);
        m_messageButton->setFont(QEVAppStyle::boldSystemFont(16));
        m_messageButton->setStyleSheet(
            QStringLiteral("QPushButton { color: white; border: none; background: %1; }")
                .arg(QEVAppStyle::buttonColor().name()));
        connect(m_messageButton, &QPushButton::clicked, this,
                &QEVGroupDetailViewController::clickMessage);
    }
    return m_footerView;
}

QPushButton* QEVGroupDetailViewController::messageButton()
{
    // Called for its side effect: the button is created together with the footer.
    footerView();
    return m_messageButton;
}

void QEVGroupDetailViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    footerView()->show();
    reloadContact();
}

void QEVGroupDetailViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    // The group went away while a profile lay over the list.
    if (m_groupGone)
        leave();
}

void QEVGroupDetailViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // A screen 600 high gives the table 556 and puts the footer at 556. The bound of 0 covers a
    // screen lower than the footer.
    const int tableHeight = std::max(0, height() - kFooterHeight);
    if (m_table)
        m_table->setGeometry(0, 0, width(), tableHeight);
    if (m_footerView) {
        m_footerView->setGeometry(0, tableHeight, width(), kFooterHeight);
        // The button exists whenever the footer does, as both are made in one step. Its 40 leave 2
        // above and below within the footer's 44.
        m_messageButton->setGeometry(10, 2, std::max(0, width() - 20), 40);
    }
}

void QEVGroupDetailViewController::reloadContact()
{
    // The sections change before the reload, because the table takes its counts and rows from
    // them. A null group gives an empty list.
    m_sections = buildSections(m_group ? m_group->users : QList<QEVContactUserPtr>());
    if (isViewLoaded())
        table()->reloadData();
}

void QEVGroupDetailViewController::refetchGroup()
{
    // Once the group is gone, later notices must not start another lookup or a second pop.
    if (m_groupGone || !m_group)
        return;
    const QEVContactGroupPtr group =
        QEVContactDataHandler::handler()->getGroup(m_group->groupId, qint16(m_group->groupType));
    if (!group) {
        // Nothing left to list: the screen goes rather than show members of no group.
        m_groupGone = true;
        // Emptied before the reload, so the screen shows no members while it is being popped or
        // waits under another screen.
        m_sections.clear();
        table()->reloadData();
        leave();
        return;
    }
    m_group = group;
    reloadContact();
}

// Pops only when this screen is on top; otherwise the pop would remove the profile lying over it.
// In that case m_groupGone stays set and viewDidAppear calls this again.
void QEVGroupDetailViewController::leave()
{
    QEVNavigationViewController* nav = navigationController();
    if (nav && nav->topViewController() == this)
        nav->popViewController(true);
}

void QEVGroupDetailViewController::clickMessage()
{
    if (!m_group || m_group->users.isEmpty()) {
        UtilsUI::showAlert(QStringLiteral("请选择联系人"));
        return;
    }
    // The group kinds are the conversation receiver kinds: class group 0, custom group 1.
    const qint64 receiverId = m_group->groupId;
    const auto receiverType = qint16(m_group->groupType);
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    QEVTopicPtr topic = messages->getTopicWithContactId(receiverId, receiverType);
    // Only a new topic gets the group's name and the current time; an existing one is used as it
    // stands.
    if (!topic) {
        topic = std::make_shared<QEVTopicGroup>(receiverId, receiverType);
        topic->mTopicTilte = m_group->groupName;
        topic->mLatestRecTime = QDateTime::currentDateTime();
    }
    // The chat screen is constructed without arguments, so the topic has to be in place before
    // that screen is made.
    messages->setTopic(topic);
    // The chat opens on the root of the selected tab's stack; this screen goes with the pop.
    QEVNavigationViewController* nav = UtilsUI::navigationController();
    if (!nav)
        nav = navigationController();
    if (!nav)
        return;
    // Only locals are used from here on, since the pop may take this object with it. The pop is
    // not animated, so the push of the chat is the one movement seen.
    nav->popToRootViewController(false);
    auto* chat = new QEVChatViewController();
    chat->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(chat, true);
}

int QEVGroupDetailViewController::numberOfSectionsInTableView(QEVTableView*)
{
    return int(m_sections.size());
}

int QEVGroupDetailViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size())
                                                       : 0;
}

QEVTableViewCell* QEVGroupDetailViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                     const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVContactTitleSignCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(kSignCellId), indexPath));
    // For an index path without a member the cell is returned as it was dequeued.
    if (const QEVContactUserPtr member = userAtIndexPath(indexPath)) {
        cell->nameLabel()->setText(member->displayName());
        QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                           Utils::smallAvatarURLFromURLString(member->avatarAdress),
                                           QEVImages::named(QStringLiteral("Avatar_default_small")));
        cell->signView()->setText(member->signature);
        cell->vNetImageView()->setVisible(member->vnet);
    }
    return cell;
}

QStringList QEVGroupDetailViewController::sectionIndexTitlesForTableView(QEVTableView*)
{
    // The index bar is built from the same sections as the table, so its letters agree with the
    // headers.
    return QEVContactSections::indexTitles(m_sections);
}

qreal QEVGroupDetailViewController::heightForHeaderInSection(QEVTableView*, int)
{
    return QEVContactHeaderView::heightForHeader();
}

QWidget* QEVGroupDetailViewController::viewForHeaderInSection(QEVTableView* tableView, int section)
{
    // An invalid section gets a header with an empty title, since at() may not be called with it.
    return QEVContactHeaderView::dequeue(
        tableView, section >= 0 && section < m_sections.size() ? m_sections.at(section).sectionName
                                                               : QString());
}

void QEVGroupDetailViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                           const QEVIndexPath& indexPath)
{
    // An index path without a member opens nothing, but the row is still deselected.
    if (const QEVContactUserPtr member = userAtIndexPath(indexPath))
        pushWithBottomBarHidden(new QEVContactDetailViewController(member));
    tableView->deselectRowAtIndexPath(indexPath, true);
}
