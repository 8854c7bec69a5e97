// The discovery tab on the scripted page view: the portal address for a guest and a user, the
// service's portal address, tapped links on payment pages, refresh and reloading on appearance.
#include "WebTestSupport.h"
#include "support/QuietCheck.h"

#include "foundation/QEVAppRouter.h"
#include "foundation/QEVUserToken.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "screens/web/QEVFindViewController.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVProgressHUD.h"

using falen::test::flushDeletes;
using falen::test::WebScreenTest;

namespace {

// Stands in for the app's router so that asking for the sign-in page is merely counted; the other
// routes do nothing and no real page replaces the one under test.
class CountingRouter : public QEVAppRouter {
public:
    void loadLoginPage() override { ++signIn; }
    void loadMainPage() override { }
    void loadSycContactPage(float) override { }
    void showSyncFailure(const QString&) override { }
    void loadVisitorMainPage() override { }
    void registerForRemoteNotification() override { }
    bool isMainPageRoot() const override { return false; }
    int signIn = 0;
};

// Opens the discovery tab on a scripted web view, where a load stays pending until the test calls
// finishLoad(). The router is installed as a pointer to a member, so TearDown() has to take it out
// again before the fixture is destroyed.
class FindTabTest : public WebScreenTest {
protected:
    void SetUp() override
    {
        WebScreenTest::SetUp();
        QEVAppRouter::setRouter(&router);
    }
    void TearDown() override
    {
        // Loads a test left pending are ended first; otherwise their wait indicators could still
        // be up when the screens are checked for being at rest.
        falen::test::finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        QEVAppRouter::setRouter(nullptr);
        QEVAppMsgDataHandler::resetForTesting();
        WebScreenTest::TearDown();
    }
    QEVFindViewController* openTab()
    {
        auto* tab = push(new QEVFindViewController());
        return tab;
    }
    static QEVScriptedWebView* viewOf(QEVFindViewController* tab)
    {
        return qobject_cast<QEVScriptedWebView*>(tab->webView());
    }
    // Returns an empty string both when there is no indicator and when it is hidden, so comparing
    // with an empty string means that no wait is shown.
    static QString waitText(QWidget* screen)
    {
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        return hud && hud->isVisible() ? hud->text() : QString();
    }
    CountingRouter router;
};

} // namespace

TEST_F(FindTabTest, PortalForAGuestAndForAUser)
{
    const QString defaultPortal = portal(QStringLiteral("/apps/actlist/Index/activity2015")).toString();
    // User id 0 stands for a guest, who gets the default address without a token and a left button
    // leading to sign-in.
    QEVSetting::sharedSetting()->setUserId(0);
    QEVFindViewController* guestTab = openTab();
    EXPECT_EQ(guestTab->title(), QStringLiteral("发现"));
    ASSERT_EQ(viewOf(guestTab)->requestedLoads.size(), 1);
    EXPECT_EQ(viewOf(guestTab)->requestedLoads[0].toString(), defaultPortal);
    EXPECT_EQ(waitText(guestTab), QStringLiteral("加载中..."));
    viewOf(guestTab)->finishLoad();
    EXPECT_EQ(waitText(guestTab), QString());
    ASSERT_NE(guestTab->navigationLeftItem(), nullptr);
    Q_EMIT guestTab->navigationLeftItem()->triggered();
    EXPECT_EQ(router.signIn, 1);
    nav->popViewController(false);
    flushDeletes();

    // A signed-in user's portal carries the token, and the service's portal replaces the default.
    QEVSetting::sharedSetting()->setUserId(3001);
    // User and portal address are set before the tab opens, since the address is put together for
    // the load made on opening.
    QEVSetting::sharedSetting()->setAppURL(QStringLiteral("http://portal.falen.test/app"));
    QEVFindViewController* tab = openTab();
    EXPECT_EQ(tab->navigationLeftItem(), nullptr);
    const QString address = viewOf(tab)->requestedLoads.value(0).toString();
    ASSERT_TRUE(address.startsWith(QStringLiteral("http://portal.falen.test/app/sid/")))
        << address.toStdString();
    // What follows "/sid/" is the token. Reading it back with the configured key must give user id
    // 3001, which shows that the address carries the signed-in user and not just some text.
    const std::optional<QJsonObject> user = QEVUserToken::read(
        address.section(QStringLiteral("/sid/"), 1),
        FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->value(QStringLiteral("uid")).toInteger(), 3001);
}

TEST_F(FindTabTest, TappedLinkOpensOnePaymentPageAndTheTabStays)
{
    QEVFindViewController* tab = openTab();
    QEVScriptedWebView* view = viewOf(tab);
    view->finishLoad();
    const QUrl link(QStringLiteral("http://portal.falen.test/apps/reward/item/9"));
    // False means the tab's own view refuses the navigation. The link opens in a payment page
    // pushed on top, making three screens on the stack: the one below the tab, the tab and the
    // payment page.
    EXPECT_FALSE(view->tapLink(link));
    settle();
    auto* payPage = qobject_cast<QEVWXPayWebViewController*>(nav->topViewController());
    ASSERT_NE(payPage, nullptr);
    EXPECT_EQ(nav->viewControllers().size(), 3);
    EXPECT_EQ(payPage->request().url, link);
    EXPECT_TRUE(payPage->hidesBottomBarWhenPushed());
    EXPECT_EQ(view->history().size(), 1);
    // Other navigations of the portal load in the tab.
    EXPECT_TRUE(view->decideNavigation({link, QEVWebNavigationType::Other, true}));

    // Back on the tab, its start page loads again.
    nav->popViewController(false);
    flushDeletes();
    // One load from opening and one from reappearing after the payment page was popped.
    EXPECT_EQ(view->requestedLoads.size(), 2);
    EXPECT_EQ(waitText(tab), QStringLiteral("加载中..."));
}

TEST_F(FindTabTest, RefreshStopsOrReloadsAndTabChoiceClearsTheCount)
{
    QEVFindViewController* tab = openTab();
    QEVScriptedWebView* view = viewOf(tab);
    ASSERT_NE(tab->navigationRightItem(), nullptr);
    // The first load has not been finished, so the button stops it. With nothing loading any more,
    // the second press reloads.
    Q_EMIT tab->navigationRightItem()->triggered();
    EXPECT_EQ(view->stopCount, 1);
    EXPECT_EQ(view->reloadCount, 0);
    Q_EMIT tab->navigationRightItem()->triggered();
    EXPECT_EQ(view->reloadCount, 1);

    QEVAppMsgDataHandler::handler()->setUnreadFindAppMsgCount(4);
    // Choosing the tab in the tab bar counts as having seen its messages and takes the unread
    // count from 4 to 0.
    tab->didSelectTabBar();
    EXPECT_EQ(QEVAppMsgDataHandler::handler()->unreadFindAppMsgCount(), 0);
}
