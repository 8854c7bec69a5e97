// The hand-off page's two markers on the scripted page view.
#include "WebTestSupport.h"

#include "screens/web/QEVHandOffWebViewController.h"
#include "ui/QEVProgressHUD.h"

using falen::test::flushDeletes;
using falen::test::WebScreenTest;

namespace {

// Both tests that count sign-outs read these counters, so the shared setting starts each test with
// auto login on, a stored password and zero calls. A sign-out then shows as changed values as well
// as counts.
class HandOffTest : public WebScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the values written below are the ones in force when the
        // test body starts.
        WebScreenTest::SetUp();
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setIsAutoLogin(true);
        setting->setPassword(QStringLiteral("old-secret"));
        // The two hooks only count. They capture the fixture, so they may be called only while it
        // is alive.
        setting->hooks().loadLoginPage = [this] { ++signInShown; };
        setting->hooks().disconnect = [this] { ++disconnects; };
    }
    static QString noteOf(QEVViewController* screen)
    {
        // With no HUD on the screen the result is a null string, which differs from the Android
        // note, so callers need no separate check.
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        return hud ? hud->text() : QString();
    }
    int signInShown = 0;
    int disconnects = 0;
};

} // namespace

TEST_F(HandOffTest, MarkersOnTheWayThroughThePage)
{
    auto* page = push(new QEVHandOffWebViewController(
        QString::fromLatin1(kPortal) + QStringLiteral("/apps/share"), true));
    QEVScriptedWebView* view = pageOf(page);
    ASSERT_EQ(view->history().size(), 1);

    struct Case {
        QString url;
        bool allowed;
        bool androidNote;
    };
    // Lower-case "kvq" refuses an address whether it stands in the host, the path or the query,
    // but "KVQ1" passes, so the match is case-sensitive.
    const Case cases[] = {
        // The marker in the middle, or ending an address off the portal, is an ordinary page.
        {portal(QStringLiteral("/modpwd_success_to_login?next=1")).toString(), true, false},
        {QStringLiteral("http://news.example.org/modpwd_success_to_login"), true, false},
        {QStringLiteral("http://kvq.example.org/app"), false, true},
        {portal(QStringLiteral("/apps/kvq/42")).toString(), false, true},
        {portal(QStringLiteral("/apps/detail?id=kvq1")).toString(), false, true},
        {portal(QStringLiteral("/apps/detail?id=KVQ1")).toString(), true, false},
        // A token that happens to hold the letters is no Android link.
        {portal(QStringLiteral("/apps/p/sid/Ab-kvq_9")).toString(), true, false},
        // Let through by this page; the view itself never loads it.
        {QStringLiteral("webviewprogress:///complete"), true, false},
    };
    for (const Case& c : cases) {
        const QUrl url(c.url);
        // The page is asked directly, not through the view, so no row loads anything and the rows
        // stay independent.
        EXPECT_EQ(page->shouldStartLoad({url, QEVWebNavigationType::LinkClicked, true}), c.allowed)
            << c.url.toStdString();
        EXPECT_EQ(noteOf(page) == QStringLiteral("此应用目前仅支持安卓系统"), c.androidNote)
            << c.url.toStdString();
        // Each note is cleared before the next row. Otherwise the allowed "KVQ1" row could still
        // find the note left by the refused "kvq1" row.
        if (QEVProgressHUD* hud = QEVProgressHUD::lastIn(page))
            hud->hide(false);
        flushDeletes();
    }
    // This page's decision replaces the browser's: the completion address finishes nothing.
    EXPECT_LT(page->loadProgress().loadingProgress, 1.0f);
    EXPECT_FALSE(view->decideNavigation(
        {QUrl(QStringLiteral("webviewprogress:///complete")), QEVWebNavigationType::Other, false}));
    // Sign-out is deferred, as the next test shows, so pending work has to run before a zero count
    // means anything.
    settle();
    EXPECT_EQ(signInShown, 0);
    EXPECT_EQ(nav->topViewController(), page);
}

TEST_F(HandOffTest, PasswordChangedOnThePortalSignsOut)
{
    auto* page = push(new QEVHandOffWebViewController(
        QString::fromLatin1(kPortal) + QStringLiteral("/UserPwd/modify"), true));
    page->setSpecifiedTitle(QStringLiteral("修改密码"));
    QEVScriptedWebView* view = pageOf(page);
    view->finishLoad();
    settle();

    // The tapped address ends with the marker and lies on the portal, so the view refuses to load
    // it and the page starts the sign-out instead.
    EXPECT_FALSE(view->tapLink(portal(QStringLiteral("/UserPwd/modpwd_success_to_login"))));
    // Nothing happens inside the view's decision.
    EXPECT_EQ(signInShown, 0);
    settle();
    flushDeletes();
    QEVSetting* setting = QEVSetting::sharedSetting();
    // These three values together make the signed-out state: the "old-secret" password and the
    // auto login from SetUp are gone, and the user id is 0.
    EXPECT_TRUE(setting->password().isEmpty());
    EXPECT_FALSE(setting->isAutoLogin());
    EXPECT_EQ(setting->userId(), 0);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(signInShown, 1);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(HandOffTest, AFirstAndroidOnlyAddressLeavesAnEmptyPage)
{
    auto* page = push(new QEVHandOffWebViewController(
        QStringLiteral("http://apps.example.org/download?from=kvq")));
    QEVScriptedWebView* view = pageOf(page);
    // The query holds "kvq", so the very first load is refused before it reaches the history. An
    // ordinary first address leaves one entry, as the first test asserts.
    EXPECT_TRUE(view->history().isEmpty());
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(noteOf(page), QStringLiteral("此应用目前仅支持安卓系统"));
}
