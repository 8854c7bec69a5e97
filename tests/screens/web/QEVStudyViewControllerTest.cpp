// The learning tab on the scripted page view: its portal address, what each kind of tapped link
// opens, and the partner launch flow against the local service's HTTP API with the recording URL
// opener.
#include "WebTestSupport.h"
#include "support/QuietCheck.h"

#include "connection/QEVSupportAppHandler.h"
#include "devserver/http/DevHttpService.h"
#include "entity/QEVForum.h"
#include "foundation/QEVUserToken.h"
#include "foundation/Utils.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "network/QEVHttpEngine.h"
#include "partner/QPHClientApi.h"
#include "partner/QPHResponse.h"
#include "screens/web/QEVShareWebViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "ui/QEVProgressHUD.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using falen::devserver::DevHttpService;
using falen::test::flushDeletes;
using falen::test::WebScreenTest;

namespace {

// The three ids differ in how a launch ends. The first is registered as a scheme with the URL
// opener, the second is known to the service only, and the third has a download address that is
// not a web page.
const QString kInstalled = QStringLiteral("qphfalendemo0001");
const QString kMissing = QStringLiteral("qphnotinstalled1");
const QString kNoWebPage = QStringLiteral("qphbadaddress001");

// The tests share process-wide state: the settings, the forum model, the message counts, the HTTP
// engine and the photo screen factory. The fixture puts these back between tests, apart from the
// settings it writes for itself.
class StudyTabTest : public WebScreenTest {
protected:
    void SetUp() override
    {
        WebScreenTest::SetUp();
        QEVForumModel::resetForTesting();
        // The name comes back as "user_name" in the reply the partner receives in the launch test.
        QEVSetting::sharedSetting()->setUserName(QStringLiteral("李明妈妈"));
    }
    void TearDown() override
    {
        falen::test::finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        // The factory is static and would outlive the test, so it is emptied here.
        QEVStudyViewController::setPhotoAnswerFactory({});
        WebScreenTest::TearDown();
        QEVForumModel::resetForTesting();
        QEVAppMsgDataHandler::resetForTesting();
        QEVHttpEngine::resetForTesting();
    }
    QEVStudyViewController* openTab() { return push(new QEVStudyViewController()); }
    static QEVScriptedWebView* viewOf(QEVStudyViewController* tab)
    {
        return qobject_cast<QEVScriptedWebView*>(tab->webView());
    }
    static QString waitText(QWidget* screen)
    {
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        // A HUD that exists but is hidden counts as no text, so an empty result means that no wait
        // is showing. The launch test uses this to see both the start and the end of a wait.
        return hud && hud->isVisible() ? hud->text() : QString();
    }
    static void giveBoard()
    {
        auto forum = std::make_shared<QEVForum>();
        forum->forumId = 101;
        forum->forumName = QStringLiteral("一年级(1)班");
        // One board is enough to make the forum list non-empty, which decides whether a tapped
        // link can be shared.
        QEVForumModel::shareForumModel()->responesForums({forum});
    }
    //! A portal link that launches the app, as the service writes it.
    static QUrl launchLink(const QString& appId, const QString& appKey)
    {
        // The tab can read the payload only with the same configured key, so it is taken from the
        // configuration at the time of the call.
        const QString key = FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
        // The two names are spelled differently, "appId" with a capital and "appkey" without, and
        // must stay exactly so.
        const QJsonObject app{{QStringLiteral("appId"), appId}, {QStringLiteral("appkey"), appKey}};
        return portal(QStringLiteral("/apps/open/qph_open_app?")
                      + *Utils::webSafeAES256EncryptWithPlainText(
                          QString::fromUtf8(QJsonDocument(app).toJson(QJsonDocument::Compact)),
                          key, key));
    }
};

} // namespace

TEST_F(StudyTabTest, PortalForAGuestAndForAUser)
{
    // User id 0 stands for a guest.
    QEVSetting::sharedSetting()->setUserId(0);
    QEVStudyViewController* guestTab = openTab();
    EXPECT_EQ(guestTab->title(), QStringLiteral("学习"));
    // The whole list is compared, so a second request or a detour through another address would
    // fail as well.
    EXPECT_EQ(viewOf(guestTab)->requestedLoads,
              QList<QUrl>{portal(QStringLiteral("/apps/resource/ResourceClient/index"))});
    EXPECT_NE(guestTab->navigationLeftItem(), nullptr);
    // The guest's tab is removed before the user changes, so the next tab is built entirely for
    // the signed-in user.
    nav->popViewController(false);
    flushDeletes();

    QEVSetting::sharedSetting()->setUserId(3001);
    QEVSetting::sharedSetting()->setPxURL(QStringLiteral("http://portal.falen.test/px"));
    QEVStudyViewController* tab = openTab();
    EXPECT_EQ(tab->navigationLeftItem(), nullptr);
    // value(0) gives an empty address if nothing was requested, so the test then fails at the
    // prefix check instead of reading past the end.
    const QString address = viewOf(tab)->requestedLoads.value(0).toString();
    ASSERT_TRUE(address.startsWith(QStringLiteral("http://portal.falen.test/px/sid/")));
    // Everything after the first "/sid/" is taken as the token and read back with the configured
    // key. This checks its content without depending on its exact characters.
    const auto user = QEVUserToken::read(
        address.section(QStringLiteral("/sid/"), 1),
        FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->value(QStringLiteral("uid")).toInteger(), 3001);

    // Choosing the tab marks its messages as read: the count goes from 3 to 0.
    QEVAppMsgDataHandler::handler()->setUnreadStudyAppMsgCount(3);
    tab->didSelectTabBar();
    EXPECT_EQ(QEVAppMsgDataHandler::handler()->unreadStudyAppMsgCount(), 0);
}

TEST_F(StudyTabTest, EachKindOfTappedLinkOpensItsOwnScreenAndTheTabKeepsItsPage)
{
    enum class Opens { SharePage, PlainBrowser, PhotoQuestion, Nothing };
    // The first three rows tap the same link. Only a signed-in user who has boards gets the share
    // page; a missing board or user id 0 leads to the plain browser. The last two rows must change
    // nothing on screen.
    const struct {
        const char* name;
        QString link;
        qint64 userId;
        bool boards;
        bool photoScreens;
        Opens opens;
    } cases[] = {
        {"user with boards", "/web/share", 3001, true, true, Opens::SharePage},
        {"user without boards", "/web/share", 3001, false, true, Opens::PlainBrowser},
        {"guest", "/web/share", 0, true, true, Opens::PlainBrowser},
        {"photo question", "/apps/take_photo_to_get_answer?x=1", 3001, true, true,
         Opens::PhotoQuestion},
        {"photo question unavailable", "/apps/take_photo_to_get_answer", 3001, true, false,
         Opens::Nothing},
        {"unreadable launch payload", "/apps/open/qph_open_app?garbage", 3001, true, true,
         Opens::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QEVForumModel::resetForTesting();
        if (c.boards)
            giveBoard();
        QEVSetting::sharedSetting()->setUserId(c.userId);
        // The factory is emptied for each row, because it is static. Without this the
        // "unavailable" row would still find the one set by the row before it.
        QEVStudyViewController::setPhotoAnswerFactory({});
        if (c.photoScreens) {
            // A bare controller with a title is enough, since the check below recognises the
            // screen by that title.
            QEVStudyViewController::setPhotoAnswerFactory([] {
                auto* entry = new QEVViewController();
                entry->setTitle(QStringLiteral("拍照答疑"));
                return entry;
            });
        }
        QEVStudyViewController* tab = openTab();
        QEVScriptedWebView* view = viewOf(tab);
        view->finishLoad();
        const QUrl link = portal(c.link);
        // The view refuses the tapped link in every row, including those that open nothing, so the
        // tab never leaves its page.
        EXPECT_FALSE(view->tapLink(link));
        settle();
        manual.runPending();

        EXPECT_EQ(view->history().size(), 1);
        // None of these links may be passed to the system's URL opener.
        EXPECT_TRUE(platform.urlOpener->opened.isEmpty());
        EXPECT_EQ(waitText(tab), QString());
        QEVViewController* top = nav->topViewController();
        // The photo question is presented over the tab rather than pushed, so it is looked for
        // here while the top controller stays the tab.
        auto* presented = qobject_cast<QEVNavigationViewController*>(nav->presentedViewController());
        switch (c.opens) {
        case Opens::SharePage: {
            auto* page = qobject_cast<QEVShareWebViewController*>(top);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->shareTypeString(), QStringLiteral("appShare"));
            EXPECT_EQ(page->request().url, link);
            EXPECT_TRUE(page->hidesBottomBarWhenPushed());
            break;
        }
        case Opens::PlainBrowser: {
            auto* page = qobject_cast<QEVWebViewController*>(top);
            ASSERT_NE(page, nullptr);
            // qobject_cast also accepts derived classes, so the share page has to be ruled out
            // separately.
            EXPECT_EQ(qobject_cast<QEVShareWebViewController*>(top), nullptr);
            EXPECT_TRUE(page->showActionButton());
            EXPECT_EQ(page->request().url, link);
            EXPECT_TRUE(page->hidesBottomBarWhenPushed());
            break;
        }
        case Opens::PhotoQuestion:
            EXPECT_EQ(top, tab);
            ASSERT_NE(presented, nullptr);
            EXPECT_EQ(presented->viewControllers().size(), 1);
            EXPECT_EQ(presented->topViewController()->title(), QStringLiteral("拍照答疑"));
            break;
        case Opens::Nothing:
            EXPECT_EQ(top, tab);
            EXPECT_EQ(presented, nullptr);
            break;
        }
        // Other navigations of the portal load in the tab.
        EXPECT_TRUE(view->decideNavigation({link, QEVWebNavigationType::Other, true}));

        // The presented screen is dismissed first and pushed ones are popped afterwards, so each
        // row starts from the root alone.
        if (presented)
            nav->dismissViewController(false);
        manual.runPending();
        nav->popToRootViewController(false);
        flushDeletes();
    }
}

TEST_F(StudyTabTest, LaunchFlowAsksTheServiceThenOpensThePartnerOrItsDownloadPage)
{
    DevHttpService::Options options;
    options.apps.append(
        {kInstalled, QStringLiteral("k1"), QStringLiteral("https://apps.example/1"), {}});
    options.apps.append(
        {kMissing, QStringLiteral("k2"), QStringLiteral("https://apps.example/2"), {}});
    options.apps.append(
        {kNoWebPage, QStringLiteral("k3"), QStringLiteral("file:///etc/passwd"), {}});
    DevHttpService service(options);
    // listen returns the port, and 0 means it could not be opened. The base address is therefore
    // built only after this call.
    ASSERT_NE(service.listen(), 0);
    FalenConfig::instance().set(QStringLiteral("server/httpBase"),
                                QStringLiteral("http://127.0.0.1:%1").arg(service.port()));
    // The scheme is added to those the opener already accepts, so web addresses still open there
    // during the table below.
    platform.urlOpener->schemes << kInstalled;

    // "calls" lists the requests the service must see, in order. A refusal ends after "authority";
    // only an accepted app goes on to "detail". "opened" is a prefix, because the sid after it
    // varies, and an empty value means nothing may be opened.
    const struct {
        const char* name;
        QString appId;
        QString appKey;
        QStringList calls;
        QString opened;
    } cases[] = {
        {"refused", kInstalled, QStringLiteral("wrong"), {"authority " + kInstalled}, {}},
        {"installed", kInstalled, QStringLiteral("k1"),
         {"authority " + kInstalled, "detail " + kInstalled}, kInstalled + "://?sid="},
        {"missing", kMissing, QStringLiteral("k2"), {"authority " + kMissing, "detail " + kMissing},
         QStringLiteral("https://apps.example/2")},
        {"no web page to download from", kNoWebPage, QStringLiteral("k3"),
         {"authority " + kNoWebPage, "detail " + kNoWebPage}, {}},
    };
    QEVStudyViewController* tab = openTab();
    QEVScriptedWebView* view = viewOf(tab);
    view->finishLoad();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.urlOpener->opened.clear();
        // The service keeps one growing log for all rows, so the row's own calls are those after
        // this position.
        const qsizetype before = service.webAppCalls().size();
        EXPECT_FALSE(view->tapLink(launchLink(c.appId, c.appKey)));
        // The wait text is already up when tapLink returns, before any answer can have arrived.
        EXPECT_EQ(waitText(tab), QStringLiteral("加载中..."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return waitText(tab).isEmpty(); }, 10000));
        // A short extra wait gives a late request or opening time to show up. Without it the rows
        // that expect nothing could pass too early.
        QTest::qWait(50);
        EXPECT_EQ(service.webAppCalls().mid(before), c.calls);
        EXPECT_EQ(view->history().size(), 1);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(platform.urlOpener->opened.isEmpty());
            continue;
        }
        ASSERT_EQ(platform.urlOpener->opened.size(), 1);
        const QUrl opened = platform.urlOpener->opened.first();
        EXPECT_TRUE(opened.toString().startsWith(c.opened)) << qPrintable(opened.toString());
        // Only the installed app is sent a reply to decode; the download page is a plain address.
        if (c.appId != kInstalled)
            continue;
        QPHResponse response;
        // The reply is unpacked with the partner's own classes, so the test reads the address as
        // the launched app would.
        response.setSid(QPHClientApi::sidWithURL(opened));
        EXPECT_EQ(response.type, 4);
        EXPECT_EQ(response.appID, kInstalled);
        EXPECT_EQ(response.qphAppID, QStringLiteral("cn.falen.parent"));
        // A missing reply becomes an empty object, so the checks below fail with a plain mismatch
        // rather than an exception.
        const QJsonObject reply =
            QJsonDocument::fromJson(response.responseString.value_or(QString()).toUtf8()).object();
        EXPECT_EQ(reply.value(QStringLiteral("user_name")).toString(), QStringLiteral("李明妈妈"));
        // The number travels in its phoneCode form, not as plain digits.
        EXPECT_EQ(reply.value(QStringLiteral("mobile")).toString(),
                  QEVSupportAppHandler::phoneCode(QStringLiteral("13800000001")));
    }

    // A desktop without a program for web pages: the download page opens in the app's browser.
    platform.urlOpener->schemes = QStringList{kInstalled};
    platform.urlOpener->opened.clear();
    EXPECT_FALSE(view->tapLink(launchLink(kMissing, QStringLiteral("k2"))));
    QEVWebViewController* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (page = qobject_cast<QEVWebViewController*>(nav->topViewController())); },
        10000));
    EXPECT_EQ(page->request().url, QUrl(QStringLiteral("https://apps.example/2")));
    EXPECT_TRUE(page->showActionButton());
    // The fallback must replace the system opener, not come on top of it.
    EXPECT_TRUE(platform.urlOpener->opened.isEmpty());
}
