// Changing a table's rows in place (reloading, inserting and deleting them without a full
// reload, and holding a change while a finger is on the rows), and the table's drags: a row's
// swipe to delete, and the pull that refreshes.
#include "ui/QEVTableView.h"

#include "ui/QEVRefreshControl.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTapRule.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>

#include <algorithm>

void QEVTableView::reloadRowsAtIndexPaths(const QList<QEVIndexPath>& indexPaths)
{
    ++m_activity.reloads;
    if (!canPatchRows()) {
        reloadData();
        return;
    }
    closeSwipe();
    for (const QEVIndexPath& path : indexPaths) {
        if (!m_layout.setRowHeight(path, rowHeightFor(path))) {
            reloadData();
            return;
        }
        // A new cell is asked for when the row is laid out.
        if (QEVTableViewCell* cell = m_cells.take(path))
            enqueueCell(cell);
    }
    layoutChanged();
}

void QEVTableView::reloadRowHeightsAtIndexPaths(const QList<QEVIndexPath>& indexPaths)
{
    ++m_activity.reloads;
    if (!canPatchRows()) {
        reloadData();
        return;
    }
    const Anchor anchor = anchorOfView();
    for (const QEVIndexPath& path : indexPaths) {
        if (!m_layout.setRowHeight(path, rowHeightFor(path))) {
            reloadData();
            return;
        }
    }
    restoreAnchor(anchor);
    layoutChanged();
}

void QEVTableView::setFrameReloadingShownRows(const QRect& frame)
{
    const int before = width();
    setGeometry(frame);
    if (width() == before || !canPatchRows())
        return;
    const QList<QEVIndexPath> shown = indexPathsForVisibleRows();
    if (!shown.isEmpty())
        reloadRowsAtIndexPaths(shown);
}

void QEVTableView::reloadSections(const QList<int>& sections)
{
    Q_UNUSED(sections);
    reloadData();
}

void QEVTableView::insertRowsAtIndexPaths(const QList<QEVIndexPath>& indexPaths)
{
    ++m_activity.reloads;
    if (!canPatchRows()) {
        reloadData();
        return;
    }
    closeSwipe();
    // Paths name places in the table after the insertion: put them in ascending order so each
    // one moves only the rows already there.
    QList<QEVIndexPath> sorted = indexPaths;
    std::sort(sorted.begin(), sorted.end());
    for (const QEVIndexPath& path : std::as_const(sorted)) {
        if (!m_layout.insertRow(path, rowHeightFor(path))) {
            reloadData();
            return;
        }
        const auto moved = [&path](const QEVIndexPath& at) {
            return at.section == path.section && at.row >= path.row;
        };
        QMap<QEVIndexPath, QEVTableViewCell*> cells;
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            QEVIndexPath at = it.key();
            if (moved(at))
                ++at.row;
            cells.insert(at, it.value());
        }
        m_cells = std::move(cells);
        if (m_selected.isValid() && moved(m_selected))
            ++m_selected.row;
    }
    for (int s = 0; s < m_layout.numberOfSections(); ++s) {
        if (m_layout.numberOfRows(s) != std::max(0, m_dataSource->numberOfRowsInSection(this, s))) {
            // The data source says otherwise: believe it.
            reloadData();
            return;
        }
    }
    layoutChanged();
}

bool QEVTableView::canPatchRows() const
{
    return m_dataSource && !m_layingOut && !m_reloading && !m_needsReload;
}

qreal QEVTableView::rowHeightFor(const QEVIndexPath& path)
{
    const qreal h = m_delegate ? m_delegate->heightForRowAtIndexPath(this, path) : -1;
    return h >= 0 ? h : m_rowHeight;
}

void QEVTableView::layoutChanged()
{
    setContentSize(QSizeF(contentWidth(), m_layout.contentHeight()));
    if (!isDragging()) {
        const qreal y = std::clamp(contentOffset().y(), minOffsetY(), maxOffsetY());
        if (y != contentOffset().y()) {
            setContentOffset(QPointF(0, y));
            update();
            return;
        }
    }
    layoutContent();
    update();
}

void QEVTableView::deleteRowsAtIndexPaths(const QList<QEVIndexPath>& indexPaths)
{
    Q_UNUSED(indexPaths);
    reloadData();
}

bool QEVTableView::isHeld() const
{
    // Qt's own record of the button as well: a release the press tracker missed leaves no list
    // held for good.
    const bool down = QGuiApplication::mouseButtons() & Qt::LeftButton;
    return m_swipeRow.isValid() || (down && QEVTapRule::isPressedIn(this));
}

void QEVTableView::changeRowsWhenFree(QObject* context, std::function<void()> change)
{
    if (m_heldChanges.isEmpty() && !isHeld()) {
        change();
        return;
    }
    m_heldChanges.append({context, std::move(change)});
    // A finger that lifted while the change was on its way holds nothing any more.
    queueHeldChanges();
}

void QEVTableView::queueHeldChanges()
{
    if (m_heldChangesQueued || m_heldChanges.isEmpty())
        return;
    m_heldChangesQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_heldChangesQueued = false;
            runHeldChanges();
        },
        Qt::QueuedConnection);
}

void QEVTableView::runHeldChanges()
{
    while (!m_heldChanges.isEmpty() && !isHeld()) {
        const HeldChange next = m_heldChanges.takeFirst();
        if (next.context)
            next.change();
    }
}

bool QEVTableView::eventFilter(QObject* watched, QEvent* event)
{
    // Wherever the finger lifts (on the rows, or off them where Qt sends the release), the
    // changes that waited for it run once the release has done what it does: a tap's row
    // opens first.
    if (event->type() == QEvent::MouseButtonRelease)
        queueHeldChanges();
    return QEVScrollView::eventFilter(watched, event);
}

void QEVTableView::hideEvent(QHideEvent* event)
{
    QEVScrollView::hideEvent(event);
    // A delete button is not left open on a list she cannot see; nor does it hold the list's
    // changes until she is back.
    closeSwipe();
}

void QEVTableView::closeSwipe()
{
    if (!m_swipeRow.isValid())
        return;
    if (QEVTableViewCell* cell = m_cells.value(m_swipeRow))
        cell->setSwipeOffset(0, QString());
    m_swipeRow = {};
    m_swipeOpen = false;
    queueHeldChanges();
}

void QEVTableView::onCellDeleteTapped()
{
    auto* cell = qobject_cast<QEVTableViewCell*>(sender());
    const QEVIndexPath path = indexPathForCell(cell);
    if (!path.isValid() || path != m_swipeRow)
        return;
    closeSwipe();
    if (m_dataSource)
        m_dataSource->commitEditingStyle(this, QEVTableViewCellEditingStyle::Delete, path);
}

bool QEVTableView::beginHorizontalDrag(const QPointF& pos, qreal dx)
{
    if (dx >= 0 || !m_dataSource || m_editing)
        return false;
    const QEVIndexPath path = m_layout.indexPathAt(pos.y() + contentOffset().y());
    if (!path.isValid() || !m_cells.contains(path))
        return false;
    if (!m_dataSource->canEditRowAtIndexPath(this, path))
        return false;
    if (m_delegate
        && m_delegate->editingStyleForRowAtIndexPath(this, path)
            != QEVTableViewCellEditingStyle::Delete)
        return false;
    m_swipeRow = path;
    m_swipeOpen = false;
    return true;
}

void QEVTableView::horizontalDragMoved(qreal dx)
{
    QEVTableViewCell* cell = m_cells.value(m_swipeRow);
    if (!cell)
        return;
    const QString title = m_delegate
        ? m_delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(this, m_swipeRow)
        : QStringLiteral("删除");
    cell->setSwipeOffset(-dx, title);
}

void QEVTableView::horizontalDragEnded(qreal dx)
{
    QEVTableViewCell* cell = m_cells.value(m_swipeRow);
    if (!cell) {
        closeSwipe();
        return;
    }
    if (-dx > QEVTableViewCell::kDeleteButtonWidth / 2.0) {
        cell->setSwipeOffset(QEVTableViewCell::kDeleteButtonWidth, QString());
        m_swipeOpen = true;
    } else {
        closeSwipe();
    }
}

bool QEVTableView::consumePress(QWidget* receiver, const QPointF&)
{
    if (!m_swipeRow.isValid())
        return false;
    QEVTableViewCell* cell = m_cells.value(m_swipeRow);
    if (m_swipeOpen && cell && cell->deleteButton()
        && (receiver == cell->deleteButton() || cell->deleteButton()->isAncestorOf(receiver)))
        return false;
    closeSwipe();
    return true;
}

void QEVTableView::verticalDragEnded()
{
    QEVRefreshControl* control = refreshControl();
    if (control && !control->isRefreshing()
        && contentOffset().y() <= -QEVRefreshControl::kTriggerDistance) {
        control->beginRefreshing();
        Q_EMIT control->valueChanged();
    }
}
