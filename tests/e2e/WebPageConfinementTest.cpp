// Web pages on the real engine keep to their place, against pages of a loopback server: a
// script's window, location change or timer never takes a tapped link's way (partner launch, photo
// question, payment) while a finger's tap does; a remote page reaches no bundled page and no local
// file; a tall page shows no scroll bar at rest; and one parent's cookies and storage never reach
// the next parent.
#include "EndToEndTest.h"
#include "LoopbackPages.h"
#include "support/QuietCheck.h"

#include "foundation/Utils.h"
#include "screens/settings/QEVAboutViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "ui/LocalHttpServer.h"
#include "ui/QEVImages.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVWebEngineView.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <sys/stat.h>

using falen::test::flushDeletes;
using falen::test::LocalHttpServer;
using namespace falen::test::loopbackPages;

namespace {

// A request for this path on the loopback server is how the tests see that a partner launch began.
constexpr char kAuthorityPath[] = "/flapi/apps/getAuthority.do";

// Each test runs with the real web engine inside a window of its own. The client's server
// addresses point at the loopback server, so whatever a page or a screen sets off shows up in
// counters the test can read.
class WebPageConfinementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because the two addresses below are overrides that a later reset
        // would drop.
        FalenConfig::resetForTesting();
        const QString base = pages.url(QString()).toString();
        FalenConfig::instance().set(QStringLiteral("server/httpBase"), base);
        FalenConfig::instance().set(QStringLiteral("web/paymentBase"), base);
        // An empty factory gives the real engine view; the casts to QEVWebEngineView further down
        // depend on it.
        QEVWebView::setFactory({});
        window = std::make_unique<QEVWindow>();
    }
    void TearDown() override
    {
        // This check looks at the screens, so it has to run while the window still holds them. The
        // window then goes and pending deletions are flushed before the shared settings underneath
        // are reset.
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        flushDeletes();
        // The factory is shared by the whole process, so the scripted view is put back for tests
        // that expect it.
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
        // The factory a test installs captures that test's local counter by reference, so it must
        // not stay in place after the test.
        QEVStudyViewController::setPhotoAnswerFactory({});
        QEVSetting::resetForTesting();
        QEVHttpEngine::resetForTesting();
        FalenConfig::resetForTesting();
    }

    //! Two pages that go to `target` by script: one opens it in a window at once and assigns it
    //! to the location on a timer, the other assigns it while loading. Their paths.
    QStringList scriptPagesTo(const QString& name, const QString& target)
    {
        // The title turns to 'tried' only if the page is still there 300 ms after its last
        // attempt. If the script did get away, the timer goes with the page and the target's own
        // title shows instead.
        const QString tried = QStringLiteral(
            "setTimeout(function(){document.title='tried';},300);");
        // The target is put between single quotes without escaping, so it must hold neither a
        // quote nor a backslash.
        const QString quoted = QStringLiteral("'%1'").arg(target);
        // The window opens at once, the location changes after 100 ms, and 'tried' follows 300 ms
        // later, about 400 ms after the script ran.
        const QString timer = QStringLiteral("/%1/timer").arg(name);
        pages.setAnswer(timer,
                        html(QStringLiteral("<title>script</title><script>window.open(%1);"
                                            "setTimeout(function(){location.href=%1;%2},100);"
                                            "</script>")
                                 .arg(quoted, tried)));
        const QString assign = QStringLiteral("/%1/assign").arg(name);
        pages.setAnswer(assign, html(QStringLiteral("<title>script</title><script>"
                                                    "location.href=%1;%2</script>")
                                         .arg(quoted, tried)));
        // The target itself is answered too, so a script that gets through ends on a page with a
        // known title rather than an error page.
        pages.setAnswer(target, html(QStringLiteral("<title>arrived</title>")));
        return {timer, assign};
    }
    //! Loads each script page in the view and waits until its script went, or tried to go.
    void runScripts(QEVWebView* view, QObject* context, const QStringList& paths)
    {
        for (const QString& path : paths) {
            // The title left by the previous page would satisfy the wait below at once, before the
            // new page had loaded, so it is overwritten first.
            evaluate(view, context, QStringLiteral("document.title='loading'"));
            view->loadRequest(pages.url(path));
            // Either ending is accepted here, since some scripts may move the page. Whether one
            // set off something it should not is for the caller to check in its counters.
            EXPECT_TRUE(waitForTitle(view, context, {QStringLiteral("arrived"),
                                                     QStringLiteral("tried")}))
                << path.toStdString();
        }
    }
    //! A page of links, one per id, each a block of its own to tap.
    QUrl linkPage(const QList<QPair<QString, QString>>& links)
    {
        QString body;
        for (const auto& [id, href] : links)
            body += QStringLiteral("<a id='%1' href='%2' style='display:block;height:80px'>%1</a>")
                        .arg(id, href);
        // Each call uses the same path and title, so a later page of links takes the place of an
        // earlier one, and callers wait for the title 'links' in every case.
        pages.setAnswer(QStringLiteral("/links"), html(QStringLiteral("<title>links</title>"), body));
        return pages.url(QStringLiteral("/links"));
    }

    // The server, the animations and the platform are declared before the window, so they are
    // destroyed after it.
    LocalHttpServer pages;
    falen::test::ManualAnimations manual;
    QEVRecordingPlatform platform;
    std::unique_ptr<QEVWindow> window;
};

} // namespace

// Scripts go first and must leave every counter untouched; then one tap on each link must move its
// counter by exactly one. The taps also prove that the links work, without which the zeros before
// them would mean nothing.
TEST_F(WebPageConfinementTest, OnlyATapStartsWhatALinkStarts)
{
    // The study tab: a photo question and a partner launch.
    const QString key = FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
    const QJsonObject app{{QStringLiteral("appId"), QStringLiteral("qphfalendemo0001")},
                          {QStringLiteral("appkey"), QStringLiteral("k1")}};
    // The query is the compact JSON of the app, encrypted with the configured token key, which is
    // passed for both of the last two arguments.
    const QString launch = QStringLiteral("/apps/open/qph_open_app?")
                           + *Utils::webSafeAES256EncryptWithPlainText(
                               QString::fromUtf8(QJsonDocument(app).toJson(QJsonDocument::Compact)),
                               key, key);
    const QString photo = QStringLiteral("/apps/take_photo_to_get_answer");
    int photoQuestions = 0;
    // The factory only counts its calls. It returns no controller, so a photo question adds no
    // screen and the stack size is left to tell about the 'other' link.
    QEVStudyViewController::setPhotoAnswerFactory([&]() -> QEVViewController* {
        ++photoQuestions;
        return nullptr;
    });
    // Any other link opens a browser screen of its own.
    const QString other = QStringLiteral("/apps/other");
    const QUrl links = linkPage({{QStringLiteral("photo"), photo},
                                 {QStringLiteral("app"), launch},
                                 {QStringLiteral("other"), other}});
    // The address is set before the study screen is built, so that its first load is the page of
    // links.
    QEVSetting::sharedSetting()->setPxURL(links.toString());
    auto* study = new QEVStudyViewController();
    auto* stack = new QEVNavigationViewController(study);
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    ASSERT_TRUE(waitForTitle(study->webView(), study, {QStringLiteral("links")}));

    // Three targets with two script pages each make six loads, run one after the other in the same
    // view.
    runScripts(study->webView(), study,
               scriptPagesTo(QStringLiteral("photo"), photo)
                   + scriptPagesTo(QStringLiteral("app"), launch)
                   + scriptPagesTo(QStringLiteral("other"), other));
    // The scripts have left the view on another page, and the taps below need the links back.
    study->webView()->loadRequest(links);
    ASSERT_TRUE(waitForTitle(study->webView(), study, {QStringLiteral("links")}));
    // An effect that comes late gets a moment to show before the counters are read as zero.
    QTest::qWait(200);
    // There is one trace per link: the factory's count for the photo, the authority request for
    // the app, and the stack size for the other link, where 1 is the study screen alone.
    EXPECT_EQ(photoQuestions, 0);
    EXPECT_EQ(pages.requestCount(QString::fromLatin1(kAuthorityPath)), 0);
    EXPECT_EQ(stack->viewControllers().size(), 1);

    tapElement(study->webView(), study, QStringLiteral("photo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return photoQuestions > 0; }, kWaitMs));
    tapElement(study->webView(), study, QStringLiteral("app"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pages.requestCount(QString::fromLatin1(kAuthorityPath)) > 0; }, kWaitMs));
    // This link comes last because it pushes a screen over the page that holds the others.
    tapElement(study->webView(), study, QStringLiteral("other"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack->viewControllers().size() == 2; }, kWaitMs));
    // The waits above end at the first effect. This pause lets a second one show, so the exact
    // counts below also catch a tap that is handled twice.
    QTest::qWait(200);
    EXPECT_EQ(photoQuestions, 1);
    EXPECT_EQ(pages.requestCount(QString::fromLatin1(kAuthorityPath)), 1);
    EXPECT_EQ(stack->viewControllers().size(), 2);

    // A payment page: the pay request.
    const QString payPath = QStringLiteral("/apps/openapi/index.php?s=/Index/appPay&prepay_id=");
    // The tapped link carries the prepay id wxTap and the script pages carry wxScript, so the
    // recorded request tells which of them caused it.
    const QUrl shop = linkPage({{QStringLiteral("pay"), payPath + QStringLiteral("wxTap")}});
    auto* pay = new QEVWXPayWebViewController(QEVURLRequest{shop});
    // The new root replaces the study stack, and the flush removes screens awaiting deletion
    // before the payment page is driven. The pointers to the study screen and its stack are not
    // used after this.
    window->setRootViewController(new QEVNavigationViewController(pay));
    flushDeletes();
    ASSERT_TRUE(waitForTitle(pay->webView(), pay, {QStringLiteral("links")}));
    runScripts(pay->webView(), pay,
               scriptPagesTo(QStringLiteral("pay"), payPath + QStringLiteral("wxScript")));
    pay->webView()->loadRequest(shop);
    ASSERT_TRUE(waitForTitle(pay->webView(), pay, {QStringLiteral("links")}));
    EXPECT_TRUE(platform.weChat->sent.empty());

    tapElement(pay->webView(), pay, QStringLiteral("pay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !platform.weChat->sent.empty(); }, kWaitMs));
    ASSERT_EQ(platform.weChat->sent.size(), 1u);
    // std::get throws if the recorded request is of another kind, so this also checks that it was
    // a payment.
    EXPECT_EQ(std::get<QEVWeChatPayRequest>(platform.weChat->sent[0]).prepayId,
              QStringLiteral("wxTap"));
}

// As on the phone, a page taller than its screen shows no scroll bar while it rests.
TEST_F(WebPageConfinementTest, ATallPageShowsNoScrollBarAtRest)
{
    // The page is far taller than the window and plain white, with its short text at the left, so
    // a pixel of another colour near the right edge can only come from something drawn over it.
    pages.setAnswer(QStringLiteral("/tall"),
                    html(QStringLiteral("<title>tall</title>"),
                         QStringLiteral("<div style='height:4000px;background:#fff'>长页面</div>")));
    auto* page = new QEVWebViewController(QEVURLRequest{pages.url(QStringLiteral("/tall"))});
    window->setRootViewController(new QEVNavigationViewController(page));
    window->makeKeyAndVisible();
    ASSERT_TRUE(waitForTitle(page->webView(), page, {QStringLiteral("tall")}));
    QWidget* surface = qobject_cast<QEVWebEngineView*>(page->webView())->engineView();
    // The page draws itself a moment after it loaded.
    QImage shown;
    // The title arrives before the drawing does, so the grab is repeated until the middle of the
    // view is white.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = surface->grab().toImage();
            return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::white);
        },
        kWaitMs));
    // A second picture is taken after half a second, so that the count is made on a page at rest
    // and not on one that has only just loaded.
    QTest::qWait(500);
    shown = surface->grab().toImage();
    int marked = 0;
    // Only the 16 rightmost columns are searched. In a picture 375 pixels wide these are x 359 to
    // 374, over the full height, and a single pixel that is not white fails the test.
    for (int x = shown.width() - 16; x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y)
            marked += shown.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_EQ(marked, 0);
}

// The remote page tries by fetch, frame, image and location change, and then a finger taps its
// links. At the end the client opens the same bundled page itself, which shows that the page
// exists and that the refusals were not mere missing files.
TEST_F(WebPageConfinementTest, ARemotePageReachesNoBundledPageNorLocalFile)
{
    // The result is dropped; the call is made for its effect, ahead of the remote page asking for
    // the same picture.
    QEVImages::named(QStringLiteral("MENLIOPhoto"));
    const QUrl about = QEVAboutViewController::introductionPageURL();
    // With an empty address the attempts on the bundled page would fail for the wrong reason.
    ASSERT_FALSE(about.isEmpty());
    // Each way in reports what it got; a frame that stayed empty is one the page could not fill.
    const QString script = QStringLiteral(
        "<script>var seen={};function report(k,v){seen[k]=v;"
        "document.getElementById('out').textContent=JSON.stringify(seen);}"
        "function read(k,url){fetch(url).then(function(){report(k,'read')},"
        "function(){report(k,'failed')});}"
        "read('fetchBundled','%1');read('fetchFile','file:///etc/hostname');"
        "window.addEventListener('load',function(){"
        "['bundledFrame','fileFrame'].forEach(function(id){var f=document.getElementById(id);"
        "try{report(id,f.contentDocument.body.innerHTML===''?'empty':'filled')}"
        "catch(e){report(id,'filled')}});"
        "location.href='%1';setTimeout(function(){location.href='file:///etc/hostname';},100);"
        "setTimeout(function(){report('stayed','yes')},400);});</script>")
                               .arg(about.toString());
    // Both values go into one arg call, so percent signs inside the address or the script are not
    // taken for placeholders. The script stands last because it writes into the 'out' element
    // before it.
    pages.setAnswer(QStringLiteral("/reach"),
                    html(QStringLiteral("<title>reach</title>"),
                         QStringLiteral("<iframe id='bundledFrame' src='%1'></iframe>"
                                        "<iframe id='fileFrame' src='file:///etc/hostname'></iframe>"
                                        "<img src='qrc:/images/MENLIOPhoto.png' "
                                        "onload=\"report('image','read')\" "
                                        "onerror=\"report('image','failed')\">"
                                        "<a id='bundledLink' target='_blank' href='%1' "
                                        "style='display:block;height:60px'>about</a>"
                                        "<a id='fileLink' target='_blank' "
                                        "href='file:///etc/hostname' "
                                        "style='display:block;height:60px'>file</a>"
                                        "<a id='nextLink' target='_blank' href='/next' "
                                        "style='display:block;height:60px'>next</a>"
                                        "<pre id='out'></pre>%2")
                             .arg(about.toString(), script)));
    auto* remote = new QEVWebViewController(QEVURLRequest{pages.url(QStringLiteral("/reach"))});
    window->setRootViewController(new QEVNavigationViewController(remote));
    window->makeKeyAndVisible();
    QJsonObject seen;
    // 'stayed' is reported 400 ms after loading, 300 ms after the second location change. A page
    // that had been left would have lost its timers, so this report both ends the wait and shows
    // that the page is still there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen = QJsonDocument::fromJson(
                       evaluate(remote->webView(), remote,
                                QStringLiteral("(function(){var e=document.getElementById('out');"
                                               "return e?e.textContent:'';})()"))
                           .toString()
                           .toUtf8())
                       .object();
            return seen.contains(QStringLiteral("stayed"));
        },
        kWaitMs));
    // The script reports a frame as filled when its document cannot be read, so 'empty' stands
    // only for a readable frame with nothing in it.
    const QJsonObject expected{{QStringLiteral("fetchBundled"), QStringLiteral("failed")},
                               {QStringLiteral("fetchFile"), QStringLiteral("failed")},
                               {QStringLiteral("image"), QStringLiteral("failed")},
                               {QStringLiteral("bundledFrame"), QStringLiteral("empty")},
                               {QStringLiteral("fileFrame"), QStringLiteral("empty")},
                               {QStringLiteral("stayed"), QStringLiteral("yes")}};
    // QJsonObject keeps its keys sorted, so the order in which the reports came in does not
    // matter, and comparing text makes a failure print both objects.
    EXPECT_EQ(QJsonDocument(seen).toJson().toStdString(),
              QJsonDocument(expected).toJson().toStdString());
    EXPECT_EQ(remote->webView()->currentURL(), pages.url(QStringLiteral("/reach")));

    // Nor does a finger's tap on links that open windows: only the web page opens, here.
    pages.setAnswer(QStringLiteral("/next"), html(QStringLiteral("<title>next</title>")));
    // The allowed link is tapped last. It can only be reached if the two taps before it left the
    // page in place, and it shows that a link asking for a new window does respond to a tap.
    for (const char* link : {"bundledLink", "fileLink", "nextLink"})
        tapElement(remote->webView(), remote, QString::fromLatin1(link));
    ASSERT_TRUE(waitForTitle(remote->webView(), remote, {QStringLiteral("next")}));
    auto* engine = qobject_cast<QEVWebEngineView*>(remote->webView());
    QStringList visited;
    for (const QWebEngineHistoryItem& item : engine->engineView()->history()->items())
        visited << item.url().toString();
    // Exactly two entries are expected. A visit to the bundled page or the file in between would
    // have left an entry of its own, even if the view had moved on since.
    EXPECT_EQ(visited, (QStringList{pages.url(QStringLiteral("/reach")).toString(),
                                    pages.url(QStringLiteral("/next")).toString()}));

    // The About screen's own page still shows.
    auto* bundled = new QEVWebViewController(about, false);
    window->setRootViewController(new QEVNavigationViewController(bundled));
    flushDeletes();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(bundled->webView(), bundled,
                            QStringLiteral("(function(){var e=document.getElementById('heading');"
                                           "return e?e.textContent:'';})()"))
                       .toString()
                       .endsWith(QStringLiteral("家长版"));
        },
        kWaitMs));
}

namespace {

// This fixture drives the running client through sign-in, with the real engine and a separate
// loopback server for the page that writes and reads storage.
class WebProfileEndToEndTest : public falen::test::EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        // Set after the base class has finished its own set-up, so that nothing there can replace
        // the choice.
        QEVWebView::setFactory({});
        // Sets a lasting cookie, a session cookie and local storage when asked; shows what it has.
        pages.setAnswer(QStringLiteral("/storage"),
                        html(QStringLiteral(
                            "<script>if(location.hash=='#keep'){"
                            "document.cookie='kept=1; max-age=86400';document.cookie='session=1';"
                            "localStorage.setItem('who','first');}"
                            "document.title='cookie='+document.cookie+' storage='"
                            "+localStorage.getItem('who');</script>")));
    }
    void TearDown() override
    {
        EndToEndTest::TearDown();
        // The scripted view returns only once the base class has torn the client down.
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    }
    //! The storage page on a browser screen of the first tab; its title once it has run.
    QString openStoragePage(const QString& fragment)
    {
        // The fragment is not sent to the server, so both parents get the same page from the same
        // origin. 'keep' makes the script write before it reads; an empty fragment makes it only
        // read.
        QUrl url = pages.url(QStringLiteral("/storage"));
        url.setFragment(fragment);
        auto* page = new QEVWebViewController(QEVURLRequest{url});
        stackOf(0)->pushViewController(page, false);
        QString title;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                title = evaluate(page->webView(), page, QStringLiteral("document.title")).toString();
                // Until the script has run the title is something else, so the prefix marks a
                // finished reading.
                return title.startsWith(QStringLiteral("cookie="));
            },
            kWaitMs));
        return title;
    }
    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        // A path that cannot be read gives 0, which never equals 0700, so a missing folder fails
        // the check as well. The mask keeps the set-id and sticky bits, so 0700 means exactly that
        // and no bit more.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    LocalHttpServer pages;
};

} // namespace

// The first parent's page writes and reads back its values, then the second parent opens the same
// page in the same process and must find nothing.
TEST_F(WebProfileEndToEndTest, OneParentsCookiesAndStorageNeverReachTheNext)
{
    startServer();
    launch();
    ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs));
    // This proves that the values were really stored; otherwise the empty result for the next
    // parent would show nothing.
    EXPECT_EQ(openStoragePage(QStringLiteral("keep")).toStdString(),
              "cookie=kept=1; session=1 storage=first");

    // Signing out as the settings screen does, then in as another parent.
    QEVSetting::sharedSetting()->logout();
    // Screens of the first parent that await deletion, the storage page among them, go before the
    // next sign-in.
    flushDeletes();
    ASSERT_NE(signInScreen(), nullptr);
    // Both fields are emptied so that nothing entered for the first parent mixes with the second
    // one's details.
    signInScreen()->mobileTextField()->clear();
    signInScreen()->passwordTextField()->clear();
    ASSERT_TRUE(signInOnLoginScreen(QStringLiteral("13900000002"), QStringLiteral("parent3002"),
                                    kWaitMs));
    // 'null' is what the script prints when local storage has no such entry. The lasting cookie
    // must be gone as well as the session one.
    EXPECT_EQ(openStoragePage(QString()).toStdString(), "cookie= storage=null");

    // Each parent has a folder named by user id, with web data in Web below it. The first parent's
    // folders must still exist after sign-out, and each folder checked must be open to its owner
    // only.
    const QString users = m_root.path() + QStringLiteral("/Users/");
    for (const QString& folder : {QStringLiteral("3001"), QStringLiteral("3001/Web"),
                                  QStringLiteral("3002/Web")})
        EXPECT_EQ(modeOf(users + folder), mode_t(0700)) << folder.toStdString();
}
