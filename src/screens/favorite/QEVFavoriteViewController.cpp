/*
 * Lists the favourites page by page and lets the user open, swipe away or pick several to delete.
 * The rows come straight from the model's list: its signals lead to reloads, and the footer asks
 * it for the next page. Edit mode rests on two things, the table's editing flag and
 * m_selectedIndexPaths, which cellForRowAtIndexPath turns into selection marks. Deletions go to
 * the model first and to the table only if the model accepts them, so that the row count agrees
 * with the rows removed.
 */
#include "screens/favorite/QEVFavoriteViewController.h"

#include "entity/QEVFavorite.h"
#include "model/models/QEVFavoriteModel.h"
#include "screens/favorite/QEVFavoriteDetailViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVTableView.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// Side of the mark in layout units; the pixmap is drawn with twice as many pixels.
constexpr int kMarkSide = 22;
// Object name by which markOf finds the label again in a reused cell.
const char kMarkName[] = "favoriteSelectionMark";

// Draws the mark by code: a filled blue disc with a white tick when picked, a grey ring when not.
QPixmap selectionMark(bool selected)
{
    const qreal ratio = 2;
    QPixmap pixmap(QSize(kMarkSide, kMarkSide) * ratio);
    // Set before the painter starts, so that all coordinates below run from 0 to 22 although the
    // pixmap has 44 by 44 pixels.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it must be cleared or the corners around the circle
    // would show it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One unit is left free on each side, giving a circle 20 wide. The ring's 1.2 pen reaches 0.6
    // beyond it and is not cut off.
    const QRectF circle(1, 1, kMarkSide - 2, kMarkSide - 2);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 122, 255));
        painter.drawEllipse(circle);
        QPen tick(Qt::white, 2);
        tick.setCapStyle(Qt::RoundCap);
        painter.setPen(tick);
        painter.drawPolyline(QPolygonF({QPointF(6, 11.5), QPointF(9.5, 15), QPointF(16, 8)}));
    } else {
        painter.setPen(QPen(QColor(190, 190, 190), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    return pixmap;
}

//! The selection circle of a row in edit mode, made on first use and kept with the row.
QLabel* markOf(QEVTableViewCell* cell)
{
    auto* mark = cell->contentView()->findChild<QLabel*>(QString::fromLatin1(kMarkName),
                                                         Qt::FindDirectChildrenOnly);
    if (!mark) {
        mark = new QLabel(cell->contentView());
        mark->setObjectName(QString::fromLatin1(kMarkName));
        // A tap on the mark has to reach the row below, which does the picking.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return mark;
}

} // namespace

QEVFavoriteViewController::QEVFavoriteViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_model(new QEVFavoriteModel(this))
{
    setTitle(QStringLiteral("我的收藏"));
    // Only the page's size is passed on, to judge whether more may follow; the rows themselves are
    // read from the model.
    connect(m_model, &QEVFavoriteModel::responseFavorites, this,
            [this](QEVFavoriteModel*, const QEVFavoriteModel::FavoriteList& page) {
                responseFavorites(int(page.size()));
            });
    // What was fetched before shows while the server's first page is awaited.
    connect(m_model, &QEVFavoriteModel::storedPageShown, this, [this] {
        if (m_table)
            m_table->reloadData();
    });
    // A page refused by the server changes nothing shown; the footer may try again.
    connect(m_model, &QEVModel::modelFailed, this, [this] { endLoadMore(); });
    // The stored page shows already; the parent hears why it may be old, and an empty list says
    // it could not be loaded rather than that there are no favourites.
    connect(m_model, &QEVFavoriteModel::pageFailed, this,
            [this](QEVFavoriteModel*, const QString& text) {
                showErrorMessage(text);
                if (m_model->favorites().isEmpty())
                    showEmptyNote(text);
            });
    // The deletion methods report a refusal by returning false; this signal brings a refusal
    // together with its text.
    connect(m_model, &QEVFavoriteModel::deleteRefused, this,
            [this](QEVFavoriteModel*, const QString& text) { showErrorMessage(text); });
}

QEVFavoriteViewController::~QEVFavoriteViewController() = default;

QEVTableView* QEVFavoriteViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setBackgroundColor(QColor(247, 247, 247));
        // The factory is what allows cellForRowAtIndexPath to cast a dequeued cell to QEVTopicCell
        // without a check.
        m_table->registerClass(QString::fromLatin1(kReuseIdentifier),
                               [](const QString& id) { return new QEVTopicCell(id); });
    }
    return m_table;
}

// A new item for each call. Leaving edit mode calls it again to put the edit button back in place
// of the delete button.
QEVBarButtonItem* QEVFavoriteViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("编辑"), this, [this] { toggleEdit(); });
}

void QEVFavoriteViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    m_model->requestFavorites();
}

void QEVFavoriteViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    table()->setGeometry(rect());
}

void QEVFavoriteViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

// Decides from the size of the page whether to offer more: a page of kPageSize or larger keeps the
// footer, a smaller one, even an empty one, is taken as the last and removes it. The reload comes
// last and shows the model's whole list.
void QEVFavoriteViewController::responseFavorites(int pageSize)
{
    showEmptyNote(QString());
    if (pageSize > QEVFavoriteModel::kPageSize - 1)
        useLoadMore();
    else
        loadMoreCompleted();
    table()->reloadData();
}

void QEVFavoriteViewController::didStartLoadMore()
{
    // The same call as for the first page; no page number is passed, so the model keeps track of
    // how far it has got.
    m_model->requestFavorites();
}

void QEVFavoriteViewController::loadMoreCompleted()
{
    QEVTableViewController::loadMoreCompleted();
    // The footer is taken out only if it is the loading one. It becomes a hidden child of this
    // screen, so it does not depend on the table and can be used again.
    if (m_table && m_table->tableFooterView() == loadFooterView()) {
        QWidget* footer = m_table->takeTableFooterView();
        footer->setParent(this);
        footer->hide();
    }
}

int QEVFavoriteViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_model->favorites().size());
}

QEVTableViewCell* QEVFavoriteViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                  const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVTopicCell*>(tableView->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(kReuseIdentifier), indexPath));
    const auto& favorites = m_model->favorites();
    // A row beyond the list leaves the cell's content as it was instead of reading past the end.
    if (indexPath.row >= 0 && indexPath.row < favorites.size())
        cell->updateCellWithFavorite(*favorites.at(indexPath.row));
    const bool editing = tableView->isEditing();
    // Cells are reused, so the time and the mark are set in both modes; otherwise a mark could
    // linger after editing ends.
    cell->timeLabel()->setVisible(!editing);
    QLabel* mark = markOf(cell);
    mark->setVisible(editing);
    if (editing) {
        mark->setPixmap(selectionMark(m_selectedIndexPaths.contains(indexPath)));
        // The mark ends 10 units before the right edge: in a table 320 wide it starts at 320 − 10
        // − 22 = 288. Vertically it is centred in the row.
        mark->setGeometry(tableView->width() - 10 - kMarkSide, int(kRowHeight - kMarkSide) / 2,
                          kMarkSide, kMarkSide);
        mark->raise();
    }
    return cell;
}

bool QEVFavoriteViewController::canEditRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    // All rows are editable; editingStyleForRowAtIndexPath decides what editing means.
    return true;
}

QEVTableViewCellEditingStyle QEVFavoriteViewController::editingStyleForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath&)
{
    // In edit mode rows are picked, not swiped.
    return tableView->isEditing() ? QEVTableViewCellEditingStyle::None
                                  : QEVTableViewCellEditingStyle::Delete;
}

void QEVFavoriteViewController::commitEditingStyle(QEVTableView* tableView,
                                                   QEVTableViewCellEditingStyle style,
                                                   const QEVIndexPath& indexPath)
{
    if (style != QEVTableViewCellEditingStyle::Delete)
        return;
    // The model drops the favourite before the table drops the row. If it returns false, the
    // reload brings the table back in line with the unchanged list.
    if (!m_model->removeFavoriteAtIndex(indexPath.row)) {
        showErrorMessage(QStringLiteral("没有连接网络"));
        tableView->reloadData();
        return;
    }
    tableView->deleteRowsAtIndexPaths({indexPath});
}

void QEVFavoriteViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                        const QEVIndexPath& indexPath)
{
    if (tableView->isEditing()) {
        // A second tap on a picked row takes it back.
        if (m_selectedIndexPaths.contains(indexPath))
            m_selectedIndexPaths.removeAll(indexPath);
        else
            m_selectedIndexPaths.append(indexPath);
        // The table's own selection is undone at once, because picks live only in
        // m_selectedIndexPaths and the same row must be tappable again.
        tableView->deselectRowAtIndexPath(indexPath, false);
        updateDeleteItem();
        showEditMarks();
        return;
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto& favorites = m_model->favorites();
    // The list may have changed since the row was drawn, so the index is checked before use.
    if (indexPath.row < 0 || indexPath.row >= favorites.size())
        return;
    pushWithBottomBarHidden(new QEVFavoriteDetailViewController(*favorites.at(indexPath.row)));
}

void QEVFavoriteViewController::updateDeleteItem()
{
    // The button is made on entering edit mode, so it can still be null here.
    if (m_deleteItem)
        m_deleteItem->setEnabled(!m_selectedIndexPaths.isEmpty());
}

void QEVFavoriteViewController::showEditMarks()
{
    // Visible rows are enough: others get their mark from cellForRowAtIndexPath when they scroll
    // in.
    table()->reloadRowsAtIndexPaths(table()->indexPathsForVisibleRows());
}

// Enters edit mode. The flag is set and the old picks are dropped before showEditMarks, since the
// cells read both while they reload. The delete button starts disabled, as nothing is picked yet.
void QEVFavoriteViewController::toggleEdit()
{
    table()->setEditing(true, true);
    m_selectedIndexPaths.clear();
    m_deleteItem =
        UtilsUI::buttonItemWithTitle(QStringLiteral("删除"), this, [this] { queryDelete(); });
    m_deleteItem->setEnabled(false);
    setNavigationRightItem(m_deleteItem);
    setNavigationLeftItem(UtilsUI::buttonItemWithTitle(QStringLiteral("取消"), this,
                                                       [this] { toggleCancelEdit(); }));
    showEditMarks();
}

// Leaves edit mode without clearing the picks: cells ignore them when the table is not editing,
// and toggleEdit clears them on the next entry.
void QEVFavoriteViewController::toggleCancelEdit()
{
    table()->setEditing(false, true);
    setNavigationRightItem(rightBarButtonItem());
    setNavigationLeftItem(leftBarButtonItem());
    showEditMarks();
}

void QEVFavoriteViewController::queryDelete()
{
    if (m_selectedIndexPaths.isEmpty())
        return;
    auto* alert = new QEVAlertView(QStringLiteral("删除收藏"),
                                   QStringLiteral("确认要删除选中的收藏吗？"),
                                   QStringLiteral("取消"), {QStringLiteral("确认")});
    // The answer may come after this screen is gone, so the callback holds a guarded pointer.
    // Index 1 is the confirm button.
    QPointer<QEVFavoriteViewController> self = this;
    alert->showWithCompletion([self](int index) {
        if (self && index == 1)
            self->deleteFavorites();
    });
}

void QEVFavoriteViewController::deleteFavorites()
{
    QList<int> rows;
    for (const QEVIndexPath& path : m_selectedIndexPaths)
        rows << path.row;
    // On failure the method returns with edit mode and the picks untouched, so the user can try
    // again at once.
    if (!m_model->removeFavoritesAtIndexes(rows)) {
        showErrorMessage(QStringLiteral("没有连接网络"));
        return;
    }
    // The picks are in tap order, so rows 5 and then 2 become 2, 5 after sorting. The copy is
    // needed because the member is cleared before the table gets the paths.
    QList<QEVIndexPath> paths = m_selectedIndexPaths;
    std::sort(paths.begin(), paths.end());
    m_selectedIndexPaths.clear();
    table()->setEditing(false, true);
    table()->deleteRowsAtIndexPaths(paths);
    setNavigationRightItem(rightBarButtonItem());
    setNavigationLeftItem(leftBarButtonItem());
    // The remaining visible rows still carry marks from edit mode; reloading them now hides the
    // marks and shows the times again.
    showEditMarks();
}
