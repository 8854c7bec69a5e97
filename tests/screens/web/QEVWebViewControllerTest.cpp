// The browser screen on the scripted page view: the token rule of its initialisers, the load
// decision, the progress bar, titles, the left buttons and the more menu.
#include "WebTestSupport.h"

#include "foundation/QEVUserToken.h"
#include "foundation/platform/QEVPlatform.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVWebLoadingView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using falen::test::flushDeletes;
using falen::test::WebScreenTest;

namespace {

class WebViewControllerTest : public WebScreenTest {
protected:
    // Read from the configuration on each call, so the test decodes tokens with the configured key
    // and holds no copy that could drift from it.
    QString tokenKey() const { return FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")); }
};

} // namespace

// These screens are never pushed, so no page view is involved: the address is settled by the
// constructor alone.
TEST_F(WebViewControllerTest, InitialisersAddTheTokenOnlyWhereTheyShould)
{
    const QString page = QString::fromLatin1(kPortal) + QStringLiteral("/apps/points");
    QEVWebViewController plain(page);
    EXPECT_EQ(plain.url().toString(), page);

    QEVWebViewController signedIn(page, true);
    const QString address = signedIn.url().toString(QUrl::FullyEncoded);
    ASSERT_TRUE(address.startsWith(page + QStringLiteral("/sid/")));
    // The 5 skips the characters of "/sid/", leaving just the token. Reading it back, instead of
    // comparing text, checks its content without relying on its exact form.
    const std::optional<QJsonObject> user =
        QEVUserToken::read(address.mid(page.size() + 5), tokenKey());
    ASSERT_TRUE(user.has_value());
    // 3001 is the user that the fixture signs in.
    EXPECT_EQ(user->value(QStringLiteral("uid")).toInteger(), 3001);
    EXPECT_EQ(signedIn.request().url, signedIn.url());

    // The suffix is appended as it is: a page ending in a slash gets a double one, "/a/" becoming
    // "/a//sid/".
    EXPECT_TRUE(QEVWebViewController(portal(QStringLiteral("/a/")), true)
                    .url().toString().startsWith(QString::fromLatin1(kPortal) + QStringLiteral("/a//sid/")));
    // Someone else's page, and a request given as it is, never carry the token.
    const QUrl elsewhere(QStringLiteral("http://news.example.org/story?id=1"));
    EXPECT_EQ(QEVWebViewController(elsewhere, true).url(), elsewhere);
    EXPECT_EQ(QEVWebViewController(QEVURLRequest{portal(QStringLiteral("/x"))}).url(),
              portal(QStringLiteral("/x")));
    // A screen made from a request also starts without the action button.
    EXPECT_FALSE(QEVWebViewController(QEVURLRequest{portal(QStringLiteral("/x"))}).showActionButton());
}

// Asks the page view for a decision on each address and checks three things: the answer, whether
// the screen's own address moves, and what happens to the progress bar.
TEST_F(WebViewControllerTest, LoadDecisionTable)
{
    auto* web = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
    QEVScriptedWebView* page = pageOf(web);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->currentURL(), portal(QStringLiteral("/a")));

    // Follows means url() takes the new address and progress restarts at 0. Stays leaves both as
    // they were. Finishes keeps the address but fills the bar to 1.
    enum class Outcome { Follows, Stays, Finishes };
    struct Case {
        const char* url;
        QEVWebNavigationType type;
        bool mainFrame;
        bool allowed;
        Outcome outcome;
    };
    using T = QEVWebNavigationType;
    // The order of the rows matters: the two that change url() come last, so the screen is still
    // on /a for the rows before them, among them the one that differs from /a by its fragment
    // alone.
    const Case cases[] = {
        {"webviewprogress:///complete", T::Other, false, false, Outcome::Finishes},
        {"http://portal.falen.test/a#part", T::LinkClicked, true, true, Outcome::Stays},
        {"http://ads.example/frame", T::Other, false, true, Outcome::Stays},
        {"http://portal.falen.test/b", T::BackForward, true, true, Outcome::Stays},
        {"about:blank", T::Other, true, true, Outcome::Stays},
        {"falentest://open", T::LinkClicked, true, false, Outcome::Stays},
        {"file:///etc/passwd", T::Other, true, false, Outcome::Stays},
        {"javascript:alert(1)", T::LinkClicked, true, false, Outcome::Stays},
        {"tel:10086", T::LinkClicked, true, false, Outcome::Stays},
        {"data:text/html,<p>x</p>", T::Other, false, false, Outcome::Stays},
        // Bundled pages load only as the screen's own page, never from a page or its frames.
        {"qrc:/web/ParentAbout.html", T::LinkClicked, true, false, Outcome::Stays},
        {"qrc:/web/ParentAbout.html", T::Other, false, false, Outcome::Stays},
        {"https://other.example/b", T::LinkClicked, true, true, Outcome::Follows},
        {"http://portal.falen.test/c?x=1", T::Other, true, true, Outcome::Follows},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        const QUrl before = web->url();
        // The reset has to come first, since the bar does not go back from 1.0, where the
        // completion row leaves it. 0.3 lies between the two ends, so an untouched bar can be told
        // from a restarted or finished one.
        web->resetLoadProgress();
        web->setLoadingProgress(0.3f);
        EXPECT_EQ(page->decideNavigation({url, c.type, c.mainFrame}), c.allowed) << c.url;
        const float progress = web->loadProgress().loadingProgress;
        switch (c.outcome) {
        case Outcome::Follows:
            EXPECT_EQ(web->url(), url) << c.url;
            EXPECT_EQ(progress, 0.0f) << c.url;
            break;
        case Outcome::Stays:
            EXPECT_EQ(web->url(), before) << c.url;
            EXPECT_FLOAT_EQ(progress, 0.3f) << c.url;
            break;
        case Outcome::Finishes:
            EXPECT_EQ(web->url(), before) << c.url;
            EXPECT_EQ(progress, 1.0f) << c.url;
            break;
        }
    }
}

// Runs two loads on one screen: a simple one, then a page with two frames whose steps are checked
// number by number. The fade counter runs on through both.
TEST_F(WebViewControllerTest, ProgressRunsToTheWholePageAndFadesOnce)
{
    // A document that is complete when its load ends.
    auto* web = new QEVWebViewController(portal(QStringLiteral("/a")));
    // Both spies are attached before push(), because pushing starts the first load and its steps
    // 0.0 and 0.1 would otherwise be missed.
    QSignalSpy steps(web, &QEVWebViewController::loadingProgressChanged);
    QSignalSpy fades(web, &QEVWebViewController::loadingBarFaded);
    push(web);
    QEVScriptedWebView* page = pageOf(web);
    EXPECT_TRUE(web->loadingBarView()->isVisible());
    page->finishLoad();
    // The document's state comes back as a queued script answer, so the step to 1.0 is seen only
    // after the events have run.
    settle();
    QList<float> values;
    for (const QList<QVariant>& step : steps)
        values << step.at(0).toFloat();
    // 0.0 is the restart, 0.1 the load's start and 1.0 the complete document.
    EXPECT_EQ(values, QList<float>({0.0f, 0.1f, 1.0f}));
    EXPECT_EQ(fades.count(), 1);
    EXPECT_EQ(web->loadingBarView()->alpha(), 0.0);
    EXPECT_EQ(web->loadingBarView()->x(), 0);

    // Frames of a page that turns interactive first: the bar heads for 0.5, then 0.9, and the
    // page's load event finishes it through the completion address, which never loads.
    QEVScriptedWebView::Page interactive;
    interactive.readyState = QStringLiteral("interactive");
    // Set before the link is tapped, so that the load of /b finds a document that reports
    // "interactive" rather than "complete".
    page->setPage(portal(QStringLiteral("/b")), interactive);
    // Only the steps are cleared; the fades keep counting, which is why 2 is expected further
    // down.
    steps.clear();
    page->tapLink(portal(QStringLiteral("/b")));
    page->loadFrame(QUrl(QStringLiteral("http://portal.falen.test/f1")));
    page->loadFrame(QUrl(QStringLiteral("http://portal.falen.test/f2")));
    // The main page and its two frames make three loads.
    EXPECT_EQ(web->loadProgress().maxLoadCount, 3);
    page->finishLoad();
    settle();
    // The first finished load has brought the "interactive" answer, so the finishes after it aim
    // at 0.9 instead of 0.5.
    EXPECT_TRUE(web->loadProgress().interactive);
    page->finishLoad();
    settle();
    page->finishLoad();
    settle();
    EXPECT_TRUE(page->fireLoadEvent());
    settle();
    values.clear();
    for (const QList<QVariant>& step : steps)
        values << step.at(0).toFloat();
    // Each finished load moves the bar by the distance to its goal times the share of loads still
    // open. First: 0.1 + (0.5 - 0.1) * 2/3, about 0.367. Second: 0.367 + (0.9 - 0.367) * 1/3,
    // about 0.544. The third has 0 of 3 open, so it adds nothing and reports no step. The fifth
    // value comes from the load event.
    ASSERT_EQ(values.size(), 5);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], 0.1f);
    EXPECT_FLOAT_EQ(values[2], 0.1f + 0.4f * 2 / 3);
    EXPECT_FLOAT_EQ(values[3], values[2] + (0.9f - values[2]) / 3);
    EXPECT_FLOAT_EQ(values[4], 1.0f);
    EXPECT_EQ(fades.count(), 2);
    // The last recorded decision is the one on the completion address, and its answer is a refusal
    // although it has just filled the bar.
    EXPECT_FALSE(page->decisions.constLast().second);

    // Nothing moves the bar back from the whole page, and nothing fades it twice.
    page->loadFrame(QUrl(QStringLiteral("http://portal.falen.test/late")));
    page->finishLoad();
    page->fireLoadEvent();
    settle();
    EXPECT_EQ(web->loadProgress().loadingProgress, 1.0f);
    EXPECT_EQ(fades.count(), 2);
}

// Covers who wins between a title given to the screen and the document's own, at each stage of a
// load, and what a failed load shows.
TEST_F(WebViewControllerTest, TitlesWithAndWithoutAFixedTitle)
{
    QEVScriptedWebView::Page activity;
    activity.title = QStringLiteral("春季运动会");
    // "interactive" keeps two moments apart: the end of the load and the end of the progress. A
    // document that is already complete would reach both at once, and the fixed title could not be
    // checked in between.
    activity.readyState = QStringLiteral("interactive");

    auto* own = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
    // push() has already started the load of /a; the content set here is what that load ends with.
    pageOf(own)->setPage(portal(QStringLiteral("/a")), activity);
    pageOf(own)->finishLoad();
    settle();
    EXPECT_EQ(own->title(), QStringLiteral("春季运动会"));

    auto* fixed = new QEVWebViewController(portal(QStringLiteral("/a")));
    fixed->setSpecifiedTitle(QStringLiteral("修改密码"));
    push(fixed);
    QEVScriptedWebView* page = pageOf(fixed);
    page->setPage(portal(QStringLiteral("/a")), activity);
    EXPECT_EQ(fixed->title(), QStringLiteral("修改密码"));
    // A finished load keeps the fixed title, even though the document turned interactive.
    page->finishLoad();
    settle();
    EXPECT_EQ(fixed->title(), QStringLiteral("修改密码"));
    // The page's load event finishes the progress: the document's title shows...
    page->fireLoadEvent();
    settle();
    EXPECT_EQ(fixed->title(), QStringLiteral("春季运动会"));
    // ...until the next finished load.
    page->loadFrame(QUrl(QStringLiteral("http://portal.falen.test/frame")));
    // A frame's finished load is enough to bring the fixed title back.
    page->finishLoad();
    settle();
    EXPECT_EQ(fixed->title(), QStringLiteral("修改密码"));

    // A page that cannot load shows no document: whatever the engine names it (here the
    // address), the title stays the fixed one, or none.
    QEVScriptedWebView::Page unreachable;
    unreachable.title = QStringLiteral("127.0.0.1");
    for (const QString& fixedTitle : {QStringLiteral("找回密码"), QString()}) {
        auto* failing = new QEVWebViewController(portal(QStringLiteral("/down")));
        // The null text stands for a screen that never got a fixed title, which is not the same as
        // setting an empty one.
        if (!fixedTitle.isNull())
            failing->setSpecifiedTitle(fixedTitle);
        push(failing);
        pageOf(failing)->setPage(portal(QStringLiteral("/down")), unreachable);
        pageOf(failing)->failLoad();
        settle();
        EXPECT_EQ(failing->title(), fixedTitle);
        // A failed load fills the bar too, so it does not stay on the screen half way.
        EXPECT_EQ(failing->loadProgress().loadingProgress, 1.0f);
    }
}

// Walks one screen to a second page and back, watching the left buttons change with the page's
// history, then leaves by each of the two buttons.
TEST_F(WebViewControllerTest, BackGoesThroughThePageThenCloseLeaves)
{
    auto* web = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
    QEVScriptedWebView* page = pageOf(web);
    page->finishLoad();
    settle();
    EXPECT_EQ(web->backButton()->text(), QStringLiteral("返回"));
    EXPECT_TRUE(web->closeButton()->isHidden());
    // One button takes 60; once "关闭" joins it below, the item has to grow to 120.
    EXPECT_EQ(web->navigationLeftItem()->customView()->width(), 60);

    // A long page title stays off "关闭": it ends in "…" before the buttons.
    QEVScriptedWebView::Page longTitle;
    longTitle.title = QStringLiteral("二〇二六年秋季学期家长开放日活动安排与报名须知");
    page->setPage(portal(QStringLiteral("/b")), longTitle);
    // Following a link gives the page a history to go back through, and that makes "关闭" appear.
    page->tapLink(portal(QStringLiteral("/b")));
    page->finishLoad();
    settle();
    EXPECT_FALSE(web->closeButton()->isHidden());
    EXPECT_EQ(web->closeButton()->text(), QStringLiteral("关闭"));
    EXPECT_EQ(web->navigationLeftItem()->customView()->width(), 120);
    QEVNavigationBar* bar = nav->navigationBar();
    // The bar keeps the full title and shortens only the text it shows.
    EXPECT_EQ(bar->title(), longTitle.title);
    EXPECT_TRUE(bar->shownTitle().endsWith(QChar(0x2026)));
    // Takes the label that findChild() comes upon first, so this relies on that being the title's
    // label. Another QLabel added to the bar could be picked up instead.
    auto* shown = bar->findChild<QLabel*>();
    ASSERT_NE(shown, nullptr);
    const QFontMetrics metrics(shown->font());
    // The text is centred in its label, so its left edge is the label's centre less half the
    // text's width: with a centre at 200 and a width of 120 it is 140. The label's own left edge
    // would not do, as the label may be wider than its text.
    const int textLeft = shown->geometry().center().x() - metrics.horizontalAdvance(shown->text()) / 2;
    // Mapped to the bar's coordinates to match the text's edge; adding the button's width of 60
    // gives its right edge.
    EXPECT_GT(textLeft, web->closeButton()->mapTo(bar, QPoint(0, 0)).x() + 60);
    web->backButton()->click();
    EXPECT_EQ(page->currentURL(), portal(QStringLiteral("/a")));
    // The button goes back through the view's history, so the step reaches the load decision as
    // BackForward and not as a new link.
    EXPECT_EQ(page->decisions.constLast().first.type, QEVWebNavigationType::BackForward);
    EXPECT_TRUE(web->closeButton()->isHidden());
    EXPECT_EQ(nav->topViewController(), web);

    // With history, "关闭" leaves at once; without, "返回" does.
    page->tapLink(portal(QStringLiteral("/b")));
    web->closeButton()->click();
    EXPECT_EQ(nav->topViewController(), root);
    auto* second = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
    second->backButton()->click();
    EXPECT_EQ(nav->topViewController(), root);
}

// The page offers its share data through a script function, asked after a finished load. One
// screen serves the whole table, so a row without usable data also shows that the values of the
// row before are dropped.
TEST_F(WebViewControllerTest, ShareDataFromThePage)
{
    auto* web = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
    QEVScriptedWebView* page = pageOf(web);
    struct Case {
        QVariant result;
        QString title;
        QString url;
    };
    // The script may hand back an object instead of JSON text; this one arrives as a map and is
    // read the same way.
    QVariantMap object{{QStringLiteral("title"), QStringLiteral("报名")},
                       {QStringLiteral("url"), QStringLiteral("http://h/x")}};
    // A null text means there is nothing to share, an empty one that the data came without that
    // member. QStringLiteral("") is empty but not null, which keeps the two apart.
    const Case cases[] = {
        {QStringLiteral(R"({"title":"运动会","url":"http://h/s"})"), QStringLiteral("运动会"),
         QStringLiteral("http://h/s")},
        // Numbers as their text, a missing member as the empty text.
        {QStringLiteral(R"({"title":12})"), QStringLiteral("12"), QStringLiteral("")},
        {object, QStringLiteral("报名"), QStringLiteral("http://h/x")},
        // Not JSON, a JSON list, or no such function: nothing to share.
        {QStringLiteral("not json"), QString(), QString()},
        {QStringLiteral("[1,2]"), QString(), QString()},
        {QVariant(), QString(), QString()},
    };
    for (const Case& c : cases) {
        page->setScriptResult(QStringLiteral("getShareToWeChat()"), c.result);
        // A new load is needed for each row, because the answer set above is fetched when a load
        // finishes.
        page->tapLink(portal(QStringLiteral("/a")));
        page->finishLoad();
        settle();
        EXPECT_EQ(web->shareTitle(), c.title);
        EXPECT_EQ(web->shareURLString(), c.url);
        // QString's comparison treats null and empty as equal, so the line above cannot tell them
        // apart and this check is needed.
        EXPECT_EQ(web->shareURLString().isNull(), c.url.isNull());
    }
}

// The WeChat items need both a signed-in user and a link that is not empty: each refused row lacks
// one of the two, while items 3 and 4 are offered in each case.
TEST_F(WebViewControllerTest, MoreMenuOffersWeChatOnlyToASignedInUserWithALink)
{
    struct Case {
        qint64 userId;
        QVariant share;
        bool weChatItems;
    };
    const QVariant link = QStringLiteral(R"({"title":"运动会","url":"http://portal.falen.test/s"})");
    const Case cases[] = {
        {3001, link, true},
        {0, link, false},
        {3001, QVariant(), false},
        {3001, QStringLiteral(R"({"title":"运动会","url":""})"), false},
    };
    for (const Case& c : cases) {
        // Replaces the user 3001 from SetUp(); 0 stands for nobody signed in.
        QEVSetting::sharedSetting()->setUserId(c.userId);
        auto* web = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
        pageOf(web)->setScriptResult(QStringLiteral("getShareToWeChat()"), c.share);
        pageOf(web)->finishLoad();
        // The share data arrives as a queued answer, and the menu has to be opened after it for
        // the WeChat items to be there.
        settle();
        web->tapMore();
        QEVWebActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        // itemButton() gives null for an item that the sheet does not offer.
        EXPECT_EQ(sheet->itemButton(0) != nullptr, c.weChatItems) << c.userId;
        EXPECT_EQ(sheet->itemButton(1) != nullptr, c.weChatItems) << c.userId;
        EXPECT_NE(sheet->itemButton(3), nullptr);
        EXPECT_NE(sheet->itemButton(4), nullptr);
        // "返回主页" pops the page.
        sheet->itemButton(4)->click();
        flushDeletes();
        EXPECT_EQ(nav->topViewController(), root);
    }
}

// Goes through the menu's items on one loaded page: sharing twice, refreshing, sharing without
// WeChat, and finally going home from a screen that has nothing below it.
TEST_F(WebViewControllerTest, MenuItemsShareRefreshAndStay)
{
    auto* web = push(new QEVWebViewController(portal(QStringLiteral("/a"))));
    QEVScriptedWebView* page = pageOf(web);
    page->setScriptResult(QStringLiteral("getShareToWeChat()"),
                          QStringLiteral(R"({"title":"运动会","url":"http://portal.falen.test/s"})"));
    page->finishLoad();
    settle();

    // The item numbers equal the scene values they send, 0 and 1, which the loop over the sent
    // requests relies on.
    for (const qint64 item : {0, 1}) {
        web->tapMore();
        shownSheet()->itemButton(item)->click();
        flushDeletes();
    }
    // Has to be an ASSERT, as the loop below indexes both requests.
    ASSERT_EQ(platform.weChat->sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // std::get throws if another kind of request was sent, which fails the test.
        const auto& request = std::get<QEVWeChatSendMessageRequest>(platform.weChat->sent[i]);
        EXPECT_EQ(int(request.scene), int(i));
        EXPECT_EQ(request.message.title, QStringLiteral("运动会"));
        EXPECT_EQ(std::get<QEVWeChatWebpageObject>(request.message.mediaObject).webpageUrl,
                  QStringLiteral("http://portal.falen.test/s"));
        EXPECT_FALSE(request.message.thumbImage.isNull());
    }

    web->tapMore();
    shownSheet()->itemButton(3)->click();
    EXPECT_EQ(page->reloadCount, 1);

    // Without WeChat the user is told and nothing is sent.
    QEVPlatform::setWeChat(nullptr);
    web->tapMore();
    shownSheet()->itemButton(0)->click();
    const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), QStringLiteral("提示"));
    EXPECT_EQ(alerts[0]->message(), QStringLiteral("您尚未安装微信，不可使用此功能"));
    EXPECT_EQ(alerts[0]->buttonTitles(), QStringList{QStringLiteral("确定")});
    // Still the two requests from the start of the test.
    EXPECT_EQ(platform.weChat->sent.size(), 2u);
    alerts[0]->buttonAt(0)->click();

    // The stack's first screen stays where it is.
    auto* first = new QEVWebViewController(portal(QStringLiteral("/a")));
    // Replaces the fixture's whole stack, so from here on the new screen's own navigation
    // controller is asked rather than nav. shownSheet() searches the window and keeps working.
    window->setRootViewController(new QEVNavigationViewController(first));
    first->tapMore();
    shownSheet()->itemButton(4)->click();
    flushDeletes();
    EXPECT_EQ(first->navigationController()->topViewController(), first);
}
