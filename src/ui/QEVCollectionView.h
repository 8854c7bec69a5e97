/*
 * Splits a scrolling grid into three roles: the data source gives counts and cells, the delegate
 * hears of taps and, through its base class, of scrolling, and the view owns the cells and places
 * them. Source and delegate are held as plain pointers, so they must outlive their use here or be
 * replaced first. Cell factories should be registered before the first load, since a dequeue
 * without one yields a plain cell.
 */
#pragma once

#include "ui/QEVGridLayout.h"
#include "ui/QEVScrollView.h"

#include <QHash>
#include <QMap>

#include <functional>

class QEVCollectionView;
class QEVCollectionViewCell;

//! Where a collection's items come from.
class QEVCollectionViewDataSource {
public:
    virtual ~QEVCollectionViewDataSource() = default;
    // One section unless overridden; a negative result counts as 0.
    virtual int numberOfSectionsInCollectionView(QEVCollectionView* collectionView) { return 1; }
    virtual int numberOfItemsInSection(QEVCollectionView* collectionView, int section) = 0;
    //! A cell for the item, usually dequeued; the collection takes ownership.
    virtual QEVCollectionViewCell* cellForItemAtIndexPath(QEVCollectionView* collectionView,
        const QEVIndexPath& indexPath) = 0;
};

class QEVCollectionViewDelegate : public QEVScrollViewDelegate {
public:
    // Overriding is optional, as the default does nothing.
    virtual void didSelectItemAtIndexPath(QEVCollectionView* collectionView,
        const QEVIndexPath& indexPath)
    {
    }
};

//! A grid of equal items (picture grids), with cells only for the visible items, reused by
//! identifier.
class QEVCollectionView : public QEVScrollView {
    Q_OBJECT
public:
    using CellFactory = std::function<QEVCollectionViewCell*(const QString& identifier)>;

    explicit QEVCollectionView(QWidget* parent = nullptr);

    void setLayoutMetrics(const QEVGridLayout::Metrics& metrics);
    const QEVGridLayout::Metrics& layoutMetrics() const { return m_metrics; }
    void setDataSource(QEVCollectionViewDataSource* dataSource);
    void setDelegate(QEVCollectionViewDelegate* delegate);

    void registerClass(const QString& identifier, CellFactory factory);
    // The index path has no influence on which cell is returned.
    QEVCollectionViewCell* dequeueReusableCellWithReuseIdentifier(const QString& identifier,
        const QEVIndexPath& indexPath);

    // Must be called after the source's items change, because the counts of the last load are kept
    // until then.
    void reloadData();
    int numberOfItemsInSection(int section);
    // Null for an item without a cell at the moment, such as one scrolled out of view.
    QEVCollectionViewCell* cellForItemAtIndexPath(const QEVIndexPath& indexPath);
    QList<QEVCollectionViewCell*> visibleCells();
    QRectF frameForItemAtIndexPath(const QEVIndexPath& indexPath);
    //! The content's height for the current width (a grid that does not scroll takes it).
    qreal contentHeight();

protected:
    void layoutContent() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureLoaded();
    void relayout();
    void enqueue(QEVCollectionViewCell* cell);

    QEVGridLayout::Metrics m_metrics;
    QEVGridLayout m_layout;
    // Indexed by section, with no negative entries.
    std::vector<int> m_itemCounts;
    QEVCollectionViewDataSource* m_dataSource = nullptr;
    QEVCollectionViewDelegate* m_delegate = nullptr;
    // The cells in the visible band. A cell leaves this map when it is passed to enqueue, so it is
    // not in the map and the pool at once.
    QMap<QEVIndexPath, QEVCollectionViewCell*> m_cells;
    // Hidden cells waiting for reuse; they remain children of the view and are destroyed with it.
    QHash<QString, QList<QEVCollectionViewCell*>> m_pool;
    QHash<QString, CellFactory> m_factories;
    QEVIndexPath m_pressed;
    // True from the start, so the first show or query loads.
    bool m_needsReload = true;
    bool m_reloading = false;
};
