// The browser screen on the real Qt WebEngine, offscreen, against the portal pages the local
// service serves: loading with the user's token, the bar, the title and the share data, links
// within the page, a link no browser may open, the menu over a loaded page, and a page that
// cannot load.
#include "UrlHandlerSpy.h"
#include "support/QuietCheck.h"

#include "app/AppTestSupport.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebLoadingView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>

using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace {

constexpr int kWaitMs = 30000;

class WebEngineBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
        FalenConfig::resetForTesting();
        server.configureClient();
        QEVSetting::sharedSetting()->setUserId(3001);
        QEVWebView::setFactory({});
        window = std::make_unique<QEVWindow>();
        root = new QEVViewController();
        nav = new QEVNavigationViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        flushDeletes();
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
        QEVSetting::resetForTesting();
        FalenConfig::resetForTesting();
    }

    QString page(const QString& name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/web/%2").arg(server.httpPort()).arg(name);
    }
    QEVWebViewController* open(const QString& name)
    {
        auto* web = new QEVWebViewController(page(name), true);
        nav->pushViewController(web, false);
        EXPECT_TRUE(QTest::qWaitFor(
            [web] { return web->loadProgress().loadingProgress == 1.0f; }, kWaitMs));
        return web;
    }
    static QVariant evaluate(QEVWebViewController* web, const QString& script)
    {
        QVariant result;
        bool done = false;
        web->webView()->evaluateJavaScript(script, web, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return result;
    }
    //! Clicks the middle of the page's element with this id, as a finger would.
    static void tap(QEVWebViewController* web, const QString& id)
    {
        const QVariantList centre =
            evaluate(web, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                         ".getBoundingClientRect();return [r.left+r.width/2,"
                                         "r.top+r.height/2];})()")
                              .arg(id))
                .toList();
        ASSERT_EQ(centre.size(), 2);
        auto* engine = qobject_cast<QEVWebEngineView*>(web->webView());
        ASSERT_NE(engine, nullptr);
        QWidget* surface = engine->engineView()->focusProxy();
        ASSERT_NE(surface, nullptr);
        falen::test::WindowPointer(surface).tap(surface,
                                                QPoint(centre[0].toInt(), centre[1].toInt()));
    }

    //! A finger's tap through the window on the middle of `widget`.
    static void tap(QWidget* widget) { falen::test::WindowPointer(widget).tap(widget); }

    falen::test::DevServer server;
    falen::test::ManualAnimations manual;
    QEVRecordingPlatform platform;
    std::unique_ptr<QEVWindow> window;
    QPointer<QEVViewController> root;
    QPointer<QEVNavigationViewController> nav;
};

} // namespace

TEST_F(WebEngineBrowserTest, APageWithShareDataLoadsWholeAndShowsTheMenu)
{
    QEVWebViewController* web = open(QStringLiteral("share"));
    ASSERT_TRUE(QTest::qWaitFor([web] { return !web->shareURLString().isEmpty(); }, kWaitMs));
    EXPECT_EQ(web->title(), QStringLiteral("春季亲子运动会"));
    EXPECT_EQ(web->shareTitle(), QStringLiteral("春季亲子运动会报名"));
    EXPECT_EQ(web->shareURLString(), page(QStringLiteral("share")));
    // The service read the token it was given.
    EXPECT_EQ(evaluate(web, QStringLiteral("document.getElementById('who').innerText")).toString(),
              QStringLiteral("李明妈妈您好"));
    EXPECT_TRUE(QTest::qWaitFor([web] { return web->loadingBarView()->alpha() == 0.0; }, kWaitMs));

    tap(nav->navigationBar()->rightWidget());
    QEVWebActionSheet* sheet = window->findChild<QEVWebActionSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->itemButton(0), nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(window->grab().save(screenshotDirectory() + QStringLiteral("/web-page-menu.png")));

    // "微信好友" hands the page's link to WeChat.
    tap(sheet->itemButton(0));
    ASSERT_EQ(platform.weChat->sent.size(), 1u);
    const auto& request = std::get<QEVWeChatSendMessageRequest>(platform.weChat->sent[0]);
    EXPECT_EQ(request.message.title, QStringLiteral("春季亲子运动会报名"));
}

TEST_F(WebEngineBrowserTest, LinksGoOnBackAndCloseAndAnUnknownSchemeGoesNowhere)
{
    falen::test::UrlHandlerSpy handler;
    QDesktopServices::setUrlHandler(QStringLiteral("falentest"), &handler, "handle");
    QEVWebViewController* web = open(QStringLiteral("share"));
    EXPECT_TRUE(web->closeButton()->isHidden());

    tap(web, QStringLiteral("external"));
    QTest::qWait(1500);
    EXPECT_TRUE(handler.handled.isEmpty());
    EXPECT_EQ(web->title(), QStringLiteral("春季亲子运动会"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("falentest"));

    tap(web, QStringLiteral("next"));
    ASSERT_TRUE(QTest::qWaitFor([web] { return web->title() == QStringLiteral("活动安排"); },
                                kWaitMs));
    EXPECT_TRUE(web->url().path().startsWith(QStringLiteral("/web/second")));
    ASSERT_TRUE(QTest::qWaitFor([web] { return !web->closeButton()->isHidden(); }, kWaitMs));
    QTest::qWait(300);
    EXPECT_TRUE(window->grab().save(screenshotDirectory() + QStringLiteral("/web-page-history.png")));

    tap(web->backButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [web] { return web->title() == QStringLiteral("春季亲子运动会"); }, kWaitMs));
    EXPECT_EQ(nav->topViewController(), web);

    tap(web, QStringLiteral("next"));
    ASSERT_TRUE(QTest::qWaitFor([web] { return !web->closeButton()->isHidden(); }, kWaitMs));
    tap(web->closeButton());
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(WebEngineBrowserTest, APageThatCannotLoadStaysBlankUnderItsOwnTitle)
{
    // Nothing listens here any more.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/UserPwd/index/area/240")
                                .arg(closed.serverPort());
    closed.close();
    const struct {
        QString fixedTitle;
        QString shown;
    } cases[] = {{QStringLiteral("找回密码"), QStringLiteral("找回密码")}, {QString(), QString()}};
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixedTitle.toStdString());
        auto* web = new QEVWebViewController(address);
        if (!c.fixedTitle.isNull())
            web->setSpecifiedTitle(c.fixedTitle);
        nav->pushViewController(web, false);
        ASSERT_TRUE(QTest::qWaitFor([web] { return web->webView() != nullptr; }, kWaitMs));
        QSignalSpy failed(web->webView(), &QEVWebView::didFailLoad);
        ASSERT_TRUE(failed.wait(kWaitMs));
        // What the page and its title read once every answer of the failed load is in.
        QTest::qWait(500);
        EXPECT_EQ(web->title(), c.shown);
        const QString text =
            evaluate(web, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
        EXPECT_FALSE(text.contains(latin)) << text.toStdString();
        if (!c.fixedTitle.isNull()) {
            EXPECT_TRUE(window->grab().save(screenshotDirectory()
                                            + QStringLiteral("/web-page-failed.png")));
        }
        nav->popViewController(false);
        flushDeletes();
    }
}

TEST_F(WebEngineBrowserTest, TheFocusMovingOnPutsNoRingOnThePagesFirstLink)
{
    QEVWebViewController* web = open(QStringLiteral("share"));
    // A field of the screen holds the focus; when it goes, Qt hands the focus on as the Tab key
    // would, and the page must not take that for a keyboard user tabbing onto its first link.
    auto* field = new QLineEdit(web);
    field->setGeometry(0, 0, 40, 20);
    field->show();
    QApplication::setActiveWindow(window.get());
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, kWaitMs));
    field->hide();
    QTest::qWait(500);
    EXPECT_EQ(evaluate(web, QStringLiteral("document.activeElement ? "
                                           "document.activeElement.tagName : ''"))
                  .toString(),
              QStringLiteral("BODY"));
}

// The client's other threads read the environment while the engine starts: the start adds
// nothing to it (an added variable can move the whole table out from under a reader).
TEST(WebEngineStartTest, TheEnginesStartAddsNoVariableToTheEnvironment)
{
    const auto variables = [] {
        qsizetype n = 0;
        for (char** entry = environ; *entry; ++entry)
            ++n;
        return n;
    };
    const qsizetype before = variables();
    QEVWebEngineView::prepareEngine();
    ASSERT_TRUE(QEVWebEngineView::isEnginePrepared());
    EXPECT_EQ(variables(), before);
}
