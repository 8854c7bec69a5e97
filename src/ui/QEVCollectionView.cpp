/*
 * Shows cells only for the grid items in the visible band and recycles those that leave it.
 * reloadData asks the data source for its counts, relayout turns them and the width into frames
 * and a content size, and layoutContent fetches the missing cells and places them by the scroll
 * offset. Queries for counts, cells and frames first load what is due, so they can be called
 * before the view is shown. Taps are resolved against the layout and not by the cells.
 */
#include "ui/QEVCollectionView.h"

#include "ui/QEVCollectionViewCell.h"
#include "ui/QEVTapRule.h"

#include <QMouseEvent>

namespace {
// The limit holds for each reuse identifier, not for the pool as a whole.
constexpr int kMaxPooled = 8;
}

QEVCollectionView::QEVCollectionView(QWidget* parent)
    : QEVScrollView(parent)
{
}

void QEVCollectionView::setLayoutMetrics(const QEVGridLayout::Metrics& metrics)
{
    m_metrics = metrics;
    relayout();
}

void QEVCollectionView::setDataSource(QEVCollectionViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    m_needsReload = true;
    // While the view is hidden, loading waits for showEvent, a resize or a query.
    if (isVisible())
        ensureLoaded();
}

void QEVCollectionView::setDelegate(QEVCollectionViewDelegate* delegate)
{
    m_delegate = delegate;
    setScrollDelegate(delegate);
}

void QEVCollectionView::registerClass(const QString& identifier, CellFactory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

QEVCollectionViewCell* QEVCollectionView::dequeueReusableCellWithReuseIdentifier(
    const QString& identifier, const QEVIndexPath&)
{
    auto it = m_pool.find(identifier);
    // A pooled cell is reset before it is handed out. Otherwise the registered factory makes one,
    // or a plain cell with this identifier stands in when no factory is known.
    if (it != m_pool.end() && !it->isEmpty()) {
        QEVCollectionViewCell* cell = it->takeLast();
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = m_factories.value(identifier);
    return factory ? factory(identifier) : new QEVCollectionViewCell(identifier);
}

void QEVCollectionView::enqueue(QEVCollectionViewCell* cell)
{
    cell->hide();
    QList<QEVCollectionViewCell*>& pool = m_pool[cell->reuseIdentifier()];
    // A cell without an identifier is not pooled, nor is a ninth one of the same identifier.
    // Deletion is deferred, so a reload started from a cell's own event handler does not destroy
    // it under that handler.
    if (cell->reuseIdentifier().isEmpty() || pool.size() >= kMaxPooled) {
        cell->deleteLater();
        return;
    }
    pool.append(cell);
}

void QEVCollectionView::ensureLoaded()
{
    if (m_needsReload && !m_reloading)
        reloadData();
}

void QEVCollectionView::reloadData()
{
    // The flags change before the data source is asked: a query it makes while counting gets the
    // previous layout instead of starting a second reload.
    m_reloading = true;
    m_needsReload = false;
    // The shown cells return to the pool first, so the data source can dequeue them again for the
    // new items.
    for (QEVCollectionViewCell* cell : std::as_const(m_cells))
        enqueue(cell);
    m_cells.clear();
    m_itemCounts.clear();
    if (m_dataSource) {
        const int sections = std::max(0, m_dataSource->numberOfSectionsInCollectionView(this));
        for (int s = 0; s < sections; ++s)
            m_itemCounts.push_back(std::max(0, m_dataSource->numberOfItemsInSection(this, s)));
    }
    m_reloading = false;
    relayout();
}

void QEVCollectionView::relayout()
{
    m_layout.build(m_metrics, width(), m_itemCounts);
    setContentSize(QSizeF(width(), m_layout.contentHeight()));
    // A grid that became shorter can leave the offset past its end. It is brought back into range,
    // except during a drag, when only the cells are placed again.
    const qreal y = std::clamp(contentOffset().y(), minOffsetY(), maxOffsetY());
    if (y != contentOffset().y() && !isDragging())
        setContentOffset(QPointF(0, y));
    else
        layoutContent();
}

int QEVCollectionView::numberOfItemsInSection(int section)
{
    ensureLoaded();
    return m_layout.numberOfItems(section);
}

qreal QEVCollectionView::contentHeight()
{
    ensureLoaded();
    return m_layout.contentHeight();
}

QEVCollectionViewCell* QEVCollectionView::cellForItemAtIndexPath(const QEVIndexPath& indexPath)
{
    ensureLoaded();
    return m_cells.value(indexPath);
}

QList<QEVCollectionViewCell*> QEVCollectionView::visibleCells()
{
    ensureLoaded();
    return m_cells.values();
}

QRectF QEVCollectionView::frameForItemAtIndexPath(const QEVIndexPath& indexPath)
{
    ensureLoaded();
    return m_layout.frameForItem(indexPath);
}

void QEVCollectionView::layoutContent()
{
    // Loading ends in relayout, so going on here would repeat its work.
    if (m_needsReload) {
        ensureLoaded();
        return;
    }
    const qreal offsetY = contentOffset().y();
    const QList<QEVIndexPath> items = m_layout.itemsBetween(offsetY, offsetY + height());
    // Recycling comes before fetching, so a cell that leaves at the top can be dequeued for an
    // item entering at the bottom.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (!items.contains(it.key())) {
            enqueue(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    for (const QEVIndexPath& path : items) {
        QEVCollectionViewCell* cell = m_cells.value(path);
        if (!cell) {
            cell = m_dataSource ? m_dataSource->cellForItemAtIndexPath(this, path) : nullptr;
            // A blank cell fills in when the source gives none; having no identifier, it is
            // deleted once it leaves the band.
            if (!cell)
                cell = new QEVCollectionViewCell();
            cell->setParent(this);
            m_cells.insert(path, cell);
        }
        // Frames are in content coordinates: an item at 500 with the offset at 450 lands at y =
        // 50.
        cell->setGeometry(m_layout.frameForItem(path).translated(0, -offsetY).toRect());
        // Needed for new and dequeued cells alike: enqueue hid the one, and a child added to a
        // visible parent starts hidden.
        cell->show();
    }
}

void QEVCollectionView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = m_layout.indexPathAt(event->position() + QPointF(0, contentOffset().y()));
    event->accept();
}

void QEVCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the delegate runs. A selection needs press and release over the same item,
    // whatever the scroll offset did in between.
    const QEVIndexPath pressed = m_pressed;
    m_pressed = {};
    if (!pressed.isValid() || !QEVTapRule::pressIsTap()
        || m_layout.indexPathAt(event->position() + QPointF(0, contentOffset().y())) != pressed)
        return;
    if (m_delegate)
        m_delegate->didSelectItemAtIndexPath(this, pressed);
}

void QEVCollectionView::resizeEvent(QResizeEvent* event)
{
    if (m_needsReload) {
        ensureLoaded();
        return;
    }
    QEVScrollView::resizeEvent(event);
    relayout();
}

void QEVCollectionView::showEvent(QShowEvent*)
{
    ensureLoaded();
}
