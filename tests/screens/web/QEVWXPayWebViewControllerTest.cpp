// The payment page on the scripted page view with the recording WeChat: the order check, the
// in-app pay request taken out of its address, and the pay result with its return page.
#include "WebTestSupport.h"
#include "support/QuietCheck.h"

#include "foundation/QEVNotificationNames.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVProgressHUD.h"

using falen::test::flushDeletes;
using falen::test::WebScreenTest;

namespace {

// SetUp() stores this as web/paymentBase and payRequest() builds on it, so the two agree. It
// differs from the portal's host: the same appPay path on the portal is an ordinary page that may
// load.
constexpr char kPayHost[] = "http://pay.falen.test";

class WXPayPageTest : public WebScreenTest {
protected:
    // The base class runs first because it resets the configuration; a payment base set before it
    // would be lost.
    void SetUp() override
    {
        WebScreenTest::SetUp();
        FalenConfig::instance().set(QStringLiteral("web/paymentBase"), QString::fromLatin1(kPayHost));
    }
    // The alerts are only marked for deletion here, so this has to come before the base class,
    // which drops the window and flushes pending deletions.
    void TearDown() override
    {
        falen::test::finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            alert->deleteLater();
        WebScreenTest::TearDown();
    }
    // The argument lands right behind "prepay_id=", so it may carry further parameters:
    // "wx1&foo=1" gives the id wx1 and the rest "&foo=1", while "&foo=1" gives an empty id.
    static QUrl payRequest(const QString& rest)
    {
        return QUrl(QString::fromLatin1(kPayHost)
                    + QStringLiteral("/apps/openapi/index.php?s=/Index/appPay&prepay_id=") + rest);
    }
    //! A pay page on the shop's page, then its order check page.
    QEVWXPayWebViewController* openShop()
    {
        // Loads just the shop page and ends that load. A test that needs the order check page taps
        // its link afterwards, which leaves /shop in the history behind it.
        auto* page = push(new QEVWXPayWebViewController(QEVURLRequest{portal(QStringLiteral("/shop"))}));
        pageOf(page)->finishLoad();
        return page;
    }
    // Delivers the result through the notification centre instead of calling the page, so the page
    // must be listening to see it.
    static void postResult(int code, const QString& text = QString())
    {
        QEVWeChatResponse response;
        response.kind = QEVWeChatResponse::Kind::Pay;
        response.errCode = code;
        response.errStr = text;
        QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(QEVWXPayStateNotify),
                                                           response);
    }
    // Gives the empty text when the screen has no HUD, so a case can expect "no note" by comparing
    // with QString().
    static QString noteOf(QWidget* screen)
    {
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        return hud ? hud->text() : QString();
    }
};

} // namespace

// Each case opens a fresh shop page, goes to the page holding the link, then tries the address. It
// checks the load answer, the id and rest taken from the address, and what reached WeChat.
TEST_F(WXPayPageTest, PayRequestsGoToWeChatInsteadOfLoading)
{
    struct Case {
        QUrl url;
        bool allowed;
        QString prepay;
        QString rest;
        // LinkClicked cases go through the view's tapLink(); other types have no tap, so the page
        // is asked directly.
        QEVWebNavigationType type = QEVWebNavigationType::LinkClicked;
        //! The page the link is on, when not the portal's order check.
        QUrl from = QUrl();
    };
    const Case cases[] = {
        {payRequest(QStringLiteral("wx1&foo=1&bar=2")), false, QStringLiteral("wx1"),
         QStringLiteral("&foo=1&bar=2")},
        {payRequest(QStringLiteral("wx2")), false, QStringLiteral("wx2"), QString()},
        // An empty id is refused and starts nothing.
        {payRequest(QStringLiteral("&foo=1")), false, QString(), QStringLiteral("&foo=1")},
        {portal(QStringLiteral("/apps/openapi/index.php?s=/Index/appPay&prepay_id=wx3")), true,
         QString(), QString()},
        // The page going there by itself (a script, a timer, a redirect) starts nothing.
        {payRequest(QStringLiteral("wx4")), false, QString(), QString(),
         QEVWebNavigationType::Other},
        // A pay link on a page of another site pays nothing, and the parent is told.
        {payRequest(QStringLiteral("wx5")), false, QString(), QString(),
         QEVWebNavigationType::LinkClicked, QUrl(QStringLiteral("http://elsewhere.test/shop"))},
    };
    // Running total over the whole table, since the recording WeChat lives as long as the test. It
    // grows to 1 with wx1 and 2 with wx2, then has to stay at 2.
    size_t sent = 0;
    for (const Case& c : cases) {
        QEVWXPayWebViewController* page = openShop();
        QEVScriptedWebView* view = pageOf(page);
        // Reaching this page must succeed first, or a refused pay request afterwards would prove
        // nothing.
        ASSERT_TRUE(view->tapLink(
            c.from.isEmpty() ? portal(QStringLiteral("/apps/reward/Mirvola/ordercheckh?i=1"))
                             : c.from));
        view->finishLoad();
        const bool allowed = c.type == QEVWebNavigationType::LinkClicked
                                 ? view->tapLink(c.url)
                                 : page->shouldStartLoad({c.url, c.type, true});
        EXPECT_EQ(allowed, c.allowed) << c.url.toString().toStdString();
        settle();
        EXPECT_EQ(page->wxPrepayid(), c.prepay) << c.url.toString().toStdString();
        EXPECT_EQ(page->wxRespString(), c.rest) << c.url.toString().toStdString();
        // A case with an empty id skips this block even when its rest is filled: "&foo=1" is kept
        // as the rest, yet no request is sent.
        if (!c.prepay.isEmpty()) {
            ASSERT_EQ(platform.weChat->sent.size(), ++sent);
            const auto& request = std::get<QEVWeChatPayRequest>(platform.weChat->sent.back());
            EXPECT_EQ(request.prepayId, c.prepay);
            // Back to where the user chose to pay.
            EXPECT_EQ(view->currentURL(), portal(QStringLiteral("/shop")));
        }
        // Outside the condition on purpose: for the refused cases this is what shows that nothing
        // was sent.
        EXPECT_EQ(platform.weChat->sent.size(), sent);
        if (!c.from.isEmpty()) {
            EXPECT_EQ(noteOf(page), QEVWebView::linkRefusedNote());
        }
        // The browser's completion address is let through by this page (the view drops it).
        EXPECT_TRUE(page->shouldStartLoad(
            {QUrl(QStringLiteral("webviewprogress:///complete")), QEVWebNavigationType::Other, false}));
        // The page is popped and deleted before the next case, so each case starts with its own
        // page above the root screen.
        nav->popViewController(false);
        flushDeletes();
    }
}

// The first row has both flags false and expects the "not installed" note, so a missing app is
// reported before a missing pay function. A refused tap comes with a note, an allowed one with
// none.
TEST_F(WXPayPageTest, OrderCheckNeedsAWeChatThatCanPay)
{
    struct Case {
        bool installed;
        bool supportsApi;
        bool allowed;
        QString note;
    };
    const Case cases[] = {
        {false, false, false, QStringLiteral("您还没有微信app，请下载安装")},
        {true, false, false, QStringLiteral("您当前的微信版本不支持支付功能")},
        {true, true, true, QString()},
    };
    for (const Case& c : cases) {
        platform.weChat->installed = c.installed;
        platform.weChat->supportsApi = c.supportsApi;
        QEVWXPayWebViewController* page = openShop();
        EXPECT_EQ(pageOf(page)->tapLink(portal(QStringLiteral("/apps/reward/Mirvola/ordercheckh"))),
                  c.allowed);
        settle();
        EXPECT_EQ(noteOf(page), c.note);
        nav->popViewController(false);
        flushDeletes();
    }
}

// Follows one payment from request to result: the result loads the return page, shows one alert
// and clears the waiting id, and the cleared id makes a repeated result harmless.
TEST_F(WXPayPageTest, ResultLoadsTheReturnPageOnceAndTellsTheUser)
{
    QEVWXPayWebViewController* page = openShop();
    QEVScriptedWebView* view = pageOf(page);
    // A result with no pay request waiting changes nothing.
    postResult(0);
    settle();
    // The one load is the shop page itself, started when the screen was pushed.
    EXPECT_EQ(view->requestedLoads.size(), 1);
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    // The %3D is there to show that the rest is passed on as it was written; decoded on the way,
    // "bar=%3D2" would turn into "bar==2".
    view->tapLink(payRequest(QStringLiteral("wx1&foo=1&bar=%3D2")));
    settle();
    postResult(-2, QStringLiteral("用户取消"));
    ASSERT_EQ(view->requestedLoads.size(), 2);
    // The return address is the id, then the kept rest, then the result code: wx1,
    // "&foo=1&bar=%3D2" and "&order_status=-2". The comparison uses the encoded form so that a
    // lost %3D shows up.
    EXPECT_EQ(view->requestedLoads.last().toString(QUrl::FullyEncoded),
              QString::fromLatin1(kPayHost)
                  + QStringLiteral("/apps/openapi/return.php?prepay_id=wx1&foo=1&bar=%3D2"
                                   "&order_status=-2"));
    const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), QStringLiteral("支付结果"));
    // The wording follows the code -2; the text sent along with the result does not appear.
    EXPECT_EQ(alerts[0]->message(), QStringLiteral("支付结果：失败！用户点击取消"));
    EXPECT_EQ(alerts[0]->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(page->wxPrepayid(), QString());

    // The same result again, or another page's, finds nothing waiting.
    postResult(-2);
    EXPECT_EQ(view->requestedLoads.size(), 2);
    EXPECT_EQ(QEVAlertView::visibleAlerts().size(), 1);
}

// Needs no page, as the message is built by a static function. The same text is passed with each
// code, which shows that 0 and -1 to -5 ignore it, while an unlisted code such as 7 prints both
// the code and the text.
TEST_F(WXPayPageTest, ResultTexts)
{
    const QPair<int, QString> cases[] = {
        {0, QStringLiteral("支付结果：成功！")},
        {-1, QStringLiteral("支付结果：失败！普通错误类型")},
        {-2, QStringLiteral("支付结果：失败！用户点击取消")},
        {-3, QStringLiteral("支付结果：失败！发送失败")},
        {-4, QStringLiteral("支付结果：失败！授权失败")},
        {-5, QStringLiteral("支付结果：失败！微信不支持")},
        {7, QStringLiteral("支付结果：失败！retcode = 7, retstr = 余额不足")},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(QEVWXPayWebViewController::resultMessage(code, QStringLiteral("余额不足")), text);
}
