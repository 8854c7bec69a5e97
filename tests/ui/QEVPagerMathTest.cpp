#include "ui/QEVPagerMath.h"

#include <gtest/gtest.h>

namespace {

// The phone's pager: slots of 375 + 20 points.
constexpr qreal kSlot = 395;

TEST(QEVPagerMathTest, VisibleRangeAddsANeighbourTwentyOnePointsIntoIt)
{
    struct Case {
        qreal minX;
        int count;
        QEVPageRange range;
    };
    const Case cases[] = {
        {0, 10, {0, 0}},
        {3 * kSlot, 10, {3, 3}},
        {3 * kSlot + 20, 10, {3, 3}},  // 20 points of page 4 show: not yet
        {3 * kSlot + 21, 10, {3, 4}},  // 21: page 4 joins
        {3 * kSlot - 20, 10, {3, 3}},  // 20 points of page 2 show: not yet
        {3 * kSlot - 21, 10, {2, 3}},  // 21: page 2 joins
        {4 * kSlot - 21, 10, {3, 4}},  // page 3 still 21 points in
        {4 * kSlot - 20, 10, {4, 4}},
        {-60, 10, {0, 0}},             // pulled past the first page
        {9 * kSlot + 80, 10, {9, 9}},  // pulled past the last
        {0, 1, {0, 0}},
        {0, 0, {0, -1}},               // no pages, nothing to show
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagerVisibleRange(c.minX, kSlot, c.count), c.range)
            << "minX " << c.minX << " count " << c.count;
    }
    EXPECT_FALSE(pagerVisibleRange(0, kSlot, 0).contains(0));
}

TEST(QEVPagerMathTest, PageNumberMovesPastHalfAPage)
{
    struct Case {
        qreal offsetX;
        int page;
    };
    const Case cases[] = {
        {0, 0},
        {kSlot / 2 - 0.5, 0},
        {kSlot / 2 + 0.5, 1},
        {3 * kSlot, 3},
        {3 * kSlot + kSlot / 2 - 0.5, 3},
        {3 * kSlot + kSlot / 2 + 0.5, 4},
        {-kSlot / 2 - 1, -1}, // the caller keeps its dot where there is no page
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagerPageNumber(c.offsetX, kSlot), c.page) << "offset " << c.offsetX;
}

TEST(QEVPagerMathTest, PagesAreScreenWideInsideTheirSlots)
{
    EXPECT_EQ(pagerPageFrame(0, kSlot, 0, 667), QRectF(10, 0, 375, 667));
    EXPECT_EQ(pagerPageFrame(3, kSlot, 0, 667), QRectF(3 * kSlot + 10, 0, 375, 667));
}

TEST(QEVPagerMathTest, FitRule)
{
    const QSizeF page(375, 667);
    struct Case {
        const char* what;
        QSizeF picture;
        qreal zoom;
        QRectF frame;
    };
    const Case cases[] = {
        // Smaller than the page both ways: zoom 0.8, spread across the page's width.
        {"small wide", {200, 100}, 0.8, {0, 239, 375, 187.5}},
        // Taller than wide and shorter than the page: the origin is scaled by the zoom.
        {"small tall", {100, 150}, 0.8, {0, std::floor((667 - 562.5) / 2) * 0.8, 375, 562.5}},
        // Larger than the page: the zoom at which it fits, centred up and down.
        {"camera", {4000, 3000}, 375.0 / 4000, {0, std::floor((667 - 281.25) / 2), 375, 281.25}},
        // Taller than the page once as wide as it: from the top, so all of it scrolls into view.
        {"long", {1000, 4000}, 667.0 / 4000, {0, 0, 375, 1500}},
    };
    for (const Case& c : cases) {
        const std::optional<QEVZoomFit> fit = zoomFit(page, c.picture, 4.0);
        ASSERT_TRUE(fit) << c.what;
        EXPECT_DOUBLE_EQ(fit->minimumZoomScale, c.zoom) << c.what;
        EXPECT_DOUBLE_EQ(fit->zoomScale, c.zoom) << c.what;
        EXPECT_EQ(fit->maximumZoomScale, 4.0) << c.what;
        EXPECT_EQ(fit->frame, c.frame) << c.what;
        EXPECT_EQ(fit->contentSize, QSizeF(0, c.frame.height())) << c.what;
    }
    EXPECT_EQ(zoomFit(page, {1000, 4000}, 1.5)->maximumZoomScale, 1.5);
    EXPECT_FALSE(zoomFit(page, {0, 100}, 4.0));
    EXPECT_FALSE(zoomFit({}, {100, 100}, 4.0));

    // Zoomed content smaller than the page stays centred; larger stays at 0.
    EXPECT_EQ(zoomCentredOrigin(page, {300, 200}), QPointF(37.5, 233.5));
    EXPECT_EQ(zoomCentredOrigin(page, {1500, 1125}), QPointF(0, 0));
}

} // namespace
