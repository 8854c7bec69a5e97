#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "support/WindowPointer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QPointer>
#include <gtest/gtest.h>

using falen::test::drag;
using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
// A screen that records its appearance hooks.
class RecordingScreen : public QEVViewController {
public:
    explicit RecordingScreen(const QString& title)
    {
        setTitle(title);
    }
    QStringList events;

protected:
    void viewDidLoad() override
    {
        QEVViewController::viewDidLoad();
        events << QStringLiteral("load");
    }
    void viewWillAppear(bool) override { events << QStringLiteral("willAppear"); }
    void viewDidAppear(bool) override { events << QStringLiteral("didAppear"); }
    void viewWillDisappear(bool) override { events << QStringLiteral("willDisappear"); }
    void viewDidDisappear(bool) override { events << QStringLiteral("didDisappear"); }
};

//! A window whose root is a stack over one recording screen.
class StackInWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QEVWindow>();
        root = new RecordingScreen(QStringLiteral("校园"));
        nav = new QEVNavigationViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        flushDeletes();
    }
    std::unique_ptr<QEVWindow> window;
    QPointer<RecordingScreen> root;
    QPointer<QEVNavigationViewController> nav;
};

class NavigationTest : public StackInWindowTest {
protected:
    RecordingScreen* push(const QString& title)
    {
        auto* screen = new RecordingScreen(title);
        nav->pushViewController(screen, true);
        return screen;
    }
    //! Moves the finger to a window x; the screen under it slides, so its points shift with it.
    void moveTo(QWidget* screen, int windowX)
    {
        QTest::mouseMove(screen, QPoint(windowX - nav->x(), 300));
    }
    ManualAnimations manual;
};
} // namespace

TEST_F(NavigationTest, PushAndPopMoveScreensAndPictures)
{
    EXPECT_EQ(root->events, QStringList({"load", "willAppear", "didAppear"}));
    EXPECT_EQ(root->geometry(), QRect(0, 64, 375, 603));

    QPointer<RecordingScreen> detail = push(QStringLiteral("通讯录"));
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(nav->screenShotsList().size(), 1);
    EXPECT_EQ(nav->screenShotsList().first().size(), QSize(375, 667));
    EXPECT_EQ(nav->navigationBar()->title(), QStringLiteral("通讯录"));
    EXPECT_EQ(detail->events, QStringList({"load", "willAppear", "didAppear"}));
    EXPECT_TRUE(root->events.endsWith("didDisappear"));
    EXPECT_TRUE(detail->isVisible());
    EXPECT_FALSE(root->isVisible());

    nav->popViewController(true);
    flushDeletes();
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(nav->viewControllers(), QList<QEVViewController*>({root.data()}));
    EXPECT_TRUE(nav->screenShotsList().isEmpty());
    EXPECT_TRUE(root->events.endsWith("didAppear"));
    EXPECT_EQ(nav->navigationBar()->title(), QStringLiteral("校园"));

    nav->popViewController(true); // never the root
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(NavigationTest, BackArrowPopsAndCancelClosesAPresentedStack)
{
    RecordingScreen* detail = push(QStringLiteral("详情"));
    ASSERT_NE(detail->navigationLeftItem(), nullptr);
    EXPECT_EQ(detail->navigationLeftItem()->imageName(), QStringLiteral("NavigationButtonBack"));
    // The root of a stack gets "取消".
    EXPECT_EQ(root->navigationLeftItem()->title(), QStringLiteral("取消"));

    auto* backButton = qobject_cast<QAbstractButton*>(nav->navigationBar()->leftWidget());
    ASSERT_NE(backButton, nullptr);
    QTest::mouseClick(backButton, Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(nav->viewControllers().size(), 1);

    auto* pickerRoot = new RecordingScreen(QStringLiteral("选择"));
    QPointer<QEVNavigationViewController> presented = new QEVNavigationViewController(pickerRoot);
    root->presentViewController(presented, true);
    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(pickerRoot->navigationLeftItem()->title(), QStringLiteral("取消"));
    Q_EMIT pickerRoot->navigationLeftItem()->triggered();
    flushDeletes();
    EXPECT_TRUE(presented.isNull());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(NavigationTest, SwipeBackPastTheThresholdPops)
{
    QPointer<RecordingScreen> detail = push(QStringLiteral("详情"));
    QTest::mousePress(detail, Qt::LeftButton, {}, QPoint(10, 300));
    for (int x : {20, 40, 60, 80})
        moveTo(detail, x);
    // Mid-drag the stack slides and the picture of the screen below shows under a mask.
    EXPECT_TRUE(nav->isMoving());
    EXPECT_GT(nav->x(), 0);
    ASSERT_NE(nav->backgroundView(), nullptr);
    EXPECT_TRUE(nav->backgroundView()->isVisible());
    EXPECT_LT(nav->blackMaskAlpha(), 0.5f);
    EXPECT_GT(nav->lastScreenShotScale(), 0.95);
    QTest::mouseRelease(detail, Qt::LeftButton, {}, QPoint(80 - nav->x(), 300));
    flushDeletes();
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_TRUE(nav->screenShotsList().isEmpty());
    EXPECT_EQ(nav->x(), 0);
    EXPECT_FALSE(nav->isMoving());
}

TEST_F(NavigationTest, SwipeBackOfFiftyPointsOrLessSlidesBack)
{
    RecordingScreen* detail = push(QStringLiteral("详情"));
    // The drag begins 10 points in (where it takes over), so the release 50 points further on is
    // exactly the threshold.
    QTest::mousePress(detail, Qt::LeftButton, {}, QPoint(5, 300));
    QTest::mouseMove(detail, QPoint(15, 300));
    EXPECT_TRUE(nav->isMoving());
    EXPECT_FLOAT_EQ(nav->blackMaskAlpha(), 0.5f);
    EXPECT_DOUBLE_EQ(nav->lastScreenShotScale(), 0.95);
    moveTo(detail, 40);
    moveTo(detail, 65);
    QTest::mouseRelease(detail, Qt::LeftButton, {}, QPoint(65 - nav->x(), 300));
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(nav->x(), 0);
    EXPECT_FALSE(nav->isMoving());
    EXPECT_FALSE(nav->backgroundView()->isVisible());
    EXPECT_EQ(nav->screenShotsList().size(), 1);
}

TEST_F(NavigationTest, SwipeNeedsTheEdgeAndAScreenBelow)
{
    drag(root, QPoint(10, 300), QPoint(200, 300));
    EXPECT_EQ(nav->x(), 0);
    EXPECT_FALSE(nav->isMoving());

    RecordingScreen* detail = push(QStringLiteral("详情"));
    drag(detail, QPoint(44, 300), QPoint(250, 300));
    EXPECT_EQ(nav->x(), 0);
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

TEST_F(NavigationTest, NewWindowRootTakesPresentedScreensAlong)
{
    QPointer<QEVViewController> picker = new RecordingScreen(QStringLiteral("选择"));
    root->presentViewController(picker, false);
    ASSERT_TRUE(picker->isVisible());
    window->setRootViewController(new RecordingScreen(QStringLiteral("登录")));
    flushDeletes();
    EXPECT_TRUE(picker.isNull());
    EXPECT_TRUE(nav.isNull());
    EXPECT_EQ(window->rootViewController()->title(), QStringLiteral("登录"));
}

// The picture under a swipe shows the screen below as it is laid out now: one taken before the
// window was resized is taken again at the new size.
TEST_F(NavigationTest, ASwipeAfterAResizeShowsTheScreenBelowAtTheNewSize)
{
    auto* mark = new QWidget(root);
    mark->setAutoFillBackground(true);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 30));
    mark->setPalette(palette);
    mark->setGeometry(300, 200, 10, 10);
    mark->show();
    push(QStringLiteral("详情"));
    ASSERT_EQ(nav->screenShotsList().last().size(), QSize(375, 667));

    window->resize(700, 880);
    falen::test::WindowPointer finger(window.get());
    finger.press(QPoint(5, 400));
    finger.moveTo(QPoint(60, 400), 4);
    ASSERT_TRUE(nav->isMoving());
    const QImage picture = nav->screenShotsList().last();
    EXPECT_EQ(picture.size(), QSize(700, 880));
    EXPECT_EQ(picture.pixelColor(305, 64 + 205), QColor(200, 30, 30));
    finger.release(QPoint(60, 400));
}

namespace {
// A screen whose every column has its own colour, with a square and a wide button on it: a
// picture of it shifted by a point, or one that stays as it was, shows in its pixels.
// A screen pushed while its stack is still coming on screen (a presented stack whose first screen
// pushes another as soon as its content is known) appears with the stack, once.
TEST_F(NavigationTest, AScreenPushedWhileItsStackAppearsAppearsWithIt)
{
    auto* first = new RecordingScreen(QStringLiteral("照片"));
    auto* stack = new QEVNavigationViewController(first, window.get());
    stack->loadViewIfNeeded();
    stack->beginAppearanceTransition(true, true);
    auto* pushed = new RecordingScreen(QStringLiteral("旅行"));
    stack->pushViewController(pushed, false);
    EXPECT_EQ(pushed->events, QStringList({"load", "willAppear"}));
    stack->endAppearanceTransition();
    EXPECT_EQ(pushed->events, QStringList({"load", "willAppear", "didAppear"}));
    EXPECT_TRUE(pushed->isAppeared());
    EXPECT_EQ(first->events,
              QStringList({"load", "willAppear", "willDisappear", "didDisappear"}));
    stack->hide();
}

class StripedScreen : public QEVViewController {
public:
    static QColor columnColour(int x) { return QColor(x * 255 / 374, 90, 255 - x * 255 / 374); }

    StripedScreen()
        : square(new QWidget(this))
        , button(new QPushButton(QStringLiteral("打开"), this))
    {
        square->setAutoFillBackground(true);
        setSquareColour(QColor(20, 160, 40));
        square->setGeometry(150, 100, 40, 40);
        button->setGeometry(40, 300, 300, 120);
    }
    void setSquareColour(const QColor& colour)
    {
        QPalette palette = square->palette();
        palette.setColor(QPalette::Window, colour);
        square->setPalette(palette);
    }
    QWidget* square;
    QPushButton* button;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int x = 0; x < width(); ++x) {
            painter.setPen(columnColour(x));
            painter.drawLine(x, 0, x, height());
        }
    }
};

// The stack with real animations, as the client runs it.
class AnimatedPushTest : public StackInWindowTest {
protected:
    void SetUp() override
    {
        StackInWindowTest::SetUp();
        QCoreApplication::processEvents();
    }
    //! Pushes a striped screen and waits until it is on its way in.
    StripedScreen* pushUnderWay()
    {
        auto* screen = new StripedScreen();
        nav->pushViewController(screen, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->x() < 300; }));
        return screen;
    }
    bool pushEnded(QEVViewController* screen) const
    {
        return screen->x() == 0 && !root->isVisible();
    }
};
} // namespace

// While it slides in, the screen shows as it paints, at the place it has reached, beside the
// screen it covers; at the end it shows as it is then, a change made on the way included.
TEST_F(AnimatedPushTest, TheSlidingScreenShowsWhereItIsAndAsItIsAtTheEnd)
{
    QPointer<StripedScreen> incoming = pushUnderWay();
    const int x = incoming->x();
    ASSERT_GT(x, 0) << "the push ended before a frame of it was seen";
    const int top = incoming->y();
    const QImage midway = window->grab().toImage();
    for (int column : {0, 1, 57, 200, 374}) {
        if (x + column < 375) {
            EXPECT_EQ(midway.pixelColor(x + column, top + 20), StripedScreen::columnColour(column))
                << "column " << column << " with the screen at " << x;
        }
    }
    if (x + 160 < 375) {
        EXPECT_EQ(midway.pixelColor(x + 160, top + 110), QColor(20, 160, 40));
    }
    EXPECT_EQ(midway.pixelColor(x - 1, top + 20), QEVAppStyle::backgroundColor());

    // Something new on the screen while it is still moving.
    incoming->setSquareColour(QColor(200, 30, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushEnded(incoming); }));
    QTest::qWait(50);
    const QImage after = window->grab().toImage();
    EXPECT_EQ(after.pixelColor(160, top + 110), QColor(200, 30, 30));
    for (int column : {0, 57, 200, 374})
        EXPECT_EQ(after.pixelColor(column, top + 20), StripedScreen::columnColour(column));
}

// Taps during the slide reach what they land on: the incoming screen where it has come, the
// screen it covers beside it.
TEST_F(AnimatedPushTest, TapsDuringTheSlideReachWhatTheyLandOn)
{
    auto* rootButton = new QPushButton(QStringLiteral("返回"), root);
    rootButton->setGeometry(0, 300, 30, 120);
    rootButton->show();
    QSignalSpy rootTaps(rootButton, &QAbstractButton::clicked);

    QPointer<StripedScreen> incoming = pushUnderWay();
    QSignalSpy incomingTaps(incoming->button, &QAbstractButton::clicked);
    falen::test::WindowPointer finger(window.get());
    ASSERT_GT(incoming->x(), 30) << "the push ended before a frame of it was seen";
    finger.tap(QPoint(10, incoming->y() + 360));
    EXPECT_EQ(rootTaps.size(), 1);

    ASSERT_FALSE(pushEnded(incoming));
    // A little inside the button's left end: the screen still moves left under the finger.
    finger.tap(finger.pointOf(incoming->button, QPoint(20, 60)));
    EXPECT_EQ(incomingTaps.size(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return pushEnded(incoming); }));
    finger.tap(incoming->button);
    EXPECT_EQ(incomingTaps.size(), 2);
    EXPECT_EQ(rootTaps.size(), 1);
}

// A screen popped before its push has finished (a page that goes at once, a quick "返回") leaves
// the screen below it shown.
TEST_F(AnimatedPushTest, APopBeforeThePushEndsLeavesTheScreenBelowShown)
{
    QPointer<StripedScreen> incoming = pushUnderWay();
    ASSERT_FALSE(pushEnded(incoming));
    nav->popViewController(true);
    // The pop ends after the push's own end, which began before it: both have run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !incoming || !incoming->isVisible(); }));
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(root->isVisible());
}
