/*
 * Tests the screen that owns a table and adds pull-to-refresh and load-more to it. A small
 * subclass supplies the rows and counts how often the two hooks run; the tests scroll or drag the
 * table and compare those counts with the screen's state. Both features are off until switched on,
 * start their hook once per round, and stay busy until the matching end call. The completed calls
 * switch them off and take their views away again.
 */
#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "ui/QEVActivityIndicator.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewController.h"

#include <QLabel>
#include <gtest/gtest.h>

using falen::test::drag;
using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
// A paged list of 44-pt rows that counts its hooks.
class PagedList : public QEVTableViewController {
public:
    int rows = 0;
    int refreshes = 0;
    int loads = 0;
    // Handed out by the footer hook; null means the screen has no footer of its own, which leaves
    // the place to the loading footer.
    QWidget* ownFooter = nullptr;
    //! Answers a refresh inside the hook, as a screen reading its store offline does.
    bool answersAtOnce = false;

    int numberOfRowsInSection(QEVTableView*, int) override { return rows; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath&) override
    {
        // Null when no cell is free for reuse. The new cell carries the same identifier "c", or it
        // could not be found here later.
        QEVTableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("c"));
        return cell ? cell : new QEVTableViewCell(QEVTableViewCell::Style::Default, "c");
    }
    void didStartRefresh() override
    {
        // Counted before the answer, so the count holds even when the refresh ends inside its own
        // hook.
        ++refreshes;
        if (answersAtOnce)
            endRefresh();
    }
    void didStartLoadMore() override { ++loads; }

protected:
    QWidget* footerView() override { return ownFooter; }
};

class TableScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<PagedList>();
        screen->resize(375, 500);
    }
    void load(int rows)
    {
        // The count is set before the view loads, and the reload makes the table read it even if
        // the view was there already.
        screen->rows = rows;
        screen->loadViewIfNeeded();
        screen->show();
        screen->table()->reloadData();
    }
    void TearDown() override
    {
        falen::test::expectScreensAtRestUnlessExempt();
        screen.reset();
        flushDeletes();
    }
    ManualAnimations manual;
    std::unique_ptr<PagedList> screen;
};
} // namespace

TEST_F(TableScreenTest, TableIsGroupedAndFillsTheScreen)
{
    load(3);
    QEVTableView* table = screen->table();
    EXPECT_EQ(table->style(), QEVTableViewStyle::Grouped);
    EXPECT_EQ(table->rowHeight(), 44);
    EXPECT_EQ(table->geometry(), QRect(0, 0, 375, 500));
    // The table follows a later resize of its screen too.
    screen->resize(375, 400);
    EXPECT_EQ(table->height(), 400);
}

TEST_F(TableScreenTest, LoadMoreStartsOnceNearTheEnd)
{
    screen->ownFooter = nullptr;
    load(30); // 20 + 30 × 44 = 1340, plus the 44-pt loading footer
    screen->useLoadMore();
    QEVTableView* table = screen->table();
    QWidget* footer = screen->loadFooterView();
    ASSERT_EQ(table->tableFooterView(), footer);
    // The footer says "正在加载..." with a turning spinner only while a page loads.
    const auto saysLoading = [footer] {
        const auto* spinner = footer->findChild<QEVActivityIndicator*>();
        const auto* line = footer->findChild<QLabel*>();
        return spinner && line && spinner->isVisibleTo(footer) && line->isVisibleTo(footer)
            && line->text() == QStringLiteral("正在加载...");
    };
    EXPECT_FALSE(saysLoading());
    // The largest offset: 1384 of content less 500 of table is 884. With exactly 44 points left,
    // at 840, nothing loads; at 840.5 the first page starts.
    const qreal end = table->contentSize().height() - table->height();
    table->setContentOffset(QPointF(0, end - 44));
    EXPECT_EQ(screen->loads, 0);
    table->setContentOffset(QPointF(0, end - 43.5));
    EXPECT_EQ(screen->loads, 1);
    EXPECT_TRUE(screen->isLoadingMore());
    EXPECT_TRUE(saysLoading());
    // Neither further scrolling nor a direct call starts a second page while one is loading.
    table->setContentOffset(QPointF(0, end - 10));
    screen->loadMore();
    EXPECT_EQ(screen->loads, 1);

    // A full page keeps load-more on; the next, empty page turns it off and takes the footer.
    screen->endLoadMore();
    EXPECT_FALSE(saysLoading());
    screen->useLoadMore();
    EXPECT_TRUE(screen->canLoadMore());
    screen->loadMoreCompleted();
    EXPECT_FALSE(screen->canLoadMore());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    // Up to the top and down again, so the table comes near the end anew; a load-more still on
    // would count a second load.
    table->setContentOffset(QPointF(0, 0));
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    EXPECT_EQ(screen->loads, 1);
}

TEST_F(TableScreenTest, OwnFooterStaysThroughLoadMore)
{
    // A footer of the screen's own is not replaced by the loading one, neither when load-more is
    // switched on nor when it completes, yet loading still starts at the end.
    auto* own = new QWidget;
    own->resize(375, 30);
    screen->ownFooter = own;
    load(30);
    QEVTableView* table = screen->table();
    screen->useLoadMore();
    EXPECT_EQ(table->tableFooterView(), own);
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    EXPECT_EQ(screen->loads, 1);
    screen->loadMoreCompleted();
    EXPECT_EQ(table->tableFooterView(), own);
}

TEST_F(TableScreenTest, PullToRefreshRunsTheHookAfterUseRefresh)
{
    load(5);
    QEVTableView* table = screen->table();
    // A pull of 290 points from the top, the same before, during and after the feature is on; only
    // the middle one may reach the hook.
    drag(table, QPoint(100, 10), QPoint(100, 300));
    EXPECT_EQ(screen->refreshes, 0); // off until useRefresh

    screen->useRefresh();
    ASSERT_EQ(table->refreshControl(), screen->refreshView());
    drag(table, QPoint(100, 10), QPoint(100, 300));
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_TRUE(screen->isRefreshing());
    // While refreshing, the content rests lower by the control's height, which is a negative
    // offset; ending the refresh brings it back to 0.
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), -QEVRefreshControl::kHeight);
    screen->endRefresh();
    EXPECT_FALSE(screen->isRefreshing());
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);

    // Unlike endRefresh, this removes the control, so the last pull finds nothing to start.
    screen->refreshCompleted();
    EXPECT_EQ(table->refreshControl(), nullptr);
    drag(table, QPoint(100, 10), QPoint(100, 300));
    EXPECT_EQ(screen->refreshes, 1);
}

// The hook calls endRefresh before the code that started the refresh has returned. Neither the
// screen nor its control may be left refreshing afterwards, and the scroll to the end must still
// load a page.
TEST_F(TableScreenTest, ARefreshAnsweredAtOnceLeavesLoadMoreFree)
{
    screen->answersAtOnce = true;
    load(30);
    screen->useRefresh();
    screen->useLoadMore();
    QEVTableView* table = screen->table();
    drag(table, QPoint(100, 10), QPoint(100, 300));
    ASSERT_EQ(screen->refreshes, 1);
    EXPECT_FALSE(screen->isRefreshing());
    EXPECT_FALSE(screen->refreshView()->isRefreshing());
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    EXPECT_EQ(screen->loads, 1);
    // Ends the page load just started, so that it is not still running when the fixture checks for
    // rest.
    screen->loadMoreCompleted();
}
