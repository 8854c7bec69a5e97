// How the client opens addresses: the desktop first, and web pages the desktop cannot open in
// the client's own browser, on the selected tab or over a screen without a stack.
#include "ui/UiTestSupport.h"

#include "app/QEVClientURLOpener.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVWindow.h"

#include <gtest/gtest.h>

using falen::test::KeyWindowTest;

// Checks the client's URL opener against a desktop that records the addresses handed to it. A
// table pairs what the desktop can open with where the address should end up, and each row gets a
// fresh set of tabs, so one row's page cannot be taken for the next one's. Pending work is run
// before the controllers are inspected. The last part makes a plain controller the root, where the
// page is presented instead of pushed.
TEST_F(KeyWindowTest, ClientURLOpenerLeavesToTheDesktopWhatItOpensAndShowsOtherPagesItself)
{
    const QUrl page(QStringLiteral("https://apps.example.invalid/learn"));
    const QUrl call(QStringLiteral("tel://13800000002"));
    enum class Shown { Desktop, OnTheTab, Nowhere };
    // In the third row the desktop claims https but fails to open it, so openURL still answers
    // true by way of the client's own page, and the desktop's list stays empty. A tel address has
    // no such way out: both calls answer false.
    const struct {
        const char* what;
        QStringList desktopSchemes;
        bool desktopFails;
        QUrl url;
        bool opened;
        Shown shown;
    } cases[] = {
        {"a browser", {QStringLiteral("https")}, false, page, true, Shown::Desktop},
        {"no browser", {}, false, page, true, Shown::OnTheTab},
        {"a browser that does not start", {QStringLiteral("https")}, true, page, true,
         Shown::OnTheTab},
        {"no dialler", {}, false, call, false, Shown::Nowhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto desktop = std::make_shared<QEVRecordingURLOpener>();
        desktop->schemes = c.desktopSchemes;
        desktop->failsToOpen = c.desktopFails;
        QEVClientURLOpener opener(desktop);
        auto* root = new QEVViewController();
        auto* stack = new QEVNavigationViewController(root);
        auto* tabs = new QEVTabBarController();
        tabs->setViewControllers({stack});
        window->setRootViewController(tabs);

        EXPECT_EQ(opener.canOpenURL(c.url), c.opened);
        EXPECT_EQ(opener.openURL(c.url), c.opened);
        manual.runPending();
        EXPECT_EQ(desktop->opened.size(), c.shown == Shown::Desktop ? 1 : 0);
        // The stack starts with a plain QEVViewController, so this cast gives null unless a web
        // page was pushed on top of it.
        auto* shown = qobject_cast<QEVWebViewController*>(stack->topViewController());
        ASSERT_EQ(shown != nullptr, c.shown == Shown::OnTheTab);
        if (shown) {
            EXPECT_EQ(shown->request().url, c.url);
            EXPECT_TRUE(shown->hidesBottomBarWhenPushed());
        }
    }

    // Over a root without a stack (the sign-in screen) the page comes up in a stack of its own.
    auto* signIn = new QEVViewController();
    window->setRootViewController(signIn);
    auto desktop = std::make_shared<QEVRecordingURLOpener>();
    desktop->schemes.clear();
    // The opener is a temporary that is gone when this statement ends, so the work left for
    // runPending() cannot count on it.
    EXPECT_TRUE(QEVClientURLOpener(desktop).openURL(page));
    manual.runPending();
    auto* presented = qobject_cast<QEVNavigationViewController*>(signIn->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_NE(qobject_cast<QEVWebViewController*>(presented->topViewController()), nullptr);
}
