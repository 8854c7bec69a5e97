// The contact rows, the section header and the drop-down menu, on their own.
#include "../../ui/UiTestSupport.h"

#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVContactTitleRedNotifyCell.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVMessagePopCell.h"
#include "screens/contacts/QEVMessagePopViewController.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVSignView.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QTest>

using falen::test::KeyWindowTest;

namespace {

// The header is tested without a table, so the test calls prepareForReuse() itself, as a table
// would before handing the view to another section.
TEST_F(KeyWindowTest, HeaderShowsItsTitleOnTheStripAndForgetsItWhenReused)
{
    QEVContactHeaderView header;
    EXPECT_EQ(QEVContactHeaderView::heightForHeader(), 23);
    header.resize(QEVWindow::kWidth, 23);
    header.setTitle(QStringLiteral("今天的消息"));
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("今天的消息"));
    // The label starts at 10 and is 25 narrower than the strip, which leaves 15 free at the right.
    EXPECT_EQ(header.titleLabel()->geometry(), QRect(10, 0, QEVWindow::kWidth - 25, 23));
    header.prepareForReuse();
    EXPECT_TRUE(header.titleLabel()->text().isEmpty());
}

// Each cell is filled, put through prepareForReuse() by hand and checked to be blank. What a cell
// kept would show up on the next contact it is used for.
TEST_F(KeyWindowTest, ContactRowsForgetTheirContactWhenReused)
{
    QEVContactTitleCell title(QString(), window.get());
    title.show();
    title.resize(QEVWindow::kWidth, int(QEVContactTitleCell::heightForCell()));
    EXPECT_EQ(title.avatarImageView()->geometry(), QRect(10, 10, 35, 35));
    title.nameLabel()->setText(QStringLiteral("王芳"));
    // A pixmap of any size will do here; it only has to be non-null, so that the null image after
    // reuse proves something.
    title.avatarImageView()->setImage(QPixmap(3, 3));
    title.prepareForReuse();
    EXPECT_TRUE(title.nameLabel()->text().isEmpty());
    EXPECT_TRUE(title.avatarImageView()->image().isNull());

    QEVContactTitleSignCell sign(QString(), window.get());
    sign.show();
    sign.resize(QEVWindow::kWidth, 55);
    // The mark is shown by hand, so that hiding it again is the work of prepareForReuse().
    sign.vNetImageView()->show();
    sign.signView()->setText(QStringLiteral("读书使人充实"));
    EXPECT_TRUE(sign.signView()->isVisibleTo(&sign));
    // The mark stands at a fixed place whatever the name.
    EXPECT_EQ(sign.vNetImageView()->geometry().x(), 55 + QEVWindow::kWidth / 3 + 10);
    sign.prepareForReuse();
    // isVisibleTo() asks about the view's state relative to the cell, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(sign.vNetImageView()->isVisibleTo(&sign));
    EXPECT_FALSE(sign.signView()->isVisibleTo(&sign));

    QEVContactTitleRedNotifyCell requests(QString(), window.get());
    requests.show();
    requests.resize(QEVWindow::kWidth, 55);
    // One cell takes the three counts in turn, so the badge has to come back after being hidden at
    // 0 and to grow from "7" to "99+".
    const struct {
        qint64 count;
        const char* text;
        bool shown;
    } cases[] = {{0, "", false}, {7, "7", true}, {120, "99+", true}};
    for (const auto& c : cases) {
        requests.badgeView()->setBadgeValue(c.count);
        EXPECT_EQ(requests.badgeView()->text(), QLatin1String(c.text));
        EXPECT_EQ(requests.badgeView()->isVisibleTo(&requests), c.shown);
        if (c.shown) { // the badge keeps 20 points to the right, whatever its width
            // QRect::right() is x + width - 1, so 1 is added to get the true edge.
            EXPECT_EQ(requests.badgeView()->geometry().right() + 1,
                      requests.contentView()->width() - 20);
        }
    }
    // The badge still holds 120 from the last case, so the 0 below comes from the reuse.
    requests.prepareForReuse();
    EXPECT_EQ(requests.badgeView()->badgeValue(), 0);
}

// Menus are opened over a host widget below a 64-point strip. Their callback appends each chosen
// row to `chosen`, which also shows when a menu closed without a choice.
class PopMenuTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        host = new QWidget(window.get());
        host->setGeometry(0, 64, QEVWindow::kWidth, QEVWindow::kHeight - 64);
        host->show();
    }
    QEVMessagePopViewController* menu(int position, int rows)
    {
        auto* pop = new QEVMessagePopViewController(position, host);
        QList<QEVMessagePopViewController::Item> items;
        for (int i = 0; i < rows; ++i)
            items.append({QStringLiteral("项目%1").arg(i), QPixmap()});
        pop->setDataSource(items);
        pop->setPopBlock([this](int row) { chosen << row; });
        return pop;
    }
    QWidget* host = nullptr;
    QList<int> chosen;
};

TEST_F(PopMenuTest, OpensToItsRowsAtItsSideAndClosesAgain)
{
    // A row is 44 high, so three make 132. Position 1 puts the 140-wide table at the left edge, 2
    // and 0 at the right. Without rows the menu still counts as open, at height 0.
    const struct {
        int position;
        int rows;
        QRect open;
    } cases[] = {{1, 1, QRect(0, 0, 140, 44)},
                 {2, 3, QRect(QEVWindow::kWidth - 140, 0, 140, 132)},
                 {0, 0, QRect(QEVWindow::kWidth - 140, 0, 140, 0)}};
    for (const auto& c : cases) {
        QEVMessagePopViewController* pop = menu(c.position, c.rows);
        EXPECT_FALSE(pop->isOpen());
        pop->toggleHisView();
        EXPECT_TRUE(pop->isOpen());
        EXPECT_EQ(pop->table()->geometry(), c.open);
        pop->toggleHisView(); // the bar button again closes it, choosing nothing
        EXPECT_FALSE(pop->isOpen());
        EXPECT_EQ(pop->table()->height(), 0);
    }
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(PopMenuTest, ChoosingARowReportsItAndATouchOutsideCloses)
{
    QEVMessagePopViewController* pop = menu(2, 3);
    pop->toggleHisView();
    QEVTableViewCell* cell = pop->table()->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(static_cast<QEVMessagePopCell*>(cell)->titleLabel()->text(), QStringLiteral("项目1"));
    // 44 + 22 is the middle of the second row, which reports itself as 1.
    QTest::mouseClick(pop->table(), Qt::LeftButton, {}, QPoint(70, 44 + 22));
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_FALSE(pop->isOpen());

    pop->toggleHisView();
    // The table covers the right 140 points down to 132, so (20, 300) lies outside it.
    QTest::mouseClick(pop, Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_FALSE(pop->isOpen());
    // Without a callback a chosen row still closes the menu; an empty menu closes on any touch.
    pop->setPopBlock({});
    pop->toggleHisView();
    // y = 22 is the middle of the first row; with the callback taken away it must not be called.
    QTest::mouseClick(pop->table(), Qt::LeftButton, {}, QPoint(70, 22));
    EXPECT_FALSE(pop->isOpen());
    QEVMessagePopViewController* empty = menu(1, 0);
    empty->toggleHisView();
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(empty->isOpen());
    // The list still holds the one choice made above: neither the touch outside, nor the row
    // without a callback, nor the empty menu added to it.
    EXPECT_EQ(chosen, QList<int>{1});
}

} // namespace
