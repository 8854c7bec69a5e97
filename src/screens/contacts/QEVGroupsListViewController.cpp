/*
 * Lists either contact groups or public accounts, chosen by m_groupListType, and opens the tapped
 * entry. In the group list, custom groups can be deleted: a swipe leads to a confirmation, then to
 * a request tracked by m_deleteWait. The row is not removed when the request is sent; the list is
 * read anew from the address book once the deletion notice arrives, which also covers deletions
 * started elsewhere. A failed request ends the wait and leaves the list unchanged. Rows are looked
 * up with value(), so an index past the end yields null rather than a bad access.
 */
#include "screens/contacts/QEVGroupsListViewController.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVContactPublic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVGroupDetailViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace {

QEVContactDataHandler* book()
{
    return QEVContactDataHandler::handler();
}

} // namespace

QEVGroupsListViewController::QEVGroupsListViewController(const QList<QEVContactBasePtr>& groupList,
                                                         int groupListType, QWidget* parent)
    : QEVTableViewController(parent)
    , m_groupList(groupList)
    , m_groupListType(groupListType)
{
    // Type 0 is the group list and any other value the public accounts; deletion and list refresh
    // test for the same 0.
    setTitle(groupListType != 0 ? QStringLiteral("公众号") : QStringLiteral("群消息"));
    QEVNotificationCenter::defaultCenter()->observe(QString::fromLatin1(QEVNotifyDeleteGroup), this,
                                                    [this](const QVariant&) { deleteGroupNotify(); });
    m_deleteWait = new QEVReplyWait(this);
    // The wait indicator is taken down on every failure, but a message appears only if the failure
    // brought a text.
    connect(m_deleteWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        hideWait();
        if (!text.isEmpty())
            UtilsUI::showFailedWithMessage(text);
    });
}

QEVGroupsListViewController::~QEVGroupsListViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QEVTableView* QEVGroupsListViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        // Has to happen before the first reload, as cellForRowAtIndexPath casts the dequeued cell
        // to this type without a check.
        m_table->registerClass(QString::fromLatin1(kTitleCellId),
                               [](const QString& id) { return new QEVContactTitleCell(id); });
    }
    return m_table;
}

void QEVGroupsListViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table()->reloadData();
}

void QEVGroupsListViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVGroupsListViewController::goBack()
{
    // Editing is ended before the screen leaves, and only if a table was made, so that going back
    // does not create one.
    if (m_table)
        m_table->setEditing(false, true);
    QEVTableViewController::goBack();
}

void QEVGroupsListViewController::deleteGroupNotify()
{
    // The notice also arrives for deletions this screen did not ask for, so the wait is closed
    // only if one is running.
    if (m_deleteWait->isWaiting()) {
        m_deleteWait->finish();
        hideWait();
    }
    // A deletion changes the groups only: the public accounts stay as they were.
    if (m_groupListType != 0)
        return;
    const QList<QEVContactGroupCustomPtr> groups = book()->groups();
    // The address book returns pointers to custom groups while the list holds base pointers; the
    // two list types do not convert, so the elements are converted one by one through the iterator
    // range.
    const QList<QEVContactBasePtr> list(groups.cbegin(), groups.cend());
    // Before the view is loaded it is enough to store the list, as viewDidLoad reloads the table
    // from it.
    if (!isViewLoaded()) {
        m_groupList = list;
        return;
    }
    // A group deleted elsewhere does not move the rows under her finger.
    table()->changeRowsWhenFree(this, [this, list] {
        // The list is swapped in the same callback as the reload. Swapped earlier, it would
        // disagree with the rows still on screen, and a tap could open a different group.
        m_groupList = list;
        table()->reloadData();
    });
}

void QEVGroupsListViewController::deleteGroup(const QEVContactGroupCustomPtr& group)
{
    if (!group)
        return;
    // The list may have been replaced under the confirmation: only the group it was asked for
    // is deleted, and only while the address book still holds it.
    const QEVContactGroupCustomPtr held = book()->getGroup(group->groupId);
    if (!held)
        return;
    // The indicator goes up before the request starts and comes down in one of two places:
    // deleteGroupNotify when the deletion is announced, or the failed handler.
    showWait();
    m_deleteWait->start(QEVMessageHandler::handler()->contactRequests().deleteCustomGroup(held));
}

int QEVGroupsListViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_groupList.size());
}

QEVTableViewCell* QEVGroupsListViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                    const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVContactTitleCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(kTitleCellId), indexPath));
    const QEVContactBasePtr object = m_groupList.value(indexPath.row);
    // The kind of entry decides the cell: a group named "A" with 3 users shows "A(3人)" and a
    // built-in picture, an account shows its name and loads its avatar. An entry of neither kind,
    // or null, leaves the cell as dequeued.
    if (const auto group = std::dynamic_pointer_cast<QEVContactGroup>(object)) {
        cell->nameLabel()->setText(
            QStringLiteral("%1(%2人)").arg(group->displayName()).arg(group->users.size()));
        cell->avatarImageView()->setImage(QEVImages::named(QStringLiteral("Avatar_group_small")));
    } else if (const auto account = std::dynamic_pointer_cast<QEVContactUser>(object)) {
        cell->nameLabel()->setText(account->displayName());
        QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                           Utils::smallAvatarURLFromURLString(account->avatarAdress),
                                           QEVImages::named(QStringLiteral("Avatar_public_small")));
    }
    return cell;
}

// Being in the group list is not enough: the entry must also be a QEVContactGroupCustom. Other
// groups can be opened but not deleted.
bool QEVGroupsListViewController::canEditRowAtIndexPath(QEVTableView*,
                                                        const QEVIndexPath& indexPath)
{
    return m_groupListType == 0
        && std::dynamic_pointer_cast<QEVContactGroupCustom>(m_groupList.value(indexPath.row));
}

void QEVGroupsListViewController::commitEditingStyle(QEVTableView* tableView,
                                                     QEVTableViewCellEditingStyle style,
                                                     const QEVIndexPath& indexPath)
{
    // The row is tested again here, so the cast to a custom group further down does not give null.
    if (style != QEVTableViewCellEditingStyle::Delete
        || !canEditRowAtIndexPath(tableView, indexPath))
        return;
    m_currentIndexPath = indexPath;
    // The connection is checked before the question is asked, so she does not confirm a deletion
    // that could not be sent.
    if (!QEVMessageHandler::handler()->isConnected()) {
        UtilsUI::showFailedWithMessage(QStringLiteral("没有连接网络"));
        return;
    }
    const auto group = std::dynamic_pointer_cast<QEVContactGroupCustom>(
        m_groupList.value(indexPath.row));
    book()->setCurrentContact(group);
    auto* alert = new QEVAlertView(QStringLiteral("提示"), QStringLiteral("您确定要删除此消息吗？"),
                                   QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(kDeleteAlertTag);
    // The alert keeps the group it asks about, not the row, which a new list may give to
    // another group.
    QPointer<QEVGroupsListViewController> self = this;
    // The alert can outlive the screen, hence the guarded pointer. Only button 1 goes on to
    // delete; any other answer leaves the group alone.
    alert->showWithCompletion([self, group](int button) {
        if (!self || button != 1)
            return;
        // Editing ends before the request starts, so the open delete control does not stay on the
        // row during the wait.
        self->table()->setEditing(false, true);
        self->deleteGroup(group);
    });
}

void QEVGroupsListViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                          const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    m_currentIndexPath = indexPath;
    const QEVContactBasePtr object = m_groupList.value(indexPath.row);
    if (!object)
        return;
    // The current contact is set before the next screen is built, and for both kinds of entry.
    book()->setCurrentContact(object);
    // A group screen receives the group object itself, an account's profile only its contactID.
    if (const auto group = std::dynamic_pointer_cast<QEVContactGroup>(object))
        pushWithBottomBarHidden(new QEVGroupDetailViewController(group));
    else if (const auto account = std::dynamic_pointer_cast<QEVContactUser>(object))
        pushWithBottomBarHidden(new QEVContactDetailViewController(account->contactID));
}
