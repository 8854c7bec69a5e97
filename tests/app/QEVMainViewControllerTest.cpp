// The main shell as the client shows it: tabs, badges, red points, the icon badge, the
// class-board tab's root and the tab choice.
#include "AppTestSupport.h"

#include "entity/QEVForum.h"
#include "entity/QEVNotice.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/forum/QEVBlankClassCirleViewController.h"
#include "screens/forum/QEVClassViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTabBar.h"
#include "ui/UtilsUI.h"

#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;

namespace {

// Launches the client for a signed-in parent and checks the main shell it ends on: tab titles and
// images, badges, red points, the icon badge and the class-board tab's root. Counts reach the
// shell directly through setBadgeValue or by way of the message and notice handlers, and the tests
// read the result back from the tab bar, the red-point views and the platform's recorded badge
// numbers and analytics events. Whatever a launch should find, such as the sign-in, the version or
// the boards, is stored before it.
class MainShellTest : public AppTest {
protected:
    QEVMainViewController* launchSignedIn(
        const QList<std::shared_ptr<QEVForum>>& forums = {})
    {
        storeSignedInParent(3001);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        if (!forums.isEmpty()) {
            QEVSQLiteHandler::handler().setUserDBWithUserId(3001);
            // EXPECT, since gtest's ASSERT macros need a function returning void; a failed insert
            // is reported and the launch still goes ahead.
            EXPECT_TRUE(QEVSQLiteHandler::handler().insertIntoForumWithForums(forums));
            QEVSQLiteHandler::resetForTesting();
        }
        launch();
        // Null when the launch ended on another controller, so callers assert the result before
        // using it.
        return qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
    }

    static std::shared_ptr<QEVForum> forum(qint64 id, const QString& name)
    {
        auto f = std::make_shared<QEVForum>();
        f->forumId = id;
        f->forumName = name;
        f->role = 1;
        return f;
    }

    // False for a tab without a red-point view as well as for a hidden one. isHidden asks about
    // the view itself, so a point counts as shown even while its window is not on screen.
    static bool redPointShown(QEVMainViewController* shell, int index)
    {
        return shell->redPointView(index) && !shell->redPointView(index)->isHidden();
    }

    // The bottom controller of a tab's navigation stack. Null when the index is out of range, the
    // tab holds no navigation controller, or its stack is empty.
    static QEVViewController* tabRoot(QEVMainViewController* shell, int index)
    {
        auto* nav = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(index));
        return nav ? nav->viewControllers().value(0) : nullptr;
    }
};

} // namespace

TEST_F(MainShellTest, FiveTabsInOrderWithTheirImages)
{
    QEVMainViewController* shell = launchSignedIn();
    ASSERT_NE(shell, nullptr);
    const QStringList titles = {"校园", "班级圈", "学习", "发现", "我"};
    const QStringList images = {"TabMessage", "TabClass", "TabStudy", "TabFind", "TabMe"};
    // Stops the test on a wrong count, because at(i) below must not go past the end.
    ASSERT_EQ(shell->tabBar()->items().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shell->tabBar()->items().at(i).title, titles.at(i));
        EXPECT_EQ(shell->tabBar()->items().at(i).imageName, images.at(i));
        EXPECT_EQ(shell->tabBar()->items().at(i).selectedImageName, images.at(i) + "ParentHL");
        ASSERT_NE(shell->redPointView(i), nullptr);
        EXPECT_EQ(shell->redPointView(i)->property("tag").toInt(), 1000 + i);
    }
    EXPECT_EQ(shell->selectedIndex(), 0);
    EXPECT_EQ(UtilsUI::mainViewController(), shell);
}

TEST_F(MainShellTest, BadgeRules)
{
    QEVMainViewController* shell = launchSignedIn();
    ASSERT_NE(shell, nullptr);
    // The rows run in order on one shell, so later ones also check that earlier state is replaced:
    // tab 1 first gets a red point, then 0 without one must remove it. A positive count shows its
    // number, cut to "99+" from 100, and suppresses the point even when one is requested; zero or
    // less shows no text, and a point only on request.
    const struct {
        int count;
        bool redPoint;
        int index;
        const char* badge;
        bool pointShown;
    } cases[] = {
        {99, false, 0, "99", false},   {100, false, 0, "99+", false}, {1, true, 0, "1", false},
        {0, true, 1, "", true},        {0, false, 1, "", false},      {-3, true, 2, "", true},
        {250, true, 4, "99+", false},
    };
    for (const auto& c : cases) {
        shell->setBadgeValue(c.count, c.redPoint, c.index);
        EXPECT_EQ(shell->tabBar()->badgeValue(c.index), QLatin1String(c.badge)) << c.count;
        EXPECT_EQ(redPointShown(shell, c.index), c.pointShown) << c.count;
        // The stored count stays uncut: 250 here, although the tab reads "99+".
        EXPECT_EQ(shell->appBadgeInfo().value(c.index), c.count);
    }
    // A negative count is added to the icon badge unchanged.
    EXPECT_EQ(m_platform->badge->badgeNumber(), 1 + 0 - 3 + 0 + 250);

    // Indexes 5 and -1 lie outside the five tabs. Comparing the number of writes also catches a
    // repeated write of the same total, which the badge value alone would not show.
    const qsizetype updates = m_platform->badge->numbers.size();
    shell->setBadgeValue(7, true, 5);
    shell->setBadgeValue(7, true, -1);
    EXPECT_EQ(m_platform->badge->numbers.size(), updates);
}

TEST_F(MainShellTest, IconBadgeIsTheSumOfTheTabs)
{
    QEVMainViewController* shell = launchSignedIn();
    ASSERT_NE(shell, nullptr);
    shell->setBadgeValue(120, false, 0);
    shell->setBadgeValue(3, false, 1);
    EXPECT_EQ(shell->tabBar()->badgeValue(0), QStringLiteral("99+"));
    EXPECT_EQ(shell->tabBar()->badgeValue(1), QStringLiteral("3"));
    EXPECT_EQ(m_platform->badge->badgeNumber(), 123);
}

TEST_F(MainShellTest, CountersDriveTheBoardStudyAndDiscoveryBadges)
{
    QEVMainViewController* shell = launchSignedIn();
    ASSERT_NE(shell, nullptr);
    // The badges are read with no event loop run in between, so the counters must reach the shell
    // synchronously.
    QEVAppMsgDataHandler::handler()->setUnreadStudyAppMsgCount(5);
    QEVAppMsgDataHandler::handler()->setUnreadFindAppMsgCount(150);
    EXPECT_EQ(shell->tabBar()->badgeValue(2), QStringLiteral("5"));
    EXPECT_EQ(shell->tabBar()->badgeValue(3), QStringLiteral("99+"));

    // A new-topic notice alone: a red point, no number.
    QEVNotice topic;
    topic.forumID = 11;
    topic.topicID = 500;
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertTopicNoticeWithNotice(topic));
    // The notice was written straight to the store; the tab is checked after the handler has
    // reloaded from it.
    QEVNoticeDataHandler::handler()->reloadData();
    EXPECT_EQ(shell->tabBar()->badgeValue(1), QString());
    EXPECT_TRUE(redPointShown(shell, 1));

    // Comment notices show their number.
    for (qint64 id : {901, 902}) {
        QEVNotice comment;
        comment.forumID = 11;
        comment.topicID = 500;
        comment.commentID = id;
        comment.replyID = id;
        comment.content = QStringLiteral("收到");
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertCommentNoticeWithNotice(comment));
    }
    QEVNoticeDataHandler::handler()->reloadData();
    // The topic notice is still stored but not counted, otherwise this would read 3.
    EXPECT_EQ(shell->tabBar()->badgeValue(1), QStringLiteral("2"));
    EXPECT_FALSE(redPointShown(shell, 1));

    QEVNoticeDataHandler::handler()->logout();
    EXPECT_EQ(shell->tabBar()->badgeValue(1), QString());
    EXPECT_FALSE(redPointShown(shell, 1));
}

TEST_F(MainShellTest, ClassBoardTabFollowsTheBoards)
{
    QEVMainViewController* none = launchSignedIn();
    ASSERT_NE(none, nullptr);
    EXPECT_NE(qobject_cast<QEVBlankClassCirleViewController*>(tabRoot(none, 1)), nullptr);

    QEVMainViewController* one = launchSignedIn({forum(11, QStringLiteral("三年级二班"))});
    ASSERT_NE(one, nullptr);
    // With a single board the tab opens directly on its topics; with two it opens on the class
    // list.
    auto* topics = qobject_cast<QEVTopicListViewController*>(tabRoot(one, 1));
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics->forum()->forumId, 11);

    QEVMainViewController* two = launchSignedIn(
        {forum(11, QStringLiteral("三年级二班")), forum(12, QStringLiteral("三年级一班"))});
    ASSERT_NE(two, nullptr);
    EXPECT_NE(qobject_cast<QEVClassViewController*>(tabRoot(two, 1)), nullptr);
}

TEST_F(MainShellTest, ChoosingATabLogsItAndMarksLearningRead)
{
    QEVMainViewController* shell = launchSignedIn();
    ASSERT_NE(shell, nullptr);
    // Starts above zero, so that the zero read after the click is the click's doing.
    QEVAppMsgDataHandler::handler()->setUnreadStudyAppMsgCount(4);
    QTest::mouseClick(shell->tabBar(), Qt::LeftButton, {}, shell->tabBar()->tabRect(2).center());
    EXPECT_EQ(shell->selectedIndex(), 2);
    EXPECT_EQ(QEVAppMsgDataHandler::handler()->unreadStudyAppMsgCount(), 0);
    EXPECT_EQ(shell->tabBar()->badgeValue(2), QString());
    QTest::mouseClick(shell->tabBar(), Qt::LeftButton, {}, shell->tabBar()->tabRect(4).center());
    // The whole list is compared, so each click must log exactly once and opening on tab 0 must
    // log nothing.
    EXPECT_EQ(m_platform->analytics->events,
              (QStringList{QStringLiteral("event_tab_learning"), QStringLiteral("event_tab_myself")}));
}

TEST_F(MainShellTest, OpensOnTheTabTheGuestSignedInFrom)
{
    storeSignedInParent(3001);
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);
    launch();
    // Set before loadMainPage, whose new shell must start on tab 4 instead of the usual 0.
    QEVSetting::sharedSetting()->setVisitorSelectIndex(4);
    m_delegate->loadLoginPage();
    m_delegate->loadMainPage();
    auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->selectedIndex(), 4);
}
