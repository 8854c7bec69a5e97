#include "UiTestSupport.h"
#include "support/QuietCheck.h"
#include "support/WindowPointer.h"

#include "foundation/QEVManualTimeline.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewHeaderFooterView.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
const QString kCellId = QStringLiteral("row");

// Sections of numbered rows; counts the cells it had to make.
class Rows : public QEVTableViewDataSource, public QEVTableViewDelegate {
public:
    explicit Rows(QList<int> counts)
        : counts(std::move(counts))
    {
    }
    QList<int> counts;
    QStringList titles;
    QStringList indexTitles;
    int made = 0;
    QList<QEVIndexPath> selected;
    QList<QEVIndexPath> deleted;
    bool editable = true;
    //! Cells made fresh for every reload, as settings rows are, instead of reused.
    bool reuse = true;

    int numberOfSectionsInTableView(QEVTableView*) override { return int(counts.size()); }
    int numberOfRowsInSection(QEVTableView*, int section) override { return counts.value(section); }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath& path) override
    {
        QEVTableViewCell* cell = reuse ? table->dequeueReusableCellWithIdentifier(kCellId) : nullptr;
        if (!cell) {
            cell = new QEVTableViewCell(QEVTableViewCell::Style::Default,
                                        reuse ? kCellId : QString());
            ++made;
        }
        cell->textLabel()->setText(QStringLiteral("第%1行").arg(path.row));
        return cell;
    }
    QString titleForHeaderInSection(QEVTableView*, int section) override
    {
        return titles.value(section);
    }
    QStringList sectionIndexTitlesForTableView(QEVTableView*) override { return indexTitles; }
    bool canEditRowAtIndexPath(QEVTableView*, const QEVIndexPath& path) override
    {
        return editable && path.row % 2 == 0;
    }
    void commitEditingStyle(QEVTableView*, QEVTableViewCellEditingStyle,
        const QEVIndexPath& path) override
    {
        deleted << path;
    }
    void didSelectRowAtIndexPath(QEVTableView*, const QEVIndexPath& path) override
    {
        selected << path;
    }
    void scrollViewDidEndDragging(QEVScrollView*, bool) override { ++dragsEnded; }
    int dragsEnded = 0;
};

class TableTest : public ::testing::Test {
protected:
    void show(Rows& rows, QEVTableViewStyle style = QEVTableViewStyle::Plain)
    {
        table = std::make_unique<QEVTableView>(style);
        table->resize(375, 603);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->show();
    }
    void TearDown() override
    {
        falen::test::expectScreensAtRestUnlessExempt();
        table.reset();
        flushDeletes();
    }
    //! A finger on the table's window at that point of `widget`.
    static void tap(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        falen::test::WindowPointer(widget).tap(widget, at);
    }
    //! A finger drawn from `from` to `to`, both in `widget`'s coordinates before anything moves.
    static void drag(QWidget* widget, QPoint from, QPoint to)
    {
        falen::test::WindowPointer finger(widget);
        finger.drag(finger.pointOf(widget, from), finger.pointOf(widget, to));
    }
    int cellWidgets() const
    {
        return int(table->findChildren<QEVTableViewCell*>(Qt::FindDirectChildrenOnly).size());
    }
    ManualAnimations manual;
    std::unique_ptr<QEVTableView> table;
};
} // namespace

TEST_F(TableTest, FiveThousandRowsKeepWidgetsToTheVisibleRows)
{
    Rows rows({5000});
    show(rows);
    const int visibleBound = int(std::ceil(603.0 / 44)) + 1; // a partly shown row at each end
    EXPECT_EQ(table->numberOfRowsInSection(0), 5000);
    EXPECT_LE(table->visibleCells().size(), visibleBound);
    EXPECT_EQ(table->visibleCells().size(), 14);
    EXPECT_EQ(table->contentSize().height(), 5000 * 44);

    int maxWidgets = 0;
    for (qreal y = 0; y <= table->maxOffsetY(); y += 37) {
        table->setContentOffset(QPointF(0, y));
        EXPECT_LE(table->visibleCells().size(), visibleBound) << y;
        maxWidgets = std::max(maxWidgets, cellWidgets());
    }
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    flushDeletes();
    EXPECT_LE(maxWidgets, visibleBound + 1);
    EXPECT_LE(rows.made, visibleBound + 1);
    const QList<QEVIndexPath> last = table->indexPathsForVisibleRows();
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(last.last(), (QEVIndexPath{0, 4999}));
    // Cells show their own row's text after reuse.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4999})->textLabel()->text(), QStringLiteral("第4999行"));
}

TEST_F(TableTest, DraggingScrollsAndATapSelects)
{
    Rows rows({100});
    show(rows);
    // The table stays put while its cells move, so the finger's points are the table's.
    drag(table.get(), QPoint(100, 108), QPoint(100, -92));
    EXPECT_TRUE(rows.selected.isEmpty());
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 200);

    QEVTableViewCell* target = table->cellForRowAtIndexPath({0, 6});
    ASSERT_NE(target, nullptr);
    tap(target, QPoint(100, 20));
    EXPECT_EQ(rows.selected, QList<QEVIndexPath>({{0, 6}}));
    EXPECT_TRUE(target->isSelected());
    table->deselectRowAtIndexPath({0, 6}, true);
    EXPECT_FALSE(target->isSelected());

    // A drag past the top rubber-bands and settles back.
    drag(table.get(), QPoint(100, 10), QPoint(100, 400));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
    EXPECT_EQ(rows.dragsEnded, 2);

    // A drag whose release never reaches the table ends with the next press.
    falen::test::WindowPointer finger(table.get());
    finger.drag(finger.pointOf(table.get(), QPoint(100, 300)),
                finger.pointOf(table.get(), QPoint(100, 200)), 8, false);
    EXPECT_TRUE(table->isDragging());
    finger.press(finger.pointOf(table.get(), QPoint(100, 200)));
    EXPECT_FALSE(table->isDragging());
    EXPECT_EQ(rows.dragsEnded, 3);
    finger.release(finger.pointOf(table.get(), QPoint(100, 200)));
    EXPECT_FALSE(table->isDragging());
}

// The table reloads under a finger that is down (an answer arrived meanwhile): the tap still
// selects the row it was made on, as the same row lies under the finger after the reload, and a
// drag goes on.
TEST_F(TableTest, ATapSurvivesAReloadWhileTheFingerIsDown)
{
    for (const bool reuse : {true, false}) {
        Rows rows({20});
        rows.reuse = reuse;
        show(rows);
        falen::test::WindowPointer finger(table.get());
        const QPoint point = finger.pointOf(table->cellForRowAtIndexPath({0, 3}), QPoint(100, 20));
        finger.press(point);
        table->reloadData();
        flushDeletes();
        finger.release(point);
        EXPECT_EQ(rows.selected, QList<QEVIndexPath>({{0, 3}})) << reuse;

        // Not when the reload moved another row under it.
        rows.selected.clear();
        finger.press(point);
        rows.counts = {2};
        table->reloadData();
        flushDeletes();
        finger.release(point);
        EXPECT_TRUE(rows.selected.isEmpty()) << reuse;
        // The finger is up: the table holds the mouse no longer, also after a drag.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        finger.press(point);
        table->reloadData();
        finger.moveTo(point + QPoint(0, -60));
        finger.release(point + QPoint(0, -60));
        EXPECT_TRUE(rows.selected.isEmpty()) << reuse;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

        // A reload in the middle of a drag: the table still follows the finger, and the release
        // ends the drag.
        rows.counts = {20};
        table->reloadData();
        const int ended = rows.dragsEnded;
        const QPoint low = finger.pointOf(table.get(), QPoint(100, 300));
        finger.drag(low, low - QPoint(0, 100), 8, false);
        const qreal dragged = table->contentOffset().y();
        table->reloadData();
        flushDeletes();
        finger.moveTo(low - QPoint(0, 130), 2);
        EXPECT_DOUBLE_EQ(table->contentOffset().y(), dragged + 30) << reuse;
        finger.release(low - QPoint(0, 130));
        EXPECT_FALSE(table->isDragging()) << reuse;
        EXPECT_EQ(rows.dragsEnded, ended + 1) << reuse;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        table.reset();
        flushDeletes();
    }
}

// A long press on a row puts up a sheet over the list, and keeps its release from the list. The
// list reloading under the finger (an answer arriving while the row is held, or while the finger
// is on the sheet's button) leaves the tap on the sheet's button to that button.
TEST_F(TableTest, TheTapAfterALongPressOnARowReachesTheSheetOverTheList)
{
    QEVManualTimeline timeline;
    for (const bool reloadWhileHeld : {true, false}) {
        Rows rows({20});
        QWidget window;
        window.resize(375, 603);
        auto* list = new QEVTableView(QEVTableViewStyle::Plain, &window);
        list->setGeometry(window.rect());
        list->setDataSource(&rows);
        list->setDelegate(&rows);
        auto* sheetButton = new QPushButton(QStringLiteral("置顶"), &window);
        sheetButton->setGeometry(0, 520, 375, 44);
        sheetButton->hide();
        window.show();
        QEVTableViewCell* cell = list->cellForRowAtIndexPath({0, 3});
        ASSERT_NE(cell, nullptr);
        auto* longPress = new QEVLongPressRecognizer(cell->contentView());
        QObject::connect(longPress, &QEVLongPressRecognizer::pressBegan, sheetButton, [=] {
            sheetButton->show();
            sheetButton->raise();
        });
        int chosen = 0;
        QObject::connect(sheetButton, &QPushButton::clicked, [&] { ++chosen; });

        falen::test::WindowPointer finger(&window);
        const QPoint row = finger.pointOf(cell, QPoint(100, 20));
        finger.press(row);
        if (reloadWhileHeld)
            list->reloadData();
        falen::test::WindowPointer::wait(falen::test::WindowPointer::kLongPressMsec);
        finger.release(row);
        ASSERT_TRUE(sheetButton->isVisible()) << reloadWhileHeld;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << reloadWhileHeld;

        const QPoint button = finger.pointOf(sheetButton);
        finger.press(button);
        list->reloadData();
        finger.release(button);
        EXPECT_EQ(chosen, 1) << reloadWhileHeld;
        EXPECT_TRUE(rows.selected.isEmpty()) << reloadWhileHeld;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << reloadWhileHeld;
    }
}

TEST_F(TableTest, SwipeLeftShowsDeleteOnlyOnEditableRows)
{
    Rows rows({20});
    show(rows);
    QEVTableViewCell* locked = table->cellForRowAtIndexPath({0, 1});
    drag(locked, QPoint(300, 20), QPoint(150, 20));
    EXPECT_FALSE(table->indexPathForSwipedRow().isValid());

    QEVTableViewCell* cell = table->cellForRowAtIndexPath({0, 2});
    drag(cell, QPoint(300, 20), QPoint(150, 20));
    EXPECT_EQ(table->indexPathForSwipedRow(), (QEVIndexPath{0, 2}));
    ASSERT_NE(cell->deleteButton(), nullptr);
    EXPECT_EQ(cell->deleteButton()->text(), QStringLiteral("删除"));
    EXPECT_TRUE(cell->deleteButton()->isVisible());

    // A tap elsewhere closes the button without selecting anything.
    tap(table->cellForRowAtIndexPath({0, 5}), QPoint(100, 20));
    EXPECT_FALSE(table->indexPathForSwipedRow().isValid());
    EXPECT_TRUE(rows.selected.isEmpty());

    // A short swipe does not open it; a full one does, and the button commits the delete.
    drag(cell, QPoint(300, 20), QPoint(270, 20));
    EXPECT_FALSE(table->indexPathForSwipedRow().isValid());
    drag(cell, QPoint(300, 20), QPoint(150, 20));
    tap(cell->deleteButton());
    EXPECT_EQ(rows.deleted, QList<QEVIndexPath>({{0, 2}}));
    EXPECT_FALSE(table->indexPathForSwipedRow().isValid());
    EXPECT_TRUE(rows.selected.isEmpty());
}

namespace {
// Rows with a time on the right that makes way for the delete button, as a conversation's does.
class RowsWithTime : public Rows {
public:
    using Rows::Rows;
    class Cell : public QEVTableViewCell {
    public:
        Cell()
            : QEVTableViewCell(Style::Default, QStringLiteral("timed"))
            , time(new QLabel(QStringLiteral("20分钟前"), contentView()))
        {
        }
        QLabel* time;

    protected:
        void layoutSubviews() override
        {
            QEVTableViewCell::layoutSubviews();
            time->setGeometry(contentView()->width() - 80, 10, 70, 15);
            time->setVisible(swipeOffset() <= 0);
        }
    };
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath&) override
    {
        QEVTableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("timed"));
        return cell ? cell : new Cell();
    }
};
} // namespace

// A swipe begun on a view that hides as the row slides (the time) is the row's swipe all the
// same: the drag follows the finger to its end, and the button opens and deletes.
TEST_F(TableTest, ASwipeBegunOnAViewThatHidesOpensTheDeleteButton)
{
    RowsWithTime rows({20});
    show(rows);
    auto* cell = static_cast<RowsWithTime::Cell*>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(cell, nullptr);
    const QPoint onTime = cell->time->mapTo(cell, cell->time->rect().center());
    drag(cell, onTime, onTime - QPoint(150, 0));
    EXPECT_FALSE(cell->time->isVisible());
    ASSERT_EQ(table->indexPathForSwipedRow(), (QEVIndexPath{0, 2}));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    tap(cell->deleteButton());
    EXPECT_EQ(rows.deleted, QList<QEVIndexPath>({{0, 2}}));
}

// New rows given while a finger is on the table or a row shows its delete button wait until
// she lets go: the tap selects the row it pressed, the button deletes its own row, and the
// changes then run in the order given. A table that goes out of sight closes its button.
TEST_F(TableTest, RowChangesWaitForTheFingerAndTheOpenDeleteButton)
{
    Rows rows({20});
    show(rows);
    QStringList ran;
    const auto change = [&](const QString& name, const QList<int>& counts) {
        table->changeRowsWhenFree(table.get(), [&, name, counts] {
            ran << name;
            rows.counts = counts;
            table->reloadData();
        });
    };
    change(QStringLiteral("at once"), {20});
    EXPECT_EQ(ran, QStringList{QStringLiteral("at once")});

    falen::test::WindowPointer finger(table.get());
    const QPoint row3 = finger.pointOf(table->cellForRowAtIndexPath({0, 3}), QPoint(100, 20));
    finger.press(row3);
    change(QStringLiteral("first"), {2});
    change(QStringLiteral("second"), {10});
    QCoreApplication::processEvents();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    finger.release(row3);
    EXPECT_EQ(rows.selected, QList<QEVIndexPath>({{0, 3}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran.mid(1), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);

    QEVTableViewCell* cell = table->cellForRowAtIndexPath({0, 2});
    drag(cell, QPoint(300, 20), QPoint(150, 20));
    change(QStringLiteral("third"), {20});
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 3);
    tap(cell->deleteButton());
    EXPECT_EQ(rows.deleted, QList<QEVIndexPath>({{0, 2}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }));
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);

    cell = table->cellForRowAtIndexPath({0, 4});
    drag(cell, QPoint(300, 20), QPoint(150, 20));
    change(QStringLiteral("fourth"), {6});
    table->hide();
    EXPECT_FALSE(table->indexPathForSwipedRow().isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }));
    table->show();
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);
}

TEST_F(TableTest, HeadersFloatAndTheIndexBarJumps)
{
    Rows rows({3, 30, 30});
    rows.titles = QStringList({"任课老师", "A", "B"});
    rows.indexTitles = QStringList({"师", "A", "B"});
    show(rows);
    ASSERT_NE(table->sectionIndexBar(), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->width(), 375 - QEVTableView::kIndexBarWidth);
    auto* header = qobject_cast<QEVTableViewHeaderFooterView*>(table->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->textLabel()->text(), QStringLiteral("任课老师"));
    EXPECT_EQ(header->height(), 23);

    // Tapping "B" in the index brings section 2 to the top.
    QWidget* bar = table->sectionIndexBar();
    const int titleTop = (bar->height() - 3 * 14) / 2;
    tap(bar, QPoint(7, titleTop + 2 * 14 + 7));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForSection(2).y());
    // Section 1's header is out of view; section 2's sticks to the top while its rows scroll.
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    table->setContentOffset(QPointF(0, table->rectForSection(2).y() + 100));
    ASSERT_NE(table->headerViewForSection(2), nullptr);
    EXPECT_EQ(table->headerViewForSection(2)->y(), 0);
}

TEST_F(TableTest, ReloadFollowsTheDataAndKeepsTheTableHeader)
{
    Rows rows({3});
    show(rows, QEVTableViewStyle::Grouped);
    auto* header = new QWidget;
    header->resize(375, 90);
    table->setTableHeaderView(header);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), 90 + 20);
    rows.counts = {1};
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 1);
    flushDeletes();
    EXPECT_EQ(table->tableHeaderView(), header);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 375, 90));
}

TEST_F(TableTest, ReloadAskedDuringALayoutPassRunsAfterIt)
{
    // A delegate that reloads while a cell is being shown must not leave doubled cells behind.
    class Reloading : public Rows {
    public:
        using Rows::Rows;
        bool reloadOnce = true;
        void willDisplayCell(QEVTableView* table, QEVTableViewCell*, const QEVIndexPath&) override
        {
            if (reloadOnce) {
                reloadOnce = false;
                counts = {5};
                table->reloadData();
            }
        }
    } rows({40});
    show(rows);
    flushDeletes();
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->visibleCells().size(), 5);
    int shown = 0;
    for (auto* cell : table->findChildren<QEVTableViewCell*>(Qt::FindDirectChildrenOnly))
        shown += cell->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 5);
}

// Rows put in or reloaded are the only ones whose height and cell are asked for: the cells on
// screen stay, move down past inserted rows, and later sections move with them. A data source
// that disagrees with the insertion is reloaded whole.
TEST_F(TableTest, InsertedAndReloadedRowsLeaveTheOtherRowsAlone)
{
    class Sized : public Rows {
    public:
        using Rows::Rows;
        QList<qreal> heights;
        int heightsAsked = 0;
        int cellsAsked = 0;
        qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& path) override
        {
            ++heightsAsked;
            return path.section == 0 ? heights.value(path.row) : 30;
        }
        QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table,
            const QEVIndexPath& path) override
        {
            ++cellsAsked;
            return Rows::cellForRowAtIndexPath(table, path);
        }
    } rows({1000, 2});
    rows.heights = QList<qreal>(1000, 40);
    show(rows);
    QEVTableViewCell* first = table->cellForRowAtIndexPath({0, 0});
    QEVTableViewCell* second = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(first && second);
    const qreal height = table->contentSize().height();
    const qreal nextSection = table->rectForRowAtIndexPath({1, 0}).y();

    rows.heightsAsked = rows.cellsAsked = 0;
    rows.heights = QList<qreal>{100, 50} + rows.heights;
    rows.heights.append(60);
    rows.counts[0] = 1003;
    table->insertRowsAtIndexPaths({{0, 1002}, {0, 0}, {0, 1}});
    EXPECT_EQ(rows.heightsAsked, 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1003);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), first);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), second);
    EXPECT_EQ(first->geometry().y(), 150);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1002}), QRectF(0, 150 + 40000, 375, 60));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y(), nextSection + 210);
    EXPECT_EQ(table->contentSize().height(), height + 210);

    rows.heightsAsked = rows.cellsAsked = 0;
    rows.heights[2] = 80;
    table->reloadRowsAtIndexPaths({{0, 2}});
    EXPECT_EQ(rows.heightsAsked, 1);
    EXPECT_EQ(rows.cellsAsked, 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), second);
    EXPECT_EQ(second->geometry().y(), 150 + 80);
    EXPECT_EQ(table->contentSize().height(), height + 250);

    rows.counts[0] = 1005;
    rows.heights << 40 << 40;
    table->insertRowsAtIndexPaths({{0, 1003}});
    EXPECT_EQ(table->numberOfRowsInSection(0), 1005);
    EXPECT_GT(rows.heightsAsked, 1000);
}

// Rows whose text wraps at the table's width are measured again when the width changes, also
// when they were first measured before the table had its width; the cells on screen stay, and
// a height change alone asks for no cell.
TEST_F(TableTest, ANewWidthMeasuresTheRowsAgainAndKeepsTheCells)
{
    class Wrapping : public Rows {
    public:
        using Rows::Rows;
        int cellsAsked = 0;
        // A text of 3000 points of width, 20 points a line.
        qreal heightForRowAtIndexPath(QEVTableView* table, const QEVIndexPath&) override
        {
            return 20 * std::ceil(3000.0 / std::max(1, table->width()));
        }
        QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table,
            const QEVIndexPath& path) override
        {
            ++cellsAsked;
            return Rows::cellForRowAtIndexPath(table, path);
        }
    } rows({20});
    table = std::make_unique<QEVTableView>();
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData(); // before the table has its size, as a screen's first page may come
    table->resize(375, 603);
    table->show();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), QRectF(0, 160, 375, 160));
    QEVTableViewCell* first = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(first, nullptr);

    rows.cellsAsked = 0;
    table->resize(600, 603);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), QRectF(0, 100, 600, 100));
    EXPECT_EQ(table->contentSize().height(), 20 * 100);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), first);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 600, 100));
    EXPECT_EQ(rows.cellsAsked, 3); // only the rows that came into view

    // A new height alone measures nothing.
    const qreal height = table->contentSize().height();
    table->resize(600, 300);
    EXPECT_EQ(table->contentSize().height(), height);
}

namespace {
// Rows as high as a text that wraps at the table's width: narrower is taller. `estimating`
// answers a row measured at another width with its old height, as a long chat does.
class WrappingRows : public Rows {
public:
    using Rows::Rows;
    bool estimating = false;
    int heightsAsked = 0;
    QHash<int, int> measuredWidth;
    QHash<int, qreal> measuredHeight;
    static qreal heightAt(int row, int width) { return std::round(16000.0 / width) + row % 3 * 10; }
    qreal heightForRowAtIndexPath(QEVTableView* table, const QEVIndexPath& path) override
    {
        ++heightsAsked;
        measuredWidth[path.row] = table->width();
        return measuredHeight[path.row] = heightAt(path.row, table->width());
    }
    qreal estimatedHeightForRowAtIndexPath(QEVTableView* table, const QEVIndexPath& path) override
    {
        if (!estimating || !measuredWidth.contains(path.row)
            || measuredWidth.value(path.row) == table->width())
            return -1;
        return measuredHeight.value(path.row);
    }
};
} // namespace

// A new width keeps the reader's place: the row read at the top stays where it was, a table at
// its end stays at its end, the selection stays and the cells take the new width.
TEST_F(TableTest, ANewWidthKeepsTheReadersPlace)
{
    WrappingRows rows({100});
    show(rows);
    const qreal readAt = table->rectForRowAtIndexPath({0, 40}).y() + 5;
    table->setContentOffset(QPointF(0, readAt));
    table->selectRowAtIndexPath({0, 41}, false);

    rows.heightsAsked = 0;
    table->resize(700, 603);
    EXPECT_EQ(rows.heightsAsked, 100);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 99}).height(), WrappingRows::heightAt(99, 700));
    EXPECT_EQ(table->contentOffset().y(), table->rectForRowAtIndexPath({0, 40}).y() + 5);
    EXPECT_EQ(table->indexPathForSelectedRow(), (QEVIndexPath{0, 41}));
    for (QEVTableViewCell* cell : table->visibleCells())
        EXPECT_EQ(cell->width(), 700);

    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    table->resize(320, 603); // taller rows: the end moves down, and the view with it
    EXPECT_EQ(table->contentOffset().y(), table->maxOffsetY());
    EXPECT_EQ(table->indexPathsForVisibleRows().last(), (QEVIndexPath{0, 99}));
}

// Rows of estimated height are measured only as they come into view: a new width costs the rows
// on screen, and scrolling measures the next ones without moving what is read.
TEST_F(TableTest, EstimatedRowsAreMeasuredAsTheyShow)
{
    WrappingRows rows({5000});
    rows.estimating = true;
    show(rows);
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    rows.heightsAsked = 0;
    table->resize(700, 603);
    EXPECT_LE(rows.heightsAsked, 40);
    EXPECT_EQ(table->contentOffset().y(), table->maxOffsetY());
    const auto measured = [&] {
        for (const QEVIndexPath& path : table->indexPathsForVisibleRows()) {
            if (table->layoutForTesting().isEstimated(path)
                || table->rectForRowAtIndexPath(path).height()
                    != WrappingRows::heightAt(path.row, 700))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(measured());

    rows.heightsAsked = 0;
    const qreal up = table->contentOffset().y() - 1000;
    table->setContentOffset(QPointF(0, up));
    EXPECT_EQ(table->contentOffset().y(), up);
    EXPECT_TRUE(measured());
    EXPECT_LE(rows.heightsAsked, 40);
}
