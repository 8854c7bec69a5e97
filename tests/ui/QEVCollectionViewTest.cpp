/*
 * Runs a grid of 200 items through layout, a tap and a long scroll, and checks that cells exist
 * for little more than the visible part. The grid asks the Pictures object for cells and reports
 * taps to it; the test reads its counters.
 */
#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "ui/QEVCollectionView.h"
#include "ui/QEVCollectionViewCell.h"

#include <gtest/gtest.h>

using falen::test::drag;
using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
class Pictures : public QEVCollectionViewDataSource, public QEVCollectionViewDelegate {
public:
    int count = 200;
    int made = 0;
    QList<QEVIndexPath> selected;
    int numberOfItemsInSection(QEVCollectionView*, int) override { return count; }
    QEVCollectionViewCell* cellForItemAtIndexPath(QEVCollectionView* view,
        const QEVIndexPath& path) override
    {
        // Counts requests, not new objects: a request may be met with a reused cell.
        ++made;
        return view->dequeueReusableCellWithReuseIdentifier(QStringLiteral("picture"), path);
    }
    void didSelectItemAtIndexPath(QEVCollectionView*, const QEVIndexPath& path) override
    {
        selected << path;
    }
};
} // namespace

TEST(QEVCollectionViewTest, GridKeepsCellsToTheVisibleItemsAndSelects)
{
    ManualAnimations manual;
    Pictures pictures;
    QEVCollectionView grid;
    // The insets leave 355 points of width. Four items with three gaps of 5 need 335, while a
    // fifth would need 420.
    QEVGridLayout::Metrics metrics;
    metrics.itemSize = QSizeF(80, 80);
    metrics.minimumInteritemSpacing = 5;
    metrics.minimumLineSpacing = 5;
    metrics.sectionInset = QMarginsF(10, 10, 10, 10);
    grid.setLayoutMetrics(metrics);
    grid.resize(375, 300);
    grid.setDataSource(&pictures);
    grid.setDelegate(&pictures);
    grid.show();

    // Four columns; rows at 10, 95, 180, 265 intersect the first 300 points.
    EXPECT_EQ(grid.visibleCells().size(), 16);
    // The spare 35 points of the row go into its three gaps.
    EXPECT_EQ(grid.frameForItemAtIndexPath({0, 5}).topLeft(), QPointF(10 + 80 + 35.0 / 3, 95));
    QEVCollectionViewCell* cell = grid.cellForItemAtIndexPath({0, 5});
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(pictures.selected, QList<QEVIndexPath>({{0, 5}}));

    // Remembered to prove that scrolling asked for further cells.
    const int before = pictures.made;
    for (int i = 0; i < 30; ++i)
        drag(&grid, QPoint(200, 250), QPoint(200, 50));
    flushDeletes();
    // 300 points can touch at most five rows at once, as six would need more than 4 * 80 + 5 * 5 =
    // 345. Five rows of four make 20 cells.
    EXPECT_LE(grid.visibleCells().size(), 20);
    EXPECT_EQ(pictures.selected.size(), 1); // drags are no taps
    EXPECT_GT(pictures.made, before);
    // Allows up to eight spare cells kept for reuse beyond the visible ones.
    EXPECT_LE(int(grid.findChildren<QEVCollectionViewCell*>().size()), 20 + 8);
    // 50 rows are 4265 points high, so the furthest offset is 3965. Thirty drags of 200 points are
    // more than enough to reach it, and the grid must stop exactly there.
    EXPECT_DOUBLE_EQ(grid.contentOffset().y(), grid.maxOffsetY());
    falen::test::expectScreensAtRest();
}
