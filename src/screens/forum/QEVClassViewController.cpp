/*
 * Shows the boards held by the shared forum model as a table and opens a board's topics on a tap.
 * Appearing and pulling to refresh both ask the model for the boards; its answer comes back as a
 * signal that ends the refresh and reloads the table. Changes of the avatar, the topic count or
 * the unread notices reload it too. The row count, cell, height and tap handlers share rowCount()
 * and forumIndexForRow(), so that they agree on which row is the title and which board belongs to
 * a row.
 */
#include "screens/forum/QEVClassViewController.h"

#include "entity/QEVForum.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "screens/forum/QEVClassCell.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTableView.h"

#include <QLabel>

QEVClassViewController::QEVClassViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_forumModel(QEVForumModel::shareForumModel())
{
    setTitle(QStringLiteral("班级圈"));
    // Handles the answer to either request, from viewDidAppear or from didStartRefresh, so
    // endRefresh() may also run when no pull is under way.
    connect(m_forumModel, &QEVForumModel::didReceiveForumArray, this, [this] {
        endRefresh();
        reloadIfLoaded();
    });
    QEVSetting* setting = QEVSetting::sharedSetting();
    connect(setting, &QEVSetting::avatarURLChanged, this, &QEVClassViewController::reloadIfLoaded);
    connect(setting, &QEVSetting::topicCountChanged, this, &QEVClassViewController::reloadIfLoaded);
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    connect(notices, &QEVNoticeDataHandler::unReadCommentNoticeCountChanged, this,
            &QEVClassViewController::reloadIfLoaded);
    connect(notices, &QEVNoticeDataHandler::unReadNoticeCountChanged, this,
            &QEVClassViewController::reloadIfLoaded);
}

QEVClassViewController::~QEVClassViewController() = default;

// Three boards take four rows, the title included; a single board takes one row and has no title.
int QEVClassViewController::rowCount(int forumCount)
{
    if (forumCount <= 0)
        return 0;
    return forumCount == 1 ? 1 : forumCount + 1;
}

int QEVClassViewController::forumIndexForRow(int row, int rowCount)
{
    // A row outside the table gives -1 just as the title row does, so callers cannot tell the two
    // apart by the result.
    if (row < 0 || row >= rowCount)
        return -1;
    // With one row there is no title, so row 0 is board 0. With four rows, row 0 is the title and
    // row 3 is board 2.
    if (rowCount < 2)
        return row;
    return row == 0 ? -1 : row - 1;
}

QEVClassCell* QEVClassViewController::contentCellWithForum(const QEVForum& forum,
                                                           bool isHasLeftIcon)
{
    // Made without a parent: whoever receives the row has to take it over.
    auto* cell = new QEVClassCell();
    cell->iconImageView()->setVisible(isHasLeftIcon);
    cell->titleLabel()->setText(forum.forumName);
    const QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    const qint64 comments = notices->unReadCommentCountWithForumId(forum.forumId);
    const qint64 topics = notices->unReadTopicCountWithForumId(forum.forumId);
    // Comments take precedence over topics. Two unread comments and three topics show the avatar
    // with a badge of 2 and no red point; no comments and three topics show the red point alone.
    // The avatar stays hidden otherwise, as the cell's constructor left it.
    if (comments >= 1) {
        QEVImageLoader::shared()->setImage(
            cell->avatarImageView(),
            QUrl(notices->latestCommentAvatarURLWithForumId(forum.forumId)),
            QEVImages::named(QStringLiteral("Avatar_default_small")));
        cell->avatarImageView()->show();
    }
    cell->badgeView()->setBadgeValue(comments);
    cell->notifyRedView()->setVisible(comments == 0 && topics >= 1);
    return cell;
}

QEVTableView* QEVClassViewController::table()
{
    // The table is made on first use, and later calls return the same one.
    if (!m_table) {
        m_table = makePlainTable(QEVTableView::kDefaultRowHeight);
        m_table->show();
    }
    return m_table;
}

void QEVClassViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVClassViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // Called for its side effect of making the table.
    table();
    useRefresh();
}

void QEVClassViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    // The connection's main-page step then keeps its other-device alert to itself.
    QEVSetting::sharedSetting()->setIsManualRefreshClassCirecle(true);
    m_forumModel->requestForums();
}

void QEVClassViewController::didStartRefresh()
{
    // The refresh is not ended here but by the constructor's handler, once the boards arrive.
    m_forumModel->requestForums();
}

void QEVClassViewController::reloadIfLoaded()
{
    // The signals are connected from construction on and can come before the table exists. Going
    // through table() here would create it too early.
    if (m_table)
        m_table->reloadData();
}

int QEVClassViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return rowCount(int(m_forumModel->forumArray().size()));
}

QEVTableViewCell* QEVClassViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                const QEVIndexPath& indexPath)
{
    const auto& forums = m_forumModel->forumArray();
    const int rows = rowCount(int(forums.size()));
    const int index = forumIndexForRow(indexPath.row, rows);
    if (index < 0) {
        auto* title = new QEVClassCell();
        title->iconImageView()->show();
        title->titleLabel()->setText(QStringLiteral("班级圈"));
        // The title row opens nothing, so it has neither an arrow nor a selection.
        // heightForRowAtIndexPath passes false for the arrow to match; the two have to change
        // together.
        title->setAccessoryType(QEVTableViewCell::Accessory::None);
        title->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
        return title;
    }
    // A lone board has no title row above it to carry the class icon, so it shows the icon itself.
    return contentCellWithForum(*forums.at(index), rows == 1);
}

qreal QEVClassViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& indexPath)
{
    const auto& forums = m_forumModel->forumArray();
    const int index = forumIndexForRow(indexPath.row, rowCount(int(forums.size())));
    if (index < 0)
        return QEVClassCell::heigthForCellWithTitle(QStringLiteral("班级圈"), false);
    return QEVClassCell::heigthForCellWithTitle(forums.at(index)->forumName);
}

void QEVClassViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                     const QEVIndexPath& indexPath)
{
    const auto& forums = m_forumModel->forumArray();
    // The row count comes from the table and the boards from the model. The index is therefore
    // checked at both ends, which drops the title row as well as a board that is no longer in the
    // list.
    const int index = forumIndexForRow(indexPath.row, tableView->numberOfRowsInSection(0));
    if (index < 0 || index >= forums.size())
        return;
    pushWithBottomBarHidden(new QEVTopicListViewController(forums.at(index)));
    QEVPlatform::analytics()->event(QStringLiteral("event_forum_click"));
    tableView->deselectRowAtIndexPath(indexPath, true);
}
