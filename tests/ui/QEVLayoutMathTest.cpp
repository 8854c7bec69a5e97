/*
 * Checks layout arithmetic against exact numbers: free functions take sizes and offsets and return
 * values or small structs of frames, with no window involved. The table and grid tests fill a
 * layout object through build() and then put several questions to that same object. Order matters
 * where a test changes its layout between questions, as the one on estimated rows does. The last
 * test goes from pure arithmetic to real widgets, because there the resizing of a parent has to
 * move its child.
 */
#include "ui/QEVAutoresizing.h"
#include "support/QuietCheck.h"
#include "ui/QEVGridLayout.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVTableLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(QEVLayoutMathTest, BadgeTextFollowsTheCount)
{
    // The cases sit on both sides of each limit: 0 and below give no text, 99 is the last count
    // shown as it is, and 100 is the first shown as "99+".
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {{-5, ""}, {0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {2500, "99+"}};
    for (const auto& c : cases)
        EXPECT_EQ(badgeText(c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST(QEVLayoutMathTest, TabRedPointSitsRightOfTheTabCentre)
{
    // Five tabs on 375 points are 75 wide each, so the first centre is at 37.5; the point starts 2
    // to the right of it. Tab 4 adds 4 * 75 = 300.
    EXPECT_EQ(tabRedPointOrigin(0, 5, 375), QPointF(37.5 + 2, 5));
    EXPECT_EQ(tabRedPointOrigin(4, 5, 375), QPointF(37.5 + 300 + 2, 5));
    // A bar with no tabs has no tab width to work from and gives a null point.
    EXPECT_EQ(tabRedPointOrigin(0, 0, 375), QPointF());
}

TEST(QEVLayoutMathTest, SwipeBackNumbers)
{
    // Both limits are strict: a touch must start below 44, and a drag must go beyond 50 to pop.
    EXPECT_TRUE(swipeBackAcceptsTouch(43.9));
    EXPECT_FALSE(swipeBackAcceptsTouch(44));
    EXPECT_FALSE(swipeBackShouldPop(50));
    EXPECT_TRUE(swipeBackShouldPop(50.5));
    EXPECT_FLOAT_EQ(swipeBackClampX(-20, 375), 0);
    EXPECT_FLOAT_EQ(swipeBackClampX(500, 375), 375);
    EXPECT_DOUBLE_EQ(swipeBackPictureScale(0, 1, 375), 0.95);
    // At full width on a screen of scale 2 the picture reaches its natural size.
    EXPECT_DOUBLE_EQ(swipeBackPictureScale(750, 2, 375), 1.05);
    // The values fit 0.95 + 0.1 * x / (width * scale). At x = 375, scale 1 has covered the whole
    // way and gives 1.05; scale 2 has covered half of it and gives 1.0.
    EXPECT_DOUBLE_EQ(swipeBackPictureScale(375, 1, 375), 1.05);
    EXPECT_DOUBLE_EQ(swipeBackPictureScale(375, 2, 375), 1.0);
    EXPECT_FLOAT_EQ(swipeBackMaskAlpha(0), 0.5f);
    EXPECT_FLOAT_EQ(swipeBackMaskAlpha(200), 0.25f);
}

TEST(QEVLayoutMathTest, LoadMoreStartsInsideTheLastFooterHeight)
{
    // Content 1000 high in a 500-high table: the end is 44 pt away at offset 456.
    EXPECT_FALSE(loadMoreShouldTrigger(false, false, true, 1000, 500, 456, 44));
    // The end lies at offset 1000 - 500 = 500, so 456.5 leaves 43.5, which is less than the
    // footer's 44.
    EXPECT_TRUE(loadMoreShouldTrigger(false, false, true, 1000, 500, 456.5, 44));
    // At offset 500 nothing is left to scroll, so the distance alone would trigger. Each of these
    // three calls changes one flag, which shows that each flag blocks by itself.
    EXPECT_FALSE(loadMoreShouldTrigger(true, false, true, 1000, 500, 500, 44));
    EXPECT_FALSE(loadMoreShouldTrigger(false, true, true, 1000, 500, 500, 44));
    EXPECT_FALSE(loadMoreShouldTrigger(false, false, false, 1000, 500, 500, 44));
}

TEST(QEVLayoutMathTest, LoadingFooterCentresLabelBesideSpinner)
{
    const LoadingFooterFrames frames = loadingFooterLayout(375, 44, 20, 80, 17);
    // The label's centre moves right of the middle by the gap of 5 and half the spinner, 10, to
    // 202.5. With a width of 80 its left edge is at 162.5, and the spinner ends at 157.5.
    // QRectF::right() is the true edge, unlike QRect::right(), which is one less.
    EXPECT_DOUBLE_EQ(frames.label.center().x(), 187.5 + 5 + 10);
    EXPECT_DOUBLE_EQ(frames.spinner.right(), frames.label.left() - 5);
    EXPECT_DOUBLE_EQ(frames.spinner.center().y(), 22);
}

TEST(QEVLayoutMathTest, WebActionSheetByStyle)
{
    const WebActionSheetLayout plain = webActionSheetLayout(0, 375, 1);
    EXPECT_DOUBLE_EQ(plain.height, 140);
    EXPECT_FALSE(plain.hasTitle);
    EXPECT_FALSE(plain.hasLine);
    // Stops the test on a wrong count, as indexing past the end of the list below would be
    // undefined.
    ASSERT_EQ(plain.items.size(), 2);
    EXPECT_EQ(plain.items[0].type, 3);
    EXPECT_EQ(plain.items[0].origin, QPointF(10, 10));
    EXPECT_EQ(plain.items[1].origin, QPointF(70, 10));
    EXPECT_EQ(plain.cancelFrame, QRectF(0, 100, 375, 40));

    const WebActionSheetLayout wechat = webActionSheetLayout(1, 375, 1);
    EXPECT_DOUBLE_EQ(wechat.height, 270);
    QList<int> types;
    for (const auto& item : wechat.items)
        types << item.type;
    // Order counts as well as content: types 0 and 1 stand above the line at y 130, types 3 and 4
    // start below it at y 140.
    EXPECT_EQ(types, QList<int>({0, 1, 3, 4}));
    EXPECT_EQ(wechat.items[1].origin, QPointF(65, 40));
    EXPECT_EQ(wechat.items[2].origin, QPointF(5, 140));
    EXPECT_EQ(wechat.lineFrame, QRectF(10, 130, 355, 1));

    const WebActionSheetLayout forum = webActionSheetLayout(2, 375, 0.5);
    EXPECT_DOUBLE_EQ(forum.height, 270);
    EXPECT_EQ(forum.items[0].type, 2);
    // The last argument is the thickness of the line: 1 in the sheet before, 0.5 here.
    EXPECT_DOUBLE_EQ(forum.lineFrame.height(), 0.5);
}

TEST(QEVLayoutMathTest, DatePickerSheetStacksToolbarOverPicker)
{
    const DatePickerSheetLayout layout = datePickerSheetLayout(375, 667, 216, 375, 2);
    // Built up from the bottom: 667 - 216 for the picker - 44 for the toolbar leaves 407 to tap
    // on. The panel spans both parts, 44 + 216 = 260. The line is one pixel at scale 2, so 0.5,
    // and lies on the picker's top edge.
    EXPECT_EQ(layout.tapArea, QRectF(0, 0, 375, 407));
    EXPECT_EQ(layout.toolbar, QRectF(0, 407, 375, 44));
    EXPECT_EQ(layout.panel, QRectF(0, 407, 375, 260));
    EXPECT_EQ(layout.picker, QRectF(0, 451, 375, 216));
    EXPECT_EQ(layout.line, QRectF(0, 451, 375, 0.5));
}

TEST(QEVLayoutMathTest, SmallFramesAndPositions)
{
    // The text gets 65 points of extra room, 60 + 65 = 125, up to the screen width less 20, which
    // is 355.
    EXPECT_DOUBLE_EQ(noticeBarWidth(60, 375), 125);
    EXPECT_DOUBLE_EQ(noticeBarWidth(400, 375), 355);
    EXPECT_EQ(hudFrame(QRectF(0, 0, 375, 667), true), QRectF(0, 64, 375, 603));
    EXPECT_EQ(hudFrame(QRectF(0, 0, 375, 500), false), QRectF(0, 0, 375, 500));
    // A header sticks to the top inside its section and is pushed out by the next one.
    EXPECT_DOUBLE_EQ(floatingHeaderY(100, 400, 23, 50), 100);
    EXPECT_DOUBLE_EQ(floatingHeaderY(100, 400, 23, 200), 200);
    // The section ends at 400 and the header is 23 high, so it can go no lower than 377, although
    // the offset is 390.
    EXPECT_DOUBLE_EQ(floatingHeaderY(100, 400, 23, 390), 377);
    // 3 titles of 14 in a 100-high bar start at 29.
    EXPECT_EQ(sectionIndexAt(28, 100, 3, 14), -1);
    EXPECT_EQ(sectionIndexAt(29, 100, 3, 14), 0);
    // The titles cover 29 up to but not including 29 + 3 * 14 = 71. Here (70.9 - 29) / 14 is just
    // under 3, which rounds down to 2.
    EXPECT_EQ(sectionIndexAt(70.9, 100, 3, 14), 2);
    EXPECT_EQ(sectionIndexAt(71, 100, 3, 14), -1);
}

TEST(QEVTableLayoutTest, PlacesHeadersRowsAndFooters)
{
    QEVTableLayout layout;
    std::vector<QEVTableLayout::Section> sections(3);
    // The fields are header height, footer height, row heights and the flags for estimated rows.
    sections[0] = {23, 0, {44, 44}, {}};
    sections[1] = {23, 10, {}, {}}; // an empty section keeps its header
    sections[2] = {0, 0, {60, 0, 60}, {}};
    // With a table header of 90, the rows of section 0 start at 113 and 157. Section 1 runs from
    // 201 to 234, section 2 from there to 354, and the table footer of 44 ends at 398.
    layout.build(90, sections, 44);

    EXPECT_DOUBLE_EQ(layout.contentHeight(), 90 + 23 + 88 + 33 + 120 + 44);
    EXPECT_DOUBLE_EQ(layout.row({0, 1}).y, 90 + 23 + 44);
    EXPECT_DOUBLE_EQ(layout.header(1).y, 201);
    EXPECT_DOUBLE_EQ(layout.footer(1).y, 224);
    EXPECT_DOUBLE_EQ(layout.row({2, 2}).y, 234 + 60);
    EXPECT_DOUBLE_EQ(layout.tableFooter().y, 354);

    EXPECT_EQ(layout.indexPathAt(89), QEVIndexPath());
    EXPECT_EQ(layout.indexPathAt(113), (QEVIndexPath{0, 0}));
    EXPECT_EQ(layout.indexPathAt(210), QEVIndexPath()); // a header is no row
    EXPECT_EQ(layout.indexPathAt(294), (QEVIndexPath{2, 2})); // the empty row covers nothing

    // Row {0, 0} ends at 157 and {2, 2} starts at 294, so both are partly inside. Row {2, 1} has
    // no height and is left out.
    EXPECT_EQ(layout.rowsBetween(150, 300),
        (QList<QEVIndexPath>{{0, 0}, {0, 1}, {2, 0}, {2, 2}}));
    // The end of the range is exclusive: the first row starts exactly at 113.
    EXPECT_EQ(layout.rowsBetween(0, 113), QList<QEVIndexPath>());
    EXPECT_EQ(layout.sectionsBetween(205, 240), (QList<int>{1, 2}));
    // A path to a section that does not exist gives an empty span instead of reading out of
    // bounds.
    EXPECT_EQ(layout.row({5, 0}).height, 0);
}

TEST(QEVTableLayoutTest, FindsRowsOfALongListByOffset)
{
    QEVTableLayout layout;
    std::vector<QEVTableLayout::Section> sections(1);
    sections[0].rowHeights.assign(5000, 44);
    layout.build(0, sections, 0);
    const QList<QEVIndexPath> rows = layout.rowsBetween(44 * 2500 + 10, 44 * 2500 + 10 + 603);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), (QEVIndexPath{0, 2500}));
    // The range ends 613 points below the top of row 2500, and 613 / 44 is 13.9, so rows 2500 to
    // 2513 show.
    EXPECT_EQ(rows.size(), 14);
    EXPECT_EQ(layout.rowsBetween(44 * 4999, 44 * 5001).size(), 1);
}

TEST(QEVGridLayoutTest, SpreadsSpareWidthBetweenItems)
{
    QEVGridLayout grid;
    QEVGridLayout::Metrics metrics;
    metrics.itemSize = QSizeF(80, 80);
    metrics.minimumInteritemSpacing = 5;
    metrics.minimumLineSpacing = 5;
    metrics.sectionInset = QMarginsF(10, 10, 10, 10);
    grid.build(metrics, 275, {7, 0});
    // The insets leave 255 points. Three items with the minimum gaps need 250, a fourth would need
    // 335.
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(grid.frameForItem({0, 2}), QRectF(185, 10, 80, 80)); // spacing (255 - 240) / 2
    EXPECT_EQ(grid.frameForItem({0, 6}), QRectF(10, 180, 80, 80));
    // The second section holds no items but still adds its insets, 10 + 10.
    EXPECT_DOUBLE_EQ(grid.contentHeight(), 10 + 3 * 80 + 2 * 5 + 10 + 20);
    EXPECT_EQ(grid.itemsBetween(100, 170).size(), 3);
    EXPECT_EQ(grid.indexPathAt(QPointF(190, 100)), (QEVIndexPath{0, 5}));
    EXPECT_EQ(grid.indexPathAt(QPointF(95, 50)), QEVIndexPath()); // in a gap
}

TEST(QEVTableLayoutTest, EstimatedRowsAreFoundUntilMeasured)
{
    QEVTableLayout layout;
    std::vector<QEVTableLayout::Section> sections(2);
    sections[0] = {0, 0, {50, 50, 50, 50}, {false, true, true, false}};
    sections[1] = {20, 0, {0, 50}, {true, true}};
    layout.build(0, sections, 0);
    EXPECT_TRUE(layout.hasEstimatedRows());
    EXPECT_EQ(layout.estimatedRowsBetween(0, 99), (QList<QEVIndexPath>{{0, 1}}));
    // A row of no height lying where the range ends still counts: measured, it may show.
    EXPECT_EQ(layout.estimatedRowsBetween(120, 220),
        (QList<QEVIndexPath>{{0, 2}, {1, 0}, {1, 1}}));

    // Rows put in are measured; the flags move with the rows after them.
    EXPECT_TRUE(layout.insertRow({0, 0}, 30));
    // The flags of section 0 become false, false, true, true, false: the new row goes in front and
    // shifts the others by one.
    EXPECT_FALSE(layout.isEstimated({0, 0}));
    EXPECT_TRUE(layout.isEstimated({0, 2}));
    EXPECT_FALSE(layout.isEstimated({0, 4}));

    for (const QEVIndexPath& path :
        QList<QEVIndexPath>{{0, 2}, {0, 3}, {1, 0}, {1, 1}}) // any order, each once
        EXPECT_TRUE(layout.setRowHeight(path, 10));
    EXPECT_FALSE(layout.hasEstimatedRows());
    EXPECT_TRUE(layout.estimatedRowsBetween(0, 1000).isEmpty());
    EXPECT_DOUBLE_EQ(layout.contentHeight(), 30 + 50 + 10 + 10 + 50 + 20 + 10 + 10);
}

TEST(QEVAutoresizingTest, FlexiblePartsShareTheChange)
{
    const QSize before(375, 60);
    const QSize after(700, 100);
    using namespace QEVAutoresizing;
    // The parent grows by 325 and 40, and the flexible parts get equal shares whatever their own
    // size. With three of them 325 splits into 109, 108 and 108, the left margin taking the odd
    // point: x is 119, the width 463.
    const struct {
        int mask;
        QRect frame;
    } cases[] = {
        {None, QRect(10, 10, 355, 40)},
        {FlexibleWidth, QRect(10, 10, 680, 40)},
        {FlexibleLeftMargin, QRect(335, 10, 355, 40)},
        {FlexibleLeftMargin | FlexibleRightMargin, QRect(173, 10, 355, 40)},
        {FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin, QRect(119, 10, 463, 40)},
        {FlexibleHeight | FlexibleTopMargin, QRect(10, 30, 355, 60)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resizedFrame(QRect(10, 10, 355, 40), before, after, c.mask), c.frame) << c.mask;
    // Shrinking never leaves a negative size, and back again is where it started.
    EXPECT_EQ(resizedFrame(QRect(10, 10, 100, 40), before, QSize(200, 60), FlexibleWidth).width(),
        0);
    // The way back is exact because the width did not reach the limit of 0 on the way; a clamped
    // width would have lost its old value.
    const QRect wide = resizedFrame(QRect(10, 10, 355, 40), before, after, FlexibleWidth);
    EXPECT_EQ(resizedFrame(wide, after, before, FlexibleWidth), QRect(10, 10, 355, 40));

    // A view that follows its parent.
    QWidget footer;
    footer.resize(before);
    footer.show(); // a hidden view hears of its size when it shows
    auto* button = new QWidget(&footer);
    button->setGeometry(10, 10, 355, 40);
    setMask(button, FlexibleWidth);
    // The change of -55 goes wholly to the width, 355 - 55 = 300. The next resize adds 380 to that
    // and ends at 680, the same as one step from 375 to 700.
    footer.resize(320, 60);
    EXPECT_EQ(button->geometry(), QRect(10, 10, 300, 40));
    footer.resize(after);
    EXPECT_EQ(button->geometry(), QRect(10, 10, 680, 40));
    falen::test::expectScreensAtRest();
}
