// Sharing and the web tabs against the local service, on the real web engine: a page shared to
// two of the parent's three class boards, a study article shared with a finger that becomes a
// topic of the class circle, a share the service refuses, the discovery portal for a
// guest and for a signed-in parent, a paid item bought through WeChat from it, the learning portal
// with its partner-app link, and a partner app's question answered through an opened URL.
#include "EndToEndTest.h"

#include "connection/QEVSupportAppHandler.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "foundation/QEVNotificationNames.h"
#include "model/models/QEVTopicModel.h"
#include "partner/QPHClientApi.h"
#include "partner/QPHResponse.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/web/QEVFindViewController.h"
#include "screens/web/QEVShareClassViewController.h"
#include "screens/web/QEVShareViewController.h"
#include "screens/web/QEVShareWebViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "support/PageScript.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/QEVWebEngineView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

using falen::test::EndToEndTest;
using falen::test::flushDeletes;
using falen::test::ManualAnimations;
using falen::test::WindowPointer;
using falen::test::shownNote;
using falen::test::typeText;
using falen::test::screenshotDirectory;

namespace {

// An upper limit in real time for one wait. The waits end as soon as their condition holds, so a
// generous limit costs time just on failure.
constexpr int kWaitMs = 30000;
// Positions in the shell's tab bar, counted from zero; the message tab, written as stackOf(0)
// below, comes before these.
constexpr int kClassTab = 1;
constexpr int kStudyTab = 2;
constexpr int kFindTab = 3;

// The demo school with a third class, all three the demo parent's.
void addThirdBoard(QJsonObject& fixture)
{
    // Qt's JSON getters return copies, so a changed array has to be inserted into the fixture
    // again or the change is lost.
    QJsonArray classes = fixture.value(QStringLiteral("classes")).toArray();
    classes.append(QJsonObject{{QStringLiteral("id"), 103},
                               {QStringLiteral("name"), QStringLiteral("二年级(1)班")},
                               {QStringLiteral("managers"), QJsonArray{2002}}});
    fixture.insert(QStringLiteral("classes"), classes);
    QJsonArray parents = fixture.value(QStringLiteral("parents")).toArray();
    for (int i = 0; i < parents.size(); ++i) {
        QJsonObject parent = parents[i].toObject();
        // Replaces the parent's whole list of classes. Class 103 must be in it as well as in the
        // school's own list, because the sharing tests expect this parent to have three boards.
        if (parent.value(QStringLiteral("id")).toInteger() == 3001)
            parent.insert(QStringLiteral("classes"), QJsonArray{101, 102, 103});
        // Writes the changed copy back into the array; the other parents are stored again
        // unchanged.
        parents[i] = parent;
    }
    fixture.insert(QStringLiteral("parents"), parents);
}


// Runs the client on the real web engine. The service is not started in SetUp: each test starts it
// with its own fixture and arguments and then signs in or enters as a guest. The using declaration
// keeps the inherited tap() overloads visible next to the one declared here for page elements,
// which would otherwise hide them.
class ShareAndDiscoveryTest : public EndToEndTest {
protected:
    using EndToEndTest::tap;
    void SetUp() override
    {
        // Calls AppTest's set-up directly and so passes over the one of EndToEndTest.
        AppTest::SetUp();
        // An empty factory makes new pages use the real engine, so it has to be set before
        // launch() builds the tabs that contain web views.
        QEVWebView::setFactory({});
    }
    void TearDown() override
    {
        // The client is taken down first and the scripted factory is put back afterwards, so the
        // next test in the process starts with scripted views again.
        EndToEndTest::TearDown();
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    }

    //! The demo school with a third class, without its advert.
    void startServer(const QStringList& extraArgs = {})
    {
        // Hides the inherited function of the same name and calls it with a changed fixture file
        // written below the test's root folder. A test that wants the plain school calls
        // EndToEndTest::startServer itself.
        EndToEndTest::startServer(
            falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("three-boards.json"),
                                              addThirdBoard),
            extraArgs);
    }
    //! The demo parent signs in on the sign-in screen; true once the main shell shows.
    bool signIn()
    {
        // Launches the client as well, so the service must already be running when this is called.
        launch();
        return signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs);
    }
    static QVariant evaluate(QEVWebView* view, QObject* context, const QString& script)
    {
        return falen::test::evaluateInPage(view, context, script, kWaitMs);
    }
    //! Waits until the page shows the element, then clicks its middle as a finger would.
    static void tap(QEVWebView* view, QObject* context, const QString& id)
    {
        // The script gives null until the element exists. That becomes an empty list and the poll
        // goes on; once there, the element yields its middle in page coordinates, for example x
        // 140 for left 40 and width 200.
        const QString where = QStringLiteral(
            "(function(){var e=document.getElementById('%1');if(!e)return null;"
            "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                  .arg(id);
        QVariantList centre;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                centre = evaluate(view, context, where).toList();
                return centre.size() == 2;
            },
            kWaitMs))
            << id.toStdString();
        // Works with the real engine alone; with a scripted view the cast gives null and the
        // helper stops here.
        auto* engine = qobject_cast<QEVWebEngineView*>(view);
        ASSERT_NE(engine, nullptr);
        // The engine receives input through the focus proxy of its view, so the pointer is aimed
        // at that widget.
        QWidget* surface = engine->engineView()->focusProxy();
        ASSERT_NE(surface, nullptr);
        falen::test::WindowPointer(surface).tap(surface,
                                                QPoint(centre[0].toInt(), centre[1].toInt()));
    }
    static QString textOf(QEVWebView* view, QObject* context, const QString& id)
    {
        QString text;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Polls until the element has text. A missing element and an empty one look the
                // same here, so both end in an empty string after the full wait, and the caller's
                // comparison reports it.
                text = evaluate(view, context,
                                QStringLiteral("(function(){var e=document.getElementById('%1');"
                                               "return e?e.innerText:'';})()")
                                    .arg(id))
                           .toString();
                return !text.isEmpty();
            },
            kWaitMs);
        return shown ? text : QString();
    }

    //! From a news page on the message tab to its share composer, with the comment typed.
    QEVShareViewController* openComposer(const QString& comment)
    {
        // The composer offers the parent's boards, so all three must have arrived first. The
        // function returns a pointer and cannot use ASSERT; a failure is recorded and the later
        // steps go on.
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return QEVForumModel::shareForumModel()->forumArray().size() == 3; }, kWaitMs));
        QEVNavigationViewController* nav = stackOf(0);
        // Kept in the fixture because the port differs from run to run and the test compares the
        // stored share with this exact address.
        m_pageAddress = QStringLiteral("http://127.0.0.1:%1/web/share").arg(m_server->httpPort());
        auto* page = new QEVShareWebViewController(m_pageAddress, QStringLiteral("春季亲子运动会"));
        page->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(page, false);
        // The button for the action sheet is not there from the start, so its appearance is the
        // sign that the page is ready to be shared.
        if (!QTest::qWaitFor([page] { return page->navigationRightItem() != nullptr; }, kWaitMs))
            return nullptr;
        tapBarButton(page);
        QEVWebActionSheet* sheet = window()->findChild<QEVWebActionSheet*>();
        // A sheet without the class circle's entry counts as a failed step, and the caller gets
        // null.
        if (!sheet || !sheet->itemButton(QEVShareWebViewController::ShareToForum))
            return nullptr;
        tap(sheet->itemButton(QEVShareWebViewController::ShareToForum));
        flushDeletes();
        auto* composer = qobject_cast<QEVShareViewController*>(nav->topViewController());
        // The comment is typed exactly as given, with any spaces around it; trimming is left to
        // the client and checked by the caller.
        if (composer)
            typeText(composer->textView(), comment);
        return composer;
    }
    //! Ticks the rows of the picker the composer's board row opens, then "完成".
    void chooseBoards(QEVShareViewController* composer, const QList<int>& rows)
    {
        // Taken before the picker opens, since it is the stack on which both the picker and,
        // afterwards, the composer must be on top.
        QEVNavigationViewController* nav = composer->navigationController();
        tap(composer->table()->cellForRowAtIndexPath({0, 0}));
        flushDeletes();
        auto* picker = qobject_cast<QEVShareClassViewController*>(nav->topViewController());
        ASSERT_NE(picker, nullptr);
        // Row numbers count from 1 for the first board, so {1, 3} picks classes 101 and 103, and
        // {2} picks "一年级(2)班".
        for (const int row : rows) {
            auto* cell = static_cast<QEVShareClassCell*>(
                picker->table()->cellForRowAtIndexPath({0, row}));
            ASSERT_NE(cell, nullptr);
            tap(cell->selectButton());
        }
        // Has to be read before the confirm button is tapped, because the picker is closed by it
        // and its label goes with it.
        m_pickerSummary = picker->selectedLabel()->text();
        tap(picker->confirmButton());
        flushDeletes();
        EXPECT_EQ(nav->topViewController(), composer);
    }

    QString m_pageAddress;
    QString m_pickerSummary;
};

} // namespace

TEST_F(ShareAndDiscoveryTest, APageSharedToTwoOfThreeBoards)
{
    startServer();
    ASSERT_TRUE(signIn());
    // The spaces around the words are deliberate: the service must later hold the comment without
    // them.
    QEVShareViewController* composer = openComposer(QStringLiteral("  一起来参加吧 "));
    ASSERT_NE(composer, nullptr);
    chooseBoards(composer, {1, 3});
    // The picker and the composer word the choice differently: the picker puts "..." after the
    // first name, the composer does not.
    EXPECT_EQ(m_pickerSummary, QStringLiteral("一年级(1)班...等2个班级"));
    EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(1)班等2个班级"));

    tap(composer->sendButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(composer) == QStringLiteral("分享成功"); },
                                kWaitMs));
    // The service accepted the signature and kept the share as sent.
    const char* byUser = "SELECT %1 FROM shares WHERE user_id = ? ORDER BY id DESC";
    // Puts the column into the query, so kept("forum_ids") runs SELECT forum_ids FROM shares WHERE
    // user_id = ? ORDER BY id DESC. The newest share comes first, which lets the same helper check
    // the second share later. The byte array made for the query lives until the call is over.
    auto kept = [&](const char* column) {
        return m_server->stateValue(QString::fromLatin1(byUser).arg(QLatin1String(column))
                                        .toUtf8()
                                        .constData(),
                                    3001);
    };
    EXPECT_EQ(kept("forum_ids"), QStringLiteral("101,103"));
    EXPECT_EQ(kept("content"), QStringLiteral("一起来参加吧"));
    EXPECT_EQ(kept("title"), QStringLiteral("春季亲子运动会"));
    EXPECT_EQ(kept("url"), m_pageAddress);
    EXPECT_EQ(kept("type"), QStringLiteral("pubShare"));
    // The comment is emptied; the boards stay chosen, and the row still names them.
    EXPECT_EQ(composer->textView()->toPlainText(), QString());
    EXPECT_EQ(composer->placeHolderLabel()->text(), QStringLiteral("说点什么..."));
    EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(1)班等2个班级"));
    saveScreenshot(QStringLiteral("share-after-success.png"));

    // A second 发送 shares to the boards the row names, with the empty comment the box shows.
    m_timeline->advance(3000); // the note goes by itself
    ManualAnimations::runPending();
    // The second success shows the same words as the first. Unless the first note is gone before
    // the button is tapped again, the next wait would be met by the old note and prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(composer).isEmpty(); }, kWaitMs));
    tap(composer->sendButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(composer) == QStringLiteral("分享成功"); },
                                kWaitMs));
    // Two rows for two taps: the second share was stored as its own row and neither was sent
    // twice.
    EXPECT_EQ(kept("count(*)"), QStringLiteral("2"));
    EXPECT_EQ(kept("forum_ids"), QStringLiteral("101,103"));
    // The result is an optional, so equality with an empty string also shows that a row was found;
    // no row at all would compare as different.
    EXPECT_EQ(kept("content"), QString());
    EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(1)班等2个班级"));
}

TEST_F(ShareAndDiscoveryTest, AStudyArticleSharedToTheClassCircleBecomesATopicOfItsFeed)
{
    // The inherited start with the plain school, so the parent has one class and the wait below
    // expects one board.
    EndToEndTest::startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("demo.json")));
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QEVForumModel::shareForumModel()->forumArray().size() == 1; }, kWaitMs));
    WindowPointer finger(window());
    // One touch with all that follows from it: events are handled, the timeline moves on by 400,
    // animations run to their end and closed screens are deleted. A missing widget ends just this
    // lambda, and the checks after the call then find the wrong screen.
    const auto touch = [&](const QWidget* widget, QPoint at = QPoint(-1, -1)) {
        ASSERT_NE(widget, nullptr);
        finger.tap(widget, at);
        QCoreApplication::processEvents();
        m_timeline->advance(400);
        ManualAnimations::runPending();
        flushDeletes();
    };
    const auto touchTab = [&](int tab) {
        QEVTabBar* bar = shell()->tabBar();
        const int count = int(shell()->viewControllers().size());
        // Aims at the middle of a tab of equal width. With a bar 400 wide and five tabs, tab 2 is
        // touched at 400 * 5 / 10 = 200. Multiplying before dividing keeps the whole-number
        // rounding below one pixel.
        touch(bar, QPoint(bar->width() * (2 * tab + 1) / (2 * count), bar->height() / 2));
    };

    // An article of the study portal, read and shared to the one class.
    touchTab(kStudyTab);
    QEVNavigationViewController* nav = stackOf(kStudyTab);
    auto* study = qobject_cast<QEVStudyViewController*>(nav->topViewController());
    ASSERT_NE(study, nullptr);
    const QString where = QStringLiteral(
        "(function(){var e=document.getElementById('reading');if(!e)return null;"
        "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()");
    QVariantList centre;
    // The assignment inside the condition keeps the last answer, so centre holds the coordinates
    // when the wait ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (centre = evaluate(study->webView(), study, where).toList()).size() == 2; },
        kWaitMs));
    touch(study->webView(), QPoint(centre[0].toInt(), centre[1].toInt()));
    QEVShareWebViewController* article = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The article is pushed after the page has reported the click, so animations are run
            // at each poll. The screen counts as ready when it has both its share button and the
            // title of the article.
            ManualAnimations::runPending();
            article = qobject_cast<QEVShareWebViewController*>(nav->topViewController());
            return article && article->navigationRightItem()
                && article->title() == QStringLiteral("亲子共读好时光");
        },
        kWaitMs));
    touch(nav->navigationBar()->rightWidget());
    QEVWebActionSheet* sheet = window()->findChild<QEVWebActionSheet*>();
    ASSERT_NE(sheet, nullptr);
    touch(sheet->itemButton(QEVShareWebViewController::ShareToForum));
    auto* composer = qobject_cast<QEVShareViewController*>(nav->topViewController());
    ASSERT_NE(composer, nullptr);
    typeText(composer->textView(), QStringLiteral("推荐大家和孩子一起读"));
    touch(composer->table()->cellForRowAtIndexPath({0, 0}));
    auto* picker = qobject_cast<QEVShareClassViewController*>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    auto* board = static_cast<QEVShareClassCell*>(picker->table()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(board, nullptr);
    touch(board->selectButton());
    touch(picker->confirmButton());
    // The picker must be gone, and the same composer with its typed comment must be back on top,
    // before sending.
    ASSERT_EQ(nav->topViewController(), composer);
    touch(composer->sendButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(composer) == QStringLiteral("分享成功"); },
                                kWaitMs));

    // Back to the portal, whose tab bar shows: the class circle has it as the parent's shared
    // application page, newest first.
    touch(nav->navigationBar()->leftWidget());
    touch(nav->navigationBar()->leftWidget());
    ASSERT_EQ(nav->topViewController(), study);
    touchTab(kClassTab);
    auto* feed = qobject_cast<QEVTopicListViewController*>(stackOf(kClassTab)->topViewController());
    ASSERT_NE(feed, nullptr);
    std::shared_ptr<QEVForumTopic> shared;
    // The feed is read through a shared pointer, so the topic stays valid for the checks below
    // even if the model replaces its list meanwhile. An empty feed gives null and the poll
    // continues.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto topics = feed->topicModel()->topicArray();
            shared = topics.isEmpty() ? nullptr : topics.first();
            return shared && shared->title == QStringLiteral("亲子共读好时光");
        },
        kWaitMs));
    EXPECT_EQ(shared->author, 3001);
    EXPECT_EQ(shared->type, 9); // a page of the study portal, a web application
    EXPECT_EQ(shared->content(), QStringLiteral("推荐大家和孩子一起读"));
    // Compares just the end of the address, since the host part carries a port that changes with
    // each run.
    EXPECT_TRUE(shared->url.endsWith(QStringLiteral("/web/news-reading"))) << qPrintable(shared->url);
    saveScreenshot(QStringLiteral("share-study-article-feed.png"));
}

TEST_F(ShareAndDiscoveryTest, ARefusedShareKeepsTheComment)
{
    // The service is started so that it turns shares down, while the sign-in and the boards work
    // as usual.
    startServer({QStringLiteral("--refuse-shares")});
    ASSERT_TRUE(signIn());
    QEVShareViewController* composer = openComposer(QStringLiteral("报名了"));
    ASSERT_NE(composer, nullptr);
    chooseBoards(composer, {2});
    tap(composer->sendButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(composer) == QStringLiteral("分享失败"); },
                                kWaitMs));
    EXPECT_EQ(composer->textView()->toPlainText(), QStringLiteral("报名了"));
    // A single board is named without a count, unlike the "等2个班级" form used for two.
    EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(2)班"));
    // The result is an empty optional when no row exists, so this shows that the refused share was
    // not stored.
    EXPECT_FALSE(m_server->stateValue("SELECT forum_ids FROM shares WHERE user_id = ?", 3001));
}

TEST_F(ShareAndDiscoveryTest, DiscoveryPortalForAGuest)
{
    startServer();
    launch();
    auto* screen = qobject_cast<QEVLoginViewController*>(m_delegate->rootViewController());
    ASSERT_NE(screen, nullptr);
    tap(screen->visitorButton());
    flushDeletes();
    ASSERT_NE(shell(), nullptr);
    tapTab(kFindTab);
    auto* find = qobject_cast<QEVFindViewController*>(stackOf(kFindTab)->topViewController());
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(textOf(find->webView(), find, QStringLiteral("who")), QStringLiteral("访客您好"));
    // A guest has no session, and the portal's address has no "/sid/" part; the signed-in parent's
    // address in the next test does.
    EXPECT_FALSE(find->webView()->currentURL().toString().contains(QStringLiteral("/sid/")));
    // The guest gets a left button that leads back to the sign-in screen. For a signed-in parent
    // the same item is null, as the next test checks.
    ASSERT_NE(find->navigationLeftItem(), nullptr);
    // The false picks the left button of the bar; without it the helper taps the right one.
    tapBarButton(find, false);
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVLoginViewController*>(m_delegate->rootViewController()), nullptr);
}

TEST_F(ShareAndDiscoveryTest, DiscoveryPortalForAParentAndAPaidItem)
{
    startServer();
    ASSERT_TRUE(signIn());
    tapTab(kFindTab);
    QEVNavigationViewController* nav = stackOf(kFindTab);
    auto* find = qobject_cast<QEVFindViewController*>(nav->topViewController());
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(textOf(find->webView(), find, QStringLiteral("who")), QStringLiteral("李明妈妈您好"));
    // Read after the greeting has shown, so this is the address of the finished page. It is
    // compared again once the payment page is open.
    const QUrl portal = find->webView()->currentURL();
    EXPECT_TRUE(portal.toString().contains(QStringLiteral("/app/sid/"))) << portal.toString().toStdString();
    EXPECT_EQ(find->navigationLeftItem(), nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(window()->grab().save(screenshotDirectory() + QStringLiteral("/discovery-tab.png")));

    // A tapped link opens one payment page; the tab keeps its page.
    tap(find->webView(), find, QStringLiteral("pay"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<QEVWXPayWebViewController*>(nav->topViewController()); }, kWaitMs));
    // The portal and one payment page: a click handled twice would give three.
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(find->webView()->currentURL(), portal);
    auto* pay = qobject_cast<QEVWXPayWebViewController*>(nav->topViewController());

    // The order check page's pay link goes to WeChat, not into the page.
    tap(pay->webView(), pay, QStringLiteral("pay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_platform->weChat->sent.empty(); }, kWaitMs));
    // get_if gives null when the last thing sent to WeChat was another kind of request, and the
    // assertion then stops the test before it is read.
    const auto* request = std::get_if<QEVWeChatPayRequest>(&m_platform->weChat->sent.back());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->prepayId, QStringLiteral("wx20261214falen0001"));
    EXPECT_EQ(pay->wxRespString(), QStringLiteral("&order_no=1001&item=1"));

    // WeChat answers by opening the client: the return page says how it went.
    QEVWeChatResponse cancelled;
    cancelled.kind = QEVWeChatResponse::Kind::Pay;
    cancelled.errCode = -2;
    // The answer is queued before the client is opened through its address, since opening it is
    // what makes the client collect the answer.
    m_platform->weChat->queuedResponses = {cancelled};
    EXPECT_TRUE(m_delegate->openURL(QUrl(m_platform->weChat->appId + QStringLiteral("://pay/?ret=-2"))));
    // Waiting for the order text first makes sure that the return page has loaded before its
    // address is checked for the status at its end.
    EXPECT_EQ(textOf(pay->webView(), pay, QStringLiteral("order")),
              QStringLiteral("订单 wx20261214falen0001"));
    EXPECT_TRUE(pay->webView()->currentURL().toString().endsWith(QStringLiteral("&order_status=-2")));
    const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), QStringLiteral("支付结果：失败！用户点击取消"));
}

TEST_F(ShareAndDiscoveryTest, LearningPortalForAParentAndItsPartnerLink)
{
    startServer();
    ASSERT_TRUE(signIn());
    tapTab(kStudyTab);
    QEVNavigationViewController* nav = stackOf(kStudyTab);
    auto* study = qobject_cast<QEVStudyViewController*>(nav->topViewController());
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(textOf(study->webView(), study, QStringLiteral("who")), QStringLiteral("李明妈妈您好"));
    const QUrl portal = study->webView()->currentURL();
    EXPECT_TRUE(portal.toString().contains(QStringLiteral("/px/sid/"))) << portal.toString().toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(window()->grab().save(screenshotDirectory() + QStringLiteral("/study-tab.png")));

    // The portal's partner app is authorised by the service; its id is no app on this device, so
    // its download page, which the service serves, opens instead.
    tap(study->webView(), study, QStringLiteral("app"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_platform->urlOpener->opened.isEmpty(); }, kWaitMs));
    // Compares the whole list, so a second opened address would fail as well as a wrong one.
    EXPECT_EQ(m_platform->urlOpener->opened,
              QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:%1/apps/download/1001")
                                   .arg(m_server->httpPort()))});
    // The link was handled outside the tab: no screen was pushed and the portal still shows its
    // own page.
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(study->webView()->currentURL(), portal);
}

TEST_F(ShareAndDiscoveryTest, APartnerAppAskingWhileSignedInIsAnsweredAfterTheService)
{
    startServer();
    ASSERT_TRUE(signIn());
    const QString demo = FalenConfig::instance().string(QStringLiteral("companion/demoAppId"));
    // Registers the partner's scheme with the test's opener, so that the partner counts as an app
    // on this device and can be answered. In the test before this one no scheme is registered, and
    // the download page opens.
    m_platform->urlOpener->schemes << demo;
    QPHRequest request;
    request.type = 1;
    request.appID = demo;
    request.appKey = QStringLiteral("demopartner01");
    request.qphAppID = QStringLiteral("cn.example.demo");
    // The request travels as one value in the address, as it would when another app opens this
    // one.
    m_delegate->openURL(QUrl(QStringLiteral("falenparent://?sid=") + request.sid()));

    const qint64 start = m_timeline->elapsed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Steps of 100 let the real replies of the service arrive between them and fix the
            // moment of the answer to about one step.
            m_timeline->advance(100);
            return !m_platform->urlOpener->opened.isEmpty();
        },
        kWaitMs));
    // Measured on the test's timeline, not in real time: the answer must not go out before 2000
    // have passed on it.
    EXPECT_GE(m_timeline->elapsed() - start, 2000);
    ASSERT_EQ(m_platform->urlOpener->opened.size(), 1);
    const QUrl answer = m_platform->urlOpener->opened.first();
    EXPECT_TRUE(answer.toString().startsWith(demo + QStringLiteral("://?sid=")));
    QPHResponse response;
    // The answer is taken apart again with the partner's side of the interface, so the test reads
    // what a partner app would read.
    response.setSid(QPHClientApi::sidWithURL(answer));
    EXPECT_EQ(response.type, 2);
    EXPECT_EQ(response.qphAppID, QStringLiteral("cn.example.demo"));
    // A missing reply becomes an empty string and then an empty JSON object, so the comparisons
    // below fail plainly.
    const QJsonObject reply =
        QJsonDocument::fromJson(response.responseString.value_or(QString()).toUtf8()).object();
    EXPECT_EQ(reply.value(QStringLiteral("user_name")).toString(),
              QEVSetting::sharedSetting()->userName());
    // The number is not passed on as typed: the expected value goes through the same conversion
    // that the handler offers.
    EXPECT_EQ(reply.value(QStringLiteral("mobile")).toString(),
              QEVSupportAppHandler::phoneCode(QStringLiteral("13900000001")));
}
