/*
 * Drives a tab bar controller with five navigation stacks inside a real window and checks badges,
 * tab selection and the screens' geometry when a push hides the bar. The fixture builds the
 * stacks, gives them their tab items by index and shows the window before a test starts.
 * Animations are under manual control, except in the last test, which lets a push run in real time
 * to look at it midway. Geometry is that of a 375 × 667 window with 64 points above the content
 * and a 49-point bar below.
 */
#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
class TabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QEVWindow>();
        tabs = new QEVTabBarController;
        const QStringList titles({"校园", "班级圈", "学习", "发现", "我"});
        const QStringList images({"TabMessage", "TabClass", "TabStudy", "TabFind", "TabMe"});
        QList<QEVViewController*> stacks;
        for (const QString& title : titles) {
            auto* root = new QEVViewController;
            root->setTitle(title);
            stacks << new QEVNavigationViewController(root);
        }
        // The stacks go in before the items, which are addressed by the index of their tab.
        tabs->setViewControllers(stacks);
        for (int i = 0; i < titles.size(); ++i)
            tabs->setTabBarItem(i, {titles[i], images[i], images[i] + "ParentHL", QString()});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        tabs->layoutRedPointViews();
    }
    void TearDown() override
    {
        // The rest check needs the screens alive, so it comes before the window goes; deletions
        // still queued are then run, so nothing leaks into the next test.
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        flushDeletes();
    }
    ManualAnimations manual;
    std::unique_ptr<QEVWindow> window;
    // A QPointer does not own the controller and turns null when it is deleted.
    QPointer<QEVTabBarController> tabs;
};
} // namespace

TEST_F(TabsTest, BadgesAndRedPoints)
{
    // 99 is the last count shown in full; from 100 on it reads "99+". A positive count wins over
    // the red point, and with zero or less the badge is empty and the point shows only if asked
    // for.
    const struct {
        int count;
        bool redPoint;
        const char* badge;
        bool pointShown;
    } cases[] = {{99, false, "99", false}, {100, false, "99+", false}, {100, true, "99+", false},
        {0, true, "", true}, {0, false, "", false}, {-3, true, "", true}};
    // All cases go to tab 1 in turn, so each also has to undo the one before: {0, false} must hide
    // the point that {0, true} showed.
    for (const auto& c : cases) {
        tabs->setBadgeValue(c.count, c.redPoint, 1);
        EXPECT_EQ(tabs->tabBar()->badgeValue(1), QString::fromLatin1(c.badge)) << c.count;
        EXPECT_EQ(tabs->redPointView(1)->isVisibleTo(tabs->tabBar()), c.pointShown) << c.count;
    }
    // The tabs are 0 to 4, so 5 and -1 lie just outside and must change no badge.
    tabs->setBadgeValue(7, false, 5);
    tabs->setBadgeValue(7, false, -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(tabs->tabBar()->badgeValue(i), QStringLiteral("7"));

    EXPECT_EQ(tabs->redPointView(0)->pos(), QPoint(40, 5)); // 39.5 on the nearest pixel
    EXPECT_EQ(tabs->redPointView(0)->property("tag").toInt(), 1000);
    EXPECT_EQ(tabs->redPointView(4)->size(), QSize(10, 10));
}

TEST_F(TabsTest, TappingATabSelectsItsStack)
{
    // The spy is connected before the click, or the signal would be missed.
    QSignalSpy selected(tabs.data(), &QEVTabBarController::didSelectViewController);
    QEVTabBar* bar = tabs->tabBar();
    EXPECT_EQ(bar->geometry(), QRect(0, 667 - 49, 375, 49));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs->selectedIndex(), 2);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(tabs->selectedViewController()->isVisible());
    EXPECT_FALSE(tabs->viewControllers().at(0)->isVisible());

    // The toolbox's current-screen helpers follow the selected tab; a plain tab controller is
    // not the main shell.
    auto* nav = qobject_cast<QEVNavigationViewController*>(tabs->selectedViewController());
    EXPECT_EQ(UtilsUI::navigationController(), nav);
    EXPECT_EQ(UtilsUI::currentViewController(), nav->topViewController());
    EXPECT_EQ(UtilsUI::mainViewController(), nullptr);
}

TEST_F(TabsTest, PushedScreenCanHideTheTabBar)
{
    auto* nav = qobject_cast<QEVNavigationViewController*>(tabs->selectedViewController());
    ASSERT_NE(nav, nullptr);
    // With the bar the screen is 667 - 64 - 49 = 554 high; the pushed one below gets the bar's 49
    // points as well, 603.
    EXPECT_EQ(nav->topViewController()->geometry(), QRect(0, 64, 375, 667 - 64 - 49));
    auto* chat = new QEVViewController;
    // Set before the push, as the push is what hides the bar.
    chat->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(chat, true);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_EQ(chat->geometry(), QRect(0, 64, 375, 667 - 64));
    nav->popViewController(true);
    EXPECT_TRUE(tabs->tabBar()->isVisible());
}

namespace {
//! Counts the times it is painted, a picture taken of it aside.
class CountedScreen : public QEVViewController {
public:
    int paints = 0;
    // Turned off around a grab, which paints the widget through the same event and would be
    // counted as a repaint.
    bool counting = true;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        paints += counting ? 1 : 0;
        QEVViewController::paintEvent(event);
    }
};
} // namespace

// A push that hides the tab bar slides its screen over the bar's place: the covered screen keeps
// its size and is not painted again, and the bar shows under it until the slide ends. Popped, the
// screen ends above the bar again.
TEST_F(TabsTest, APushHidingTheTabBarLeavesTheCoveredScreenAsItIs)
{
    // The slide has to run by itself here, so that a frame of it can be caught; the last line
    // hands control back to the fixture's manual mode.
    QEVAnimator::setManualForTesting(false);
    auto* screen = new CountedScreen;
    auto* nav = new QEVNavigationViewController(screen);
    tabs->setViewControllers({nav});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->paints > 0; }));
    QTest::qWait(50); // the paints that showing the window set going
    const QRect laidOut(0, 64, 375, 667 - 64 - 49);
    ASSERT_EQ(screen->geometry(), laidOut);
    // The picture of the window at rest, bar included, that the midway frame is compared with.
    screen->counting = false;
    const QImage before = window->grab().toImage();
    screen->counting = true;
    const int paints = screen->paints;

    auto* chat = new QEVViewController;
    chat->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(chat, true);
    // The new screen comes in from the right, so an x below 200 means the slide is well under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->x() < 200; }));
    // The bar counts as hidden from the start of the push, though its pixels must still be seen
    // under the slide.
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_EQ(screen->geometry(), laidOut);
    screen->counting = false;
    const QImage midway = window->grab().toImage();
    screen->counting = true;
    const int barY = 667 - QEVTabBar::kHeight / 2;
    // The columns compared are 5, 20 and 37; with the new screen still right of 40 they all show
    // what lies beneath it.
    ASSERT_GT(chat->x(), 40) << "the push ended before a frame of it was seen";
    for (int x : {5, 20, 37})
        EXPECT_EQ(midway.pixelColor(x, barY), before.pixelColor(x, barY)) << "x " << x;
    // The slide is over when the new screen is at 0 and the covered one is hidden; only then does
    // the paint count cover the whole push.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->x() == 0 && !screen->isVisible(); }));
    EXPECT_EQ(screen->paints, paints);
    EXPECT_EQ(chat->geometry(), QRect(0, 64, 375, 667 - 64));

    // Popped without animation, so the bar and the old geometry can be checked at once.
    nav->popViewController(false);
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    EXPECT_EQ(screen->geometry(), laidOut);
    QEVAnimator::setManualForTesting(true);
}
