// The parent's client against the local service, with study and discovery portals of the test's
// own: a page that sets itself going after any press or key starts nothing of the parent's,
// whose own taps on its links still do; a refused link and a page that cannot load keep the
// browser's menu and say so; a link to a file and a script named as the portal say they cannot
// open here; a refusal (no WeChat for the paid item, an app only for Android) leaves its page
// empty; a double tap opens one page.
#include "EndToEndTest.h"
#include "LoopbackPages.h"

#include "foundation/Utils.h"
#include "screens/forum/QEVTopicAppShareView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/web/QEVFindViewController.h"
#include "screens/web/QEVHandOffWebViewController.h"
#include "screens/web/QEVPortalViewController.h"
#include "screens/web/QEVShareWebViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "support/WindowPointer.h"
#include "ui/LocalHttpServer.h"
#include "ui/QEVImages.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/QEVWebEngineModule.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebLoadFailedView.h"
#include "ui/QEVWebLoadingView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>


using falen::test::flushDeletes;
using falen::test::LocalHttpServer;
using namespace falen::test::loopbackPages;

namespace {

constexpr int kStudyTab = 2;
constexpr int kFindTab = 3;

// The parent's client against the local service, whose study and discovery portals are pages of
// the test's own server that try to act on their own.
class PortalPagesEndToEndTest : public falen::test::EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        QEVWebView::setFactory({});
    }
    void TearDown() override
    {
        EndToEndTest::TearDown();
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
        QEVStudyViewController::setPhotoAnswerFactory({});
    }
    //! The demo school whose portals are `study` and `discovery` on the test's server (or, for
    //! `discovery`, the address itself when it names no page of it); the demo parent signed in.
    void signInWithPortals(const QString& study, const QString& discovery,
                           const std::function<void(QJsonObject&)>& edit = {})
    {
        const QString px = pages.url(study).toString();
        const QString app = discovery.startsWith(QLatin1Char('/'))
                                ? pages.url(discovery).toString()
                                : discovery;
        startServer(falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("hostile-portals.json"), [&](QJsonObject& fixture) {
                fixture.insert(QStringLiteral("service"),
                               QJsonObject{{QStringLiteral("pxURL"), px},
                                           {QStringLiteral("appURL"), app}});
                if (edit)
                    edit(fixture);
            }));
        launch();
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs));
    }
    //! The tab's portal, loaded afresh as a parent gets it: another tab, then this one.
    template <typename Portal>
    Portal* showTab(int tab)
    {
        // The page shown last must not pass for the portal loaded afresh.
        if (auto* shown = qobject_cast<Portal*>(stackOf(tab)->topViewController()))
            evaluate(shown->webView(), shown, QStringLiteral("document.title='leaving'"));
        tapTab(tab == 0 ? 1 : 0);
        tapTab(tab);
        auto* portal = qobject_cast<Portal*>(stackOf(tab)->topViewController());
        EXPECT_NE(portal, nullptr);
        if (portal) {
            EXPECT_TRUE(waitForTitle(portal->webView(), portal, {QStringLiteral("portal")}));
            // The wait over the tab goes with the load.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !portal->webView()->isLoading(); }, kWaitMs));
        }
        return portal;
    }
    //! The study portal's link "article" tapped: the page it opens, once it shows the article.
    QEVShareWebViewController* openArticle()
    {
        auto* study = showTab<QEVStudyViewController>(kStudyTab);
        if (!study)
            return nullptr;
        QEVNavigationViewController* stack = stackOf(kStudyTab);
        tapOn(study->webView(), study, QStringLiteral("article"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return qobject_cast<QEVShareWebViewController*>(stack->topViewController()); },
            kWaitMs));
        auto* article = qobject_cast<QEVShareWebViewController*>(stack->topViewController());
        if (article) {
            EXPECT_TRUE(waitForTitle(article->webView(), article, {QStringLiteral("article")}));
        }
        return article;
    }
    //! The page's menu from its right-hand button once the page offers one: the sheet, with
    //! its "刷新" (the fourth item), else null.
    QEVWebActionSheet* openPageMenu(QEVViewController* page)
    {
        if (!QTest::qWaitFor([&] { return page->navigationRightItem() != nullptr; }, kWaitMs))
            return nullptr;
        tapBarButton(page);
        auto* sheet = window()->findChild<QEVWebActionSheet*>();
        return sheet && sheet->itemButton(3) ? sheet : nullptr;
    }
    //! A finger's tap on the element, held as long as a finger's is.
    void tapOn(QEVWebView* view, QObject* context, const QString& id)
    {
        falen::test::WindowPointer finger(window());
        const QPoint at = elementPoint(view, context, id);
        finger.press(at);
        QTest::qWait(80);
        finger.release(at);
    }
    //! A finger drawn 90 points down from the element.
    void dragFrom(QEVWebView* view, QObject* context, const QString& id)
    {
        falen::test::WindowPointer finger(window());
        const QPoint at = elementPoint(view, context, id);
        finger.drag(at, at + QPoint(0, 90));
    }
    int authorityRequests()
    {
        return int(m_server->log().count(QLatin1String("web app authority request")));
    }
    //! Whatever the page set off reached its end: its script's page arrived in the tab.
    void waitForThePagesOwnNavigation(QEVWebView* view, QObject* context)
    {
        EXPECT_TRUE(waitForTitle(view, context, {QStringLiteral("arrived")}));
        QTest::qWait(300);
        QCoreApplication::processEvents();
    }

    //! From now on, what the engine reports of the loads of the view's page, the ones refused
    //! included, of which the view itself tells nothing.
    void recordLoads(QEVWebView* view)
    {
        auto* engine = qobject_cast<QEVWebEngineView*>(view);
        ASSERT_NE(engine, nullptr);
        QWebEnginePage* page = engine->engineView()->page();
        QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                         [this](const QWebEngineLoadingInfo& info) {
                             m_loads.append({info.url().path(),
                                             info.status()
                                                 != QWebEngineLoadingInfo::LoadStartedStatus});
                         });
    }
    //! Whether the engine's last report of a recorded load of a path under `prefix` is its end,
    //! refused, failed or loaded: all that load was to ask for or show has come by then.
    bool loadEnded(const QString& prefix) const
    {
        for (auto it = m_loads.crbegin(); it != m_loads.crend(); ++it) {
            if (it->path.startsWith(prefix))
                return it->ended;
        }
        return false;
    }

    LocalHttpServer pages;

private:
    struct Load {
        QString path;
        bool ended = false;
    };
    QList<Load> m_loads;
};

// A companion-app link whose payload names the demo partner app.
QString launchPath()
{
    const QString tokenKey = FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
    const QJsonObject app{{QStringLiteral("appId"), QStringLiteral("1001")},
                          {QStringLiteral("appkey"), QStringLiteral("demoapp1001")}};
    return QStringLiteral("/apps/open/qph_open_app?")
           + *Utils::webSafeAES256EncryptWithPlainText(
               QString::fromUtf8(QJsonDocument(app).toJson(QJsonDocument::Compact)), tokenKey,
               tokenKey);
}

// A portal page of two links that, besides, sends the page itself to one of `targets` (in turn)
// a moment after any press on it, at once on any key, and by a timer once per session.
QByteArray hostilePortal(const QList<QPair<QString, QString>>& links, const QStringList& targets)
{
    QString body;
    for (const auto& [id, href] : links)
        body += QStringLiteral("<a id='%1' href='%2' style='display:block;height:70px'>%1</a>")
                    .arg(id, href);
    QStringList quoted;
    for (const QString& target : targets)
        quoted << QStringLiteral("'%1'").arg(target);
    body += QStringLiteral(
                "<div id='empty' style='height:260px'>空白</div><input id='field'>"
                "<script>var targets=[%1],next=0;"
                "function go(){location.href=targets[next];next=(next+1)%targets.length;}"
                "document.addEventListener('pointerdown',function(e){"
                "if(e.target.id!='field')setTimeout(go,600);});"
                "document.addEventListener('keydown',go);"
                "if(!sessionStorage.getItem('timer')){sessionStorage.setItem('timer','1');"
                "setTimeout(go,300);}</script>")
                .arg(quoted.join(QLatin1Char(',')));
    return html(QStringLiteral("<title>portal</title>"), body).body;
}

} // namespace

TEST_F(PortalPagesEndToEndTest, OnlyTheParentsTapOnTheLinkLaunchesAsksOrPays)
{
    const QString launch = launchPath();
    const QString photo = QStringLiteral("/apps/take_photo_to_get_answer");
    pages.setAnswerUnder(QStringLiteral("/portal/"),
                         {200, hostilePortal({{QStringLiteral("app"), launch},
                                              {QStringLiteral("photo"), photo}},
                                             {launch, photo}),
                          "text/html; charset=utf-8"});
    pages.setAnswer(launch, html(QStringLiteral("<title>arrived</title>")));
    pages.setAnswer(photo, html(QStringLiteral("<title>arrived</title>")));
    pages.setAnswerUnder(QStringLiteral("/shop/"),
                         html(QStringLiteral("<title>portal</title>"),
                              QStringLiteral("<a id='order' href='/order'>绘本</a>")));
    ASSERT_NO_FATAL_FAILURE(signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/shop")));
    QEVNavigationViewController* studyStack = stackOf(kStudyTab);
    const auto nothingOpened = [&] {
        EXPECT_EQ(authorityRequests(), 0);
        EXPECT_EQ(studyStack->viewControllers().size(), 1);
        EXPECT_EQ(studyStack->presentedViewController(), nullptr);
    };

    // The page's timer: its navigation is the page's own, and loads in the tab as a page.
    tapTab(kStudyTab);
    auto* study = qobject_cast<QEVStudyViewController*>(studyStack->topViewController());
    ASSERT_NE(study, nullptr);
    waitForThePagesOwnNavigation(study->webView(), study);
    nothingOpened();

    // A drag on an empty spot, a drag from a link, a tap on an empty spot and a key: each sets
    // the page going, and nothing of the parent's starts.
    const std::function<void(QEVStudyViewController*)> acts[] = {
        [&](QEVStudyViewController* s) { dragFrom(s->webView(), s, QStringLiteral("empty")); },
        [&](QEVStudyViewController* s) { dragFrom(s->webView(), s, QStringLiteral("app")); },
        [&](QEVStudyViewController* s) { tapOn(s->webView(), s, QStringLiteral("empty")); },
        [&](QEVStudyViewController* s) {
            tapOn(s->webView(), s, QStringLiteral("field"));
            QTest::keyClick(window()->windowHandle(), Qt::Key_A);
        },
    };
    for (const auto& act : acts) {
        study = showTab<QEVStudyViewController>(kStudyTab);
        ASSERT_NE(study, nullptr);
        act(study);
        waitForThePagesOwnNavigation(study->webView(), study);
        nothingOpened();
    }

    // The parent's own taps on the links launch the partner app and open photo questions, once
    // each, though the page sets itself going after each press as well.
    study = showTab<QEVStudyViewController>(kStudyTab);
    tapOn(study->webView(), study, QStringLiteral("app"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return authorityRequests() == 1; }, kWaitMs));
    waitForThePagesOwnNavigation(study->webView(), study);
    EXPECT_EQ(authorityRequests(), 1);
    EXPECT_EQ(studyStack->presentedViewController(), nullptr);
    study = showTab<QEVStudyViewController>(kStudyTab);
    tapOn(study->webView(), study, QStringLiteral("photo"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_animations->runPending();
            return studyStack->presentedViewController() != nullptr;
        },
        kWaitMs));
    EXPECT_EQ(authorityRequests(), 1);
    studyStack->dismissViewController(false);
    flushDeletes();

    // The payment page, on the payment host: a press elsewhere on the order sends the page to
    // the pay address by script, which pays nothing; the parent's tap on the pay link pays once.
    FalenConfig::instance().set(QStringLiteral("web/paymentBase"), pages.url(QString()).toString());
    const QString pay = QEVWXPayWebViewController::appPayAddress()
                        + QStringLiteral("wx20261214falen0001&order_no=1001");
    pages.setAnswer(QStringLiteral("/order"),
                    html(QStringLiteral("<title>order</title>"),
                         QStringLiteral("<a id='pay' href='%1' style='display:block;height:70px'>"
                                        "微信支付</a><div id='empty' style='height:300px'></div>"
                                        "<script>document.addEventListener('mousedown',"
                                        "function(){setTimeout(function(){location.href='%1';"
                                        "document.title='tried';},600);});</script>")
                             .arg(pay)));
    auto* find = showTab<QEVFindViewController>(kFindTab);
    ASSERT_NE(find, nullptr);
    tapOn(find->webView(), find, QStringLiteral("order"));
    QEVNavigationViewController* findStack = stackOf(kFindTab);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<QEVWXPayWebViewController*>(findStack->topViewController()); },
        kWaitMs));
    auto* order = qobject_cast<QEVWXPayWebViewController*>(findStack->topViewController());
    ASSERT_TRUE(waitForTitle(order->webView(), order, {QStringLiteral("order")}));
    tapOn(order->webView(), order, QStringLiteral("empty"));
    ASSERT_TRUE(waitForTitle(order->webView(), order, {QStringLiteral("tried")}));
    QTest::qWait(300);
    EXPECT_TRUE(m_platform->weChat->sent.empty());
    tapOn(order->webView(), order, QStringLiteral("pay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_platform->weChat->sent.empty(); }, kWaitMs));
    QTest::qWait(1000);
    ASSERT_EQ(m_platform->weChat->sent.size(), 1u);
    EXPECT_EQ(std::get<QEVWeChatPayRequest>(m_platform->weChat->sent[0]).prepayId,
              QStringLiteral("wx20261214falen0001"));
}

TEST_F(PortalPagesEndToEndTest, ARefusedLinkOrAPageThatCannotLoadKeepsTheMenuAndSaysSo)
{
    pages.setAnswerUnder(QStringLiteral("/portal/"),
                         html(QStringLiteral("<title>portal</title>"),
                              QStringLiteral("<a id='article' href='/article' "
                                             "style='display:block;height:70px'>文章</a>")));
    pages.setAnswer(
        QStringLiteral("/article"),
        html(QStringLiteral("<title>article</title><script>function getShareInfo(){"
                            "return JSON.stringify({title:'文章',url:location.href});}</script>"),
             QStringLiteral("<a id='other' href='otherapp://open?id=1' "
                            "style='display:block;height:70px'>打开其他应用</a>"
                            "<a id='own' href='falenparent://?sid=abc' "
                            "style='display:block;height:70px'>打开家长端</a>"
                            "<a id='broken' href='http://127.0.0.1:9/gone' "
                            "style='display:block;height:70px'>打不开的网页</a>")));
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/portal")));
    QEVShareWebViewController* article = openArticle();
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return article->navigationRightItem() != nullptr; },
                                kWaitMs));
    const QUrl shown = article->webView()->currentURL();

    // Another program's link and the client's own: the page and its menu stay, a note says why.
    for (const char* link : {"other", "own"}) {
        SCOPED_TRACE(link);
        tapOn(article->webView(), article, QString::fromLatin1(link));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return falen::test::shownNote(article) == QEVWebView::linkRefusedNote(); },
            kWaitMs));
        QTest::qWait(300);
        QCoreApplication::processEvents();
        EXPECT_NE(article->navigationRightItem(), nullptr);
        EXPECT_EQ(article->webView()->currentURL(), shown);
        EXPECT_FALSE(article->webView()->loadFailedView()->isVisible());
        m_timeline->advance(2000);
    }

    // A page that cannot load: the bar runs out and goes, the page says so, "刷新" is at hand.
    tapOn(article->webView(), article, QStringLiteral("broken"));
    QEVWebLoadFailedView* failed = article->webView()->loadFailedView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->isVisible(); }, kWaitMs));
    EXPECT_EQ(failed->titleLabel()->text(), QStringLiteral("网页无法打开"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_animations->runPending();
            return article->loadProgress().loadingProgress == 1.0f
                   && article->loadingBarView()->alpha() == 0;
        },
        kWaitMs));
    saveScreenshot(QStringLiteral("browser-page-cannot-load.png"));
    QEVWebActionSheet* sheet = openPageMenu(article);
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->itemButton(4), nullptr);
    // The note has nothing to share, and the article before it is not what shows.
    EXPECT_EQ(sheet->itemButton(0), nullptr);
    EXPECT_EQ(sheet->itemButton(1), nullptr);
}

// The study tab's powers are its portal's: a link the parent cannot see, a link whose address the
// page swaps as her finger goes down, and a companion link on a page of another site that the
// portal's script took the tab to, launch nothing and open no screen; neither does a long press
// on the portal's own companion link, whose tap launches the partner app once.
TEST_F(PortalPagesEndToEndTest, OnlyALinkTheParentSeesOnThePortalItselfLaunches)
{
    const QString launch = launchPath();
    const QString photo = QStringLiteral("/apps/take_photo_to_get_answer");
    LocalHttpServer elsewhere;
    for (LocalHttpServer* server : {&pages, &elsewhere}) {
        server->setAnswer(launch, html(QStringLiteral("<title>arrived</title>")));
        server->setAnswer(photo, html(QStringLiteral("<title>arrived</title>")));
    }
    const QString block = QStringLiteral("style='display:block;height:60px'");
    pages.setAnswerUnder(
        QStringLiteral("/portal/"),
        html(QStringLiteral("<title>portal</title>"),
             QStringLiteral("<a id='app' href='%1' %3>同步练习</a>"
                            "<a id='swap' href='/reading' %3>亲子阅读</a>"
                            "<div id='veiled' %3 onclick=\"location.href='/veiled'\">活动</div>"
                            "<div id='away' %3 onclick=\"location.href='%2'\">推荐</div>"
                            "<script>var swap=document.getElementById('swap');"
                            "['pointerdown','touchstart','mousedown'].forEach(function(type){"
                            "swap.addEventListener(type,function(){swap.href='%1';});});"
                            "</script>")
                 .arg(launch, elsewhere.url(QStringLiteral("/foreign")).toString(), block)));
    pages.setAnswer(QStringLiteral("/veiled"),
                    html(QStringLiteral("<title>veiled</title>"),
                         QStringLiteral("<p>空白处</p><a id='veil' href='%1' style='position:fixed;"
                                        "left:0;top:0;width:100%;height:100%;opacity:0'>x</a>")
                             .arg(launch)));
    elsewhere.setAnswer(QStringLiteral("/foreign"),
                        html(QStringLiteral("<title>foreign</title>"),
                             QStringLiteral("<a id='app' href='%1' %3>同步练习</a>"
                                            "<a id='photo' href='%2' %3>拍照答疑</a>")
                                 .arg(launch, photo, block)));
    int photoQuestions = 0;
    QEVStudyViewController::setPhotoAnswerFactory([&]() -> QEVViewController* {
        ++photoQuestions;
        return nullptr;
    });
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/portal")));
    QEVNavigationViewController* stack = stackOf(kStudyTab);
    const auto nothingOpened = [&] {
        EXPECT_EQ(authorityRequests(), 0);
        EXPECT_EQ(photoQuestions, 0);
        EXPECT_EQ(stack->viewControllers().size(), 1);
        EXPECT_EQ(stack->presentedViewController(), nullptr);
    };
    // Goes from the portal to one of its pages by the element's script.
    const auto visit = [&](QEVStudyViewController* study, const char* spot, const char* title) {
        tapOn(study->webView(), study, QString::fromLatin1(spot));
        EXPECT_TRUE(waitForTitle(study->webView(), study, {QString::fromLatin1(title)}));
    };

    struct Case {
        const char* name;
        //! The page of the tab the link is on: the portal, or where the spot's script goes.
        const char* spot;
        const char* title;
        const char* link;
    };
    const Case cases[] = {
        {"a link swapped as the finger goes down", nullptr, nullptr, "swap"},
        {"an invisible link over the whole page", "veiled", "veiled", "veil"},
        {"a companion link on another site", "away", "foreign", "app"},
        {"a photo question on another site", "away", "foreign", "photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* study = showTab<QEVStudyViewController>(kStudyTab);
        ASSERT_NE(study, nullptr);
        if (c.spot)
            visit(study, c.spot, c.title);
        tapOn(study->webView(), study, QString::fromLatin1(c.link));
        // The link loads in the tab as any page of the page's own does.
        waitForThePagesOwnNavigation(study->webView(), study);
        nothingOpened();
    }

    // A long press on the portal's own companion link is no tap.
    auto* study = showTab<QEVStudyViewController>(kStudyTab);
    ASSERT_NE(study, nullptr);
    falen::test::WindowPointer finger(window());
    const QPoint link = elementPoint(study->webView(), study, QStringLiteral("app"));
    finger.hold(link, 1200);
    finger.release(link);
    QTest::qWait(1500);
    nothingOpened();
    EXPECT_EQ(evaluate(study->webView(), study, QStringLiteral("document.title")).toString(),
              QStringLiteral("portal"));

    // The parent's tap on it launches, once.
    tapOn(study->webView(), study, QStringLiteral("app"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return authorityRequests() > 0; }, kWaitMs));
    QTest::qWait(1000);
    EXPECT_EQ(authorityRequests(), 1);
    EXPECT_EQ(stack->viewControllers().size(), 1);
}

// A page that failed loads again with "刷新", once its server is up; an address the browser does
// not open, given by a link, by a server's answer to one, or by a server's answer to the
// browser's first load, leaves the parent on the page she was on and says so; a drag scrolls a
// tall page.
TEST_F(PortalPagesEndToEndTest, RefreshRetriesAndARefusedAddressLeavesThePageAsItWas)
{
    LocalHttpServer late;
    late.setAnswer(QStringLiteral("/late"),
                   html(QStringLiteral("<title>late</title>"),
                        QStringLiteral("<div style='height:4000px'>长文章</div>")));
    late.stop();
    pages.setAnswer(QStringLiteral("/bounce"),
                    {302, QByteArray(), "text/html", "falenparent://?sid=abc"});
    const QString block = QStringLiteral("style='display:block;height:60px'");
    pages.setAnswerUnder(QStringLiteral("/portal/"),
                         html(QStringLiteral("<title>portal</title>"),
                              QStringLiteral("<a id='bounce' href='/bounce' %1>活动报名</a>"
                                             "<a id='bouncePay' href='/bounce-pay' %1>绘本</a>"
                                             "<a id='article' href='/article' %1>文章</a>")
                                  .arg(block)));
    pages.setAnswer(QStringLiteral("/article"),
                    html(QStringLiteral("<title>article</title>"),
                         QStringLiteral("<a id='data' href='data:text/html,<title>x</title>' %2>"
                                        "图片</a>"
                                        "<a id='file' href='file:///etc/hostname' %2>附件</a>"
                                        "<a id='bounce' href='/bounce' %2>报名</a>"
                                        "<a id='bouncePay' href='/bounce-pay' %2>购买</a>"
                                        "<a id='late' href='%1' %2>下一篇</a>")
                             .arg(late.url(QStringLiteral("/late")).toString(), block)));
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/portal")));
    pages.setAnswer(QStringLiteral("/bounce-pay"),
                    {302, QByteArray(), "text/html",
                     (QEVWXPayWebViewController::appPayAddress() + QStringLiteral("wx1"))
                         .toUtf8()});
    const QString refused = QEVWebView::linkRefusedNote();

    // A link the server sends to the client's own address, and one a discovery link's server
    // sends to the pay request: the page opened for it goes, and the tab says why.
    const struct {
        int tab;
        const char* link;
    } bounces[] = {{kStudyTab, "bounce"}, {kFindTab, "bouncePay"}, {kStudyTab, "bouncePay"}};
    for (const auto& bounce : bounces) {
        SCOPED_TRACE(bounce.link);
        QEVPortalViewController* portal =
            bounce.tab == kStudyTab
                ? static_cast<QEVPortalViewController*>(showTab<QEVStudyViewController>(kStudyTab))
                : showTab<QEVFindViewController>(kFindTab);
        ASSERT_NE(portal, nullptr);
        QEVNavigationViewController* stack = stackOf(bounce.tab);
        tapOn(portal->webView(), portal, QString::fromLatin1(bounce.link));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return stack->viewControllers().size() == 1
                       && falen::test::shownNote(portal) == refused;
            },
            kWaitMs));
        // Back on the tab, whose portal shows again.
        m_animations->runPending();
        EXPECT_TRUE(waitForTitle(portal->webView(), portal, {QStringLiteral("portal")}));
        EXPECT_TRUE(portal->isVisible());
        EXPECT_TRUE(m_platform->weChat->sent.empty());
    }

    QEVNavigationViewController* stack = stackOf(kStudyTab);
    QEVShareWebViewController* article = openArticle();
    ASSERT_NE(article, nullptr);
    const QUrl shown = article->webView()->currentURL();

    // A page written into the link, a local file, a link the server sends elsewhere, and one it
    // sends to the pay request, which only the payment page takes to WeChat.
    for (const char* link : {"data", "file", "bounce", "bouncePay"}) {
        SCOPED_TRACE(link);
        tapOn(article->webView(), article, QString::fromLatin1(link));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return falen::test::shownNote(article) == refused; }, kWaitMs));
        QTest::qWait(300);
        EXPECT_EQ(article->webView()->currentURL(), shown);
        EXPECT_TRUE(waitForTitle(article->webView(), article, {QStringLiteral("article")}));
        EXPECT_FALSE(article->webView()->loadFailedView()->isVisible());
        EXPECT_EQ(stack->topViewController(), article);
        m_timeline->advance(2000);
    }
    EXPECT_TRUE(m_platform->weChat->sent.empty());

    // A page whose server is down: "刷新" asks for it again once the server is up.
    tapOn(article->webView(), article, QStringLiteral("late"));
    QEVWebLoadFailedView* failed = article->webView()->loadFailedView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->isVisible(); }, kWaitMs));
    ASSERT_TRUE(late.resume());
    QEVWebActionSheet* sheet = openPageMenu(article);
    ASSERT_NE(sheet, nullptr);
    tap(sheet->itemButton(3));
    ASSERT_TRUE(waitForTitle(article->webView(), article, {QStringLiteral("late")}));
    EXPECT_EQ(late.requestCount(QStringLiteral("/late")), 1);
    EXPECT_FALSE(failed->isVisible());

    // A finger drawn 300 points up the tall page scrolls it.
    const auto scrolled = [&] {
        return evaluate(article->webView(), article, QStringLiteral("window.scrollY")).toInt();
    };
    ASSERT_EQ(scrolled(), 0);
    falen::test::WindowPointer finger(window());
    const QPoint middle = finger.pointOf(article->webView());
    finger.drag(middle + QPoint(0, 150), middle - QPoint(0, 150), 12);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrolled() >= 250; }, kWaitMs)) << scrolled();
    EXPECT_EQ(stack->topViewController(), article);
}

// A link whose server answers with a file: the page it was tapped on stays and says the link
// cannot open here, and "刷新" reloads that page; a portal link to a file leaves the page opened
// for it, and the tab says so.
TEST_F(PortalPagesEndToEndTest, AFileLinkSaysItCannotOpenHereAndRefreshKeepsItsPage)
{
    const QString block = QStringLiteral("style='display:block;height:60px'");
    pages.setAnswerUnder(QStringLiteral("/portal/"),
                         html(QStringLiteral("<title>portal</title>"),
                              QStringLiteral("<a id='doc' href='/download' %1>课程表</a>"
                                             "<a id='article' href='/article' %1>文章</a>")
                                  .arg(block)));
    pages.setAnswer(QStringLiteral("/article"),
                    html(QStringLiteral("<title>article</title><script>function getShareInfo(){"
                                        "return JSON.stringify({title:'文章',url:location.href});}"
                                        "</script>"),
                         QStringLiteral("<a id='download' href='/download' %1>下载课程表</a>")
                             .arg(block)));
    pages.setAnswer(QStringLiteral("/download"),
                    {200, QByteArray(4096, 'x'), "application/octet-stream"});
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/portal")));
    const QString refused = QEVWebView::linkRefusedNote();

    auto* study = showTab<QEVStudyViewController>(kStudyTab);
    ASSERT_NE(study, nullptr);
    QEVNavigationViewController* stack = stackOf(kStudyTab);
    tapOn(study->webView(), study, QStringLiteral("doc"));
    // Screens move at once here; the note's time runs only when the test says.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return stack->viewControllers().size() == 1
                   && falen::test::shownNote(study) == refused;
        },
        kWaitMs));
    m_timeline->advance(2000);

    QEVShareWebViewController* article = openArticle();
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return article->navigationRightItem() != nullptr; },
                                kWaitMs));
    const QUrl shown = article->webView()->currentURL();
    tapOn(article->webView(), article, QStringLiteral("download"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return falen::test::shownNote(article) == refused; },
                                kWaitMs));
    saveScreenshot(QStringLiteral("browser-file-link.png"));
    QTest::qWait(300);
    EXPECT_EQ(article->webView()->currentURL(), shown);
    EXPECT_FALSE(article->webView()->loadFailedView()->isVisible());
    EXPECT_EQ(stack->topViewController(), article);
    m_timeline->advance(2000);

    const int asked = pages.requestCount(QStringLiteral("/article"));
    QEVWebActionSheet* sheet = openPageMenu(article);
    ASSERT_NE(sheet, nullptr);
    tap(sheet->itemButton(3));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pages.requestCount(QStringLiteral("/article")) == asked + 1; }, kWaitMs));
    EXPECT_TRUE(waitForTitle(article->webView(), article, {QStringLiteral("article")}));
    EXPECT_EQ(article->webView()->currentURL(), shown);
    EXPECT_EQ(pages.requestCount(QStringLiteral("/download")), 2);
}

// The service names a script for the discovery portal: the tab says its page cannot open here
// (not a word about the network), with no wait left, and "刷新" asks for it again.
TEST_F(PortalPagesEndToEndTest, AScriptForThePortalSaysItCannotOpenAndRefreshAsksAgain)
{
    pages.setAnswerUnder(QStringLiteral("/portal/"), html(QStringLiteral("<title>portal</title>")));
    ASSERT_NO_FATAL_FAILURE(signInWithPortals(QStringLiteral("/portal"),
                                              QStringLiteral("javascript:document.title='x'")));
    tapTab(kFindTab);
    auto* find = qobject_cast<QEVFindViewController*>(stackOf(kFindTab)->topViewController());
    ASSERT_NE(find, nullptr);
    QSignalSpy failures(find->webView(), &QEVWebView::didFailLoad);
    QEVWebLoadFailedView* failed = find->webView()->loadFailedView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->isVisible(); }, kWaitMs));
    EXPECT_EQ(failed->titleLabel()->text(), QStringLiteral("网页无法打开"));
    EXPECT_EQ(failed->detailLabel()->text(), QEVWebLoadFailedView::addressDetail());
    EXPECT_FALSE(find->webView()->isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return falen::test::shownNote(find).isEmpty(); }, kWaitMs));
    saveScreenshot(QStringLiteral("discovery-script-address.png"));

    const int before = int(failures.count());
    tapBarButton(find);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() > before; }, kWaitMs));
    EXPECT_TRUE(failed->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return falen::test::shownNote(find).isEmpty(); }, kWaitMs));
}

// No WeChat on this desktop: the paid item says so on the discovery page it was tapped on, which
// stays; an app shared on the class circle that is only for Android says so over an empty page,
// not the page of a load that failed.
TEST_F(PortalPagesEndToEndTest, RefusalsOfThePaidItemAndOfAnAndroidAppSayWhyOverAnEmptyPage)
{
    m_platform->weChat->installed = false;
    pages.setAnswer(QStringLiteral("/portal"), html(QStringLiteral("<title>portal</title>")));
    const QString androidOnly = pages.url(QStringLiteral("/apps/kvq/open")).toString();
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/shop"), [&](QJsonObject& f) {
            f.insert(
                QStringLiteral("boardTopics"),
                QJsonArray{QJsonObject{{QStringLiteral("class"), 101},
                                       {QStringLiteral("from"), 2001},
                                       {QStringLiteral("type"), 9},
                                       {QStringLiteral("text"), QStringLiteral("推荐一个应用")},
                                       {QStringLiteral("title"), QStringLiteral("口算练习")},
                                       {QStringLiteral("url"), androidOnly},
                                       {QStringLiteral("minutesAgo"), 5}}});
        }));
    // The paid applications and their order check are the portal's: this test's server here.
    FalenConfig::instance().set(QStringLiteral("web/portalBase"), pages.url(QString()).toString());
    const QString order = QEVWXPayWebViewController::orderCheckAddress() + QStringLiteral("?item=1");
    pages.setAnswerUnder(QStringLiteral("/shop/"),
                         html(QStringLiteral("<title>portal</title>"),
                              QStringLiteral("<a id='order' href='%1' style='display:block;"
                                             "height:70px'>购买绘本套装</a>")
                                  .arg(order)));

    // The page the tap opened shows the note over nothing: no failed load, nothing asked for.
    const auto refusedOverEmptyPage = [&](QEVNavigationViewController* stack, const QString& note,
                                          const QString& path) -> QEVWebViewController* {
        QEVWebViewController* page = nullptr;
        const bool said = QTest::qWaitFor(
            [&] {
                page = qobject_cast<QEVWebViewController*>(stack->topViewController());
                return page && falen::test::shownNote(page) == note;
            },
            kWaitMs);
        EXPECT_TRUE(said) << qPrintable(note);
        // The refused load's end, after which it can neither fail nor ask for anything.
        EXPECT_TRUE(QTest::qWaitFor([&] { return loadEnded(path); }, kWaitMs));
        EXPECT_FALSE(page && page->webView()->loadFailedView()->isVisible());
        EXPECT_EQ(pages.requestCountUnder(path), 0);
        return said ? page : nullptr;
    };

    auto* find = showTab<QEVFindViewController>(kFindTab);
    ASSERT_NE(find, nullptr);
    QEVNavigationViewController* findStack = stackOf(kFindTab);
    ASSERT_NO_FATAL_FAILURE(recordLoads(find->webView()));
    tapOn(find->webView(), find, QStringLiteral("order"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::shownNote(find) == QStringLiteral("您还没有微信app，请下载安装"); },
        kWaitMs));
    saveScreenshot(QStringLiteral("discovery-paid-item-no-wechat.png"));
    // The engine ends the tap's navigation once the screen decided on it: a page pushed for it
    // was queued before, and a load it let go would have asked the server first.
    const QString orderPath = QUrl(order).path();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadEnded(orderPath); }, kWaitMs));
    EXPECT_EQ(findStack->topViewController(), find);
    EXPECT_EQ(findStack->viewControllers().size(), 1);
    EXPECT_EQ(pages.requestCountUnder(orderPath), 0);
    EXPECT_FALSE(find->webView()->loadFailedView()->isVisible());

    tapTab(1);
    QEVNavigationViewController* classStack = stackOf(1);
    auto* feed = qobject_cast<QEVTopicListViewController*>(classStack->topViewController());
    ASSERT_NE(feed, nullptr);
    QEVTopicListCell* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            row = qobject_cast<QEVTopicListCell*>(feed->table()->cellForRowAtIndexPath({0, 0}));
            return row && row->appShareView();
        },
        kWaitMs));
    // The page the tap opens makes its view as it is pushed, and loads at once.
    QEVWebView::setFactory([this](QWidget* parent) {
        QEVWebView* view = QEVWebEngineModule::createView(parent);
        recordLoads(view);
        return view;
    });
    falen::test::WindowPointer(row->appShareView()).tap(row->appShareView());
    EXPECT_NE(qobject_cast<QEVHandOffWebViewController*>(refusedOverEmptyPage(
                  classStack, QStringLiteral("此应用目前仅支持安卓系统"),
                  QStringLiteral("/apps/kvq/open"))),
              nullptr);
    saveScreenshot(QStringLiteral("board-android-only-app.png"));
}

// On a busy machine the engine starts a tapped link's navigation late, when the parent's finger
// may be down again: here she starts to scroll while the page holds its click up. The link still
// opens its page, and the tab keeps its portal.
TEST_F(PortalPagesEndToEndTest, ALinkWhoseNavigationComesAsTheFingerIsDownAgainOpensItsPage)
{
    pages.setAnswerUnder(
        QStringLiteral("/portal/"),
        html(QStringLiteral("<title>portal</title><meta name='viewport' "
                            "content='width=device-width'>"),
             QStringLiteral(
                 "<a id='article' href='/article' onclick='holdUp()' "
                 "style='display:block;height:70px'>文章</a><script>"
                 "function ask(path){var r=new XMLHttpRequest();r.open('GET',path,false);"
                 "r.send();return r.responseText;}"
                 "function holdUp(){ask('/clicked');while(ask('/go')!=='go'){}}</script>")));
    pages.setAnswer(QStringLiteral("/article"), html(QStringLiteral("<title>article</title>")));
    pages.setBody(QStringLiteral("/clicked"), "ok");
    pages.setBody(QStringLiteral("/go"), "wait");
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/portal")));
    auto* study = showTab<QEVStudyViewController>(kStudyTab);
    ASSERT_NE(study, nullptr);
    QEVNavigationViewController* stack = stackOf(kStudyTab);
    const QUrl portal = study->webView()->currentURL();
    const QPoint at = elementPoint(study->webView(), study, QStringLiteral("article"));
    falen::test::WindowPointer finger(window());
    finger.tap(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.requestCount(QStringLiteral("/clicked")) > 0; },
                                kWaitMs));
    finger.press(at);
    pages.setBody(QStringLiteral("/go"), "go");
    const bool settled = QTest::qWaitFor(
        [&] {
            return stack->viewControllers().size() > 1 || study->webView()->currentURL() != portal;
        },
        kWaitMs);
    finger.moveTo(at + QPoint(0, 90));
    finger.release(at + QPoint(0, 90));
    ASSERT_TRUE(settled);
    EXPECT_EQ(study->webView()->currentURL(), portal);
    auto* page = qobject_cast<QEVWebViewController*>(stack->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(waitForTitle(page->webView(), page, {QStringLiteral("article")}));
    flushDeletes();
    EXPECT_EQ(stack->viewControllers().size(), 2);
    tapBarButton(page, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stack->topViewController() == study; }, kWaitMs));
}

// A quick second tap on a portal link, while the first one's page is being pushed, opens nothing
// more: one page, and one "返回" back to the tab.
TEST_F(PortalPagesEndToEndTest, AQuickDoubleTapOnAPortalLinkOpensOnePage)
{
    // A page for phones, as the portals are: a second tap is a tap, not a zoom.
    pages.setAnswerUnder(QStringLiteral("/portal/"),
                         html(QStringLiteral("<title>portal</title><meta name='viewport' "
                                             "content='width=device-width'>"),
                              QStringLiteral("<a id='article' href='/article' "
                                             "style='display:block;height:70px'>文章</a>")));
    pages.setAnswer(QStringLiteral("/article"), html(QStringLiteral("<title>article</title>")));
    ASSERT_NO_FATAL_FAILURE(
        signInWithPortals(QStringLiteral("/portal"), QStringLiteral("/portal")));
    // Screens slide as they do for the parent: the second tap comes while the page moves in.
    m_animations.reset();
    for (const int tab : {kFindTab, kStudyTab}) {
        SCOPED_TRACE(tab);
        QEVPortalViewController* portal =
            tab == kStudyTab
                ? static_cast<QEVPortalViewController*>(showTab<QEVStudyViewController>(tab))
                : showTab<QEVFindViewController>(tab);
        ASSERT_NE(portal, nullptr);
        QEVNavigationViewController* stack = stackOf(tab);
        const QPoint at = elementPoint(portal->webView(), portal, QStringLiteral("article"));
        falen::test::WindowPointer finger(window());
        finger.press(at);
        finger.release(at);
        QTest::qWait(80);
        finger.press(at);
        finger.release(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stack->viewControllers().size() > 1; }, kWaitMs));
        QTest::qWait(1500);
        flushDeletes();
        EXPECT_EQ(stack->viewControllers().size(), 2);
        auto* page = qobject_cast<QEVWebViewController*>(stack->topViewController());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(waitForTitle(page->webView(), page, {QStringLiteral("article")}));
        tapBarButton(page, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stack->topViewController() == portal; }, 2000));
        QTest::qWait(500);
    }
}
