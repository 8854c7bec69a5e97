// The "我" tab of the signed-in demo parent against the local service: its rows and their
// screens, the profile requests of each tab choice, a new avatar from the album, the motto saved
// and refused, the red flowers paged in twenties and the points.
#include "EndToEndTest.h"
#include "screens/media/ImagePickerTestSupport.h"

#include "foundation/QEVNotificationNames.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/settings/QEVFlowerInfoViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "screens/settings/QEVModifySignViewController.h"
#include "screens/settings/QEVScoresViewController.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingAvatarTitleSelectCell.h"
#include "ui/QEVSettingIconTitleContentCell.h"
#include "ui/QEVSettingTitleContentMultiSelectCell.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using falen::test::EndToEndTest;

namespace {

constexpr int kWaitMs = 30000;
// Picks both the navigation stack and the tab that gets tapped, so the two must agree on this
// index.
constexpr int kMeTab = 4;
constexpr qint64 kDemoParent = 3001;

// Signs a parent in against a running local service and drives the screens by touch. From just
// before sign-in, each processed packet's command lands in `m_replies`, and the tests use that
// tally to know when an answer has arrived and how often something was asked. The helpers look the
// screens up afresh from the tab's stack on each call, so they follow pushes and pops.
// `signInToMeTab` has to run before the other helpers, since they need the shell.
class MeTabEndToEndTest : public EndToEndTest {
protected:
    //! The service started on the school at `base`, the demo parent signed in on the sign-in
    //! screen and the "我" tab chosen with a finger.
    void signInToMeTab(const QStringList& extraArgs = {},
                       const QString& base = falen::test::demoFixturePath())
    {
        // A fatal assertion inside a helper returns from that helper only. The wrapper stops here
        // as well, so nothing is launched against a service that failed to start.
        ASSERT_NO_FATAL_FAILURE(startServer(
            falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("quiet.json"), {}, base),
            extraArgs));
        launch();
        ASSERT_NE(signInScreen(), nullptr);
        // Connected after launch but before sign-in, so the shell's own first profile answer is
        // counted too. The wait at the end for two profile answers depends on this.
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed, &m_context,
                [this](qint16 command) { m_replies << command; });
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs));
        tapMeTab();
        ASSERT_NE(me(), nullptr);
        // The profile asked for by the main shell and again by the tab, and the tab's topic
        // count, all answered: later counts start from here.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return replies(0x1238) == 2 && replies(0x1260) == 1; }, kWaitMs))
            << replies(0x1238) << " " << replies(0x1260);
    }

    QEVNavigationViewController* stack() const { return stackOf(kMeTab); }
    QEVMeViewController* me() const
    {
        // `value(0)` gives null on an empty stack instead of asserting, and the cast gives null
        // for another class. The tab's screen is the root, so it is found here even while other
        // screens are pushed over it.
        return qobject_cast<QEVMeViewController*>(stack()->viewControllers().value(0));
    }
    void tapMeTab()
    {
        QEVTabBar* bar = shell()->tabBar();
        tap(bar, bar->tabRect(kMeTab).center());
    }
    // Counts from sign-in on, not from the last call. A test either takes a baseline first or
    // knows the total: after `signInToMeTab` 0x1238 stands at 2 and 0x1260 at 1.
    int replies(qint16 command) const { return int(m_replies.count(command)); }

    //! A finger on a row of a table screen.
    void tapRow(QEVTableViewController* screen, const QEVIndexPath& row)
    {
        QEVTableViewCell* cell = screen->table()->cellForRowAtIndexPath(row);
        ASSERT_NE(cell, nullptr);
        tap(cell, QPoint(cell->width() / 2, cell->height() / 2));
    }
    // Null when the screen on top is of another class, so one call both fetches a screen and tells
    // whether it is the one showing.
    template <typename Screen> Screen* top() const
    {
        return qobject_cast<Screen*>(stack()->topViewController());
    }
    //! The child profile, opened from the "我" tab's first row.
    QEVUserChildViewController* openChildProfile()
    {
        tapRow(me(), {0, 0});
        return top<QEVUserChildViewController>();
    }
    //! Saves `text` as the motto from the child profile's motto row.
    QEVModifySignViewController* editMotto(QEVUserChildViewController* profile, const QString& text)
    {
        tapRow(profile, {1, 0});
        auto* editor = top<QEVModifySignViewController>();
        if (!editor)
            return nullptr;
        // The field is emptied first, so that what gets saved is exactly `text`, whatever the
        // editor opened with.
        editor->contentTextView()->clear();
        falen::test::typeText(editor->contentTextView(), text);
        // Returns right after the tap without waiting for an answer. The caller can therefore
        // still look at the editor while the request is pending, and must do its own waiting.
        tapBarButton(editor);
        return editor;
    }

    QObject m_context;
    // One entry per packet in order of arrival, duplicates kept, because `replies` counts them.
    QList<qint16> m_replies;
};

TEST_F(MeTabEndToEndTest, EachRowPushesItsScreenWithOneEventAndEachChoiceAsksAgain)
{
    signInToMeTab();
    saveScreenshot(QStringLiteral("me-tab.png"));
    // Tapping "我" again while it shows asks for the profile and the topic count once more.
    const int profiles = replies(0x1238);
    // Baselines for the two taps below: each tap adds one answer of each kind, so the profile
    // count goes from 2 to 4 and the topic count from 1 to 3.
    const int counts = replies(0x1260);
    tapMeTab();
    tapMeTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies(0x1238) == profiles + 2; }, kWaitMs))
        << profiles << " " << replies(0x1238);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies(0x1260) == counts + 2; }, kWaitMs));

    // A null title marks the row whose screen is checked by the user id it shows instead of by a
    // fixed title.
    const struct {
        QEVIndexPath row;
        const char* event;
        const char* title;
    } rows[] = {{{0, 0}, "event_myinfo", "李明"},
                {{1, 0}, "event_homepage", nullptr},
                {{1, 1}, "event_favorite", "我的收藏"},
                {{1, 2}, "event_credits", "我的金币"},
                {{2, 0}, "event_setting", "设置"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.event);
        // Emptied before each tap, so the comparison with a one-element list below also fails on a
        // second event or on one left from the previous row.
        m_platform->analytics->events.clear();
        tapRow(me(), r.row);
        ASSERT_EQ(stack()->viewControllers().size(), 2);
        QEVViewController* pushed = stack()->topViewController();
        EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());
        if (r.title) {
            EXPECT_EQ(pushed->title(), QString::fromUtf8(r.title));
        } else {
            EXPECT_EQ(qobject_cast<QEVUserPageViewController*>(pushed)->userId(), kDemoParent);
        }
        EXPECT_EQ(m_platform->analytics->events, QStringList{QString::fromLatin1(r.event)});
        // Popped without animation, so the stack is back at its root before the next row is
        // tapped; the size check of 2 counts on that.
        stack()->popViewController(false);
        falen::test::flushDeletes();
        EXPECT_EQ(stack()->topViewController(), me());
    }
}

TEST_F(MeTabEndToEndTest, AnAvatarFromTheAlbumShowsFromTheServiceAddress)
{
    const QString file = albumOfARedSquare();
    ASSERT_FALSE(file.isEmpty());
    // The small school's parents have no avatar yet.
    signInToMeTab({}, falen::test::schoolFixturePath());
    // The precondition of the whole test: the notification counted below is expected for the
    // change from no avatar to one, not for a replacement.
    ASSERT_TRUE(QEVSetting::sharedSetting()->avatarURL().isEmpty());
    int firstAvatars = 0;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyUserInfoHasUpdated), &m_context,
        [&](const QVariant&) { ++firstAvatars; });

    QEVUserChildViewController* profile = openChildProfile();
    ASSERT_NE(profile, nullptr);
    saveScreenshot(QStringLiteral("me-child-profile.png"));
    tapRow(profile, {0, 0});
    const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0)->buttonTitles(),
              (QStringList{QStringLiteral("拍照"), QStringLiteral("手机相册"), QStringLiteral("取消")}));
    // Index 1 is the album, the second of the three titles just checked.
    tap(sheets.at(0)->buttonAt(1));
    ASSERT_TRUE(falen::test::pickPicture(profile, file));
    ASSERT_TRUE(falen::test::chooseSquare(profile, kWaitMs));
    // The port is the one this run's service listens on, so a matching address can only point at
    // this service and not at the local picture file.
    const QString prefix = QStringLiteral("http://127.0.0.1:%1/").arg(m_server->httpPort());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVSetting::sharedSetting()->avatarURL().startsWith(prefix); }, kWaitMs))
        << QEVSetting::sharedSetting()->avatarURL().toStdString();
    EXPECT_EQ(firstAvatars, 1);

    // Back on "我", the row shows the picture the service serves at that address.
    stack()->popViewController(false);
    falen::test::flushDeletes();
    // Polled until true: a missing row or a picture not loaded yet counts as "not yet", not as a
    // failure.
    const auto shownRed = [&] {
        auto* row = static_cast<QEVSettingAvatarTitleSelectCell*>(
            me()->table()->cellForRowAtIndexPath({0, 0}));
        const QImage shown = row ? row->avatarImageView()->image().toImage() : QImage();
        if (shown.isNull())
            return false;
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // Loose bounds leave room for scaling and compression. Pure red (255, 0, 0) passes, while
        // the blue used further down (40, 40, 220) fails on its red of 40.
        return centre.red() > 180 && centre.green() < 90;
    };
    EXPECT_TRUE(QTest::qWaitFor(shownRed, kWaitMs));
    saveScreenshot(QStringLiteral("me-tab-new-avatar.png"));

    // A second new avatar is no longer the account's first.
    profile = openChildProfile();
    ASSERT_NE(profile, nullptr);
    // Kept for comparison, since the prefix check used for the first avatar would already be true
    // before the second upload is answered.
    const QString first = QEVSetting::sharedSetting()->avatarURL();
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 220));
    // Handed straight to the profile screen, without the sheet and the picker, which the first
    // avatar has already gone through.
    profile->sendAvatar(picture);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVSetting::sharedSetting()->avatarURL() != first; }, kWaitMs));
    EXPECT_EQ(firstAvatars, 1);
}

TEST_F(MeTabEndToEndTest, AMottoIsSavedOnlyOnceTheServiceTakesIt)
{
    signInToMeTab();
    QEVUserChildViewController* profile = openChildProfile();
    ASSERT_NE(profile, nullptr);
    // The service holds its answer until the screen has been seen waiting for it.
    m_server->pause();
    QEVModifySignViewController* editor = editMotto(profile, QStringLiteral("每天进步一点点"));
    ASSERT_NE(editor, nullptr);
    saveScreenshot(QStringLiteral("me-motto-editor.png"));
    // With the service paused no answer can have come, so the old motto must still be in the
    // settings and the editor still on top. A client that stored the text on the tap would fail
    // here.
    EXPECT_EQ(QEVSetting::sharedSetting()->signature(), QStringLiteral("天天向上"));
    EXPECT_EQ(top<QEVModifySignViewController>(), editor);
    m_server->resume();
    // Nothing in the test pops the editor: the profile returns to the top only when the editor
    // closes itself after the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return top<QEVUserChildViewController>() != nullptr; },
                                kWaitMs));
    EXPECT_EQ(QEVSetting::sharedSetting()->signature(), QStringLiteral("每天进步一点点"));
    auto* row = static_cast<QEVSettingTitleContentMultiSelectCell*>(
        profile->table()->cellForRowAtIndexPath({1, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentLabel()->text(), QStringLiteral("每天进步一点点"));
    // The new motto is checked in the client's settings, in the visible row and here in the
    // service's own database, so a change made only on the client is caught.
    EXPECT_EQ(m_server->stateValue("SELECT signature FROM users WHERE id = ?", kDemoParent),
              QStringLiteral("每天进步一点点"));
    // The next launch over the same files has it, though this one never saved on leaving.
    launch();
    EXPECT_EQ(QEVSetting::sharedSetting()->signature(), QStringLiteral("每天进步一点点"));
}

TEST_F(MeTabEndToEndTest, ARefusedMottoKeepsTheOldOneAndSaysWhy)
{
    // The last field of the refusal is the text the alert is expected to show below.
    signInToMeTab({QStringLiteral("--refuse"), QStringLiteral("0x1261:0x1262:1:成长宣言含有敏感词")});
    QEVUserChildViewController* profile = openChildProfile();
    ASSERT_NE(profile, nullptr);
    QEVModifySignViewController* editor = editMotto(profile, QStringLiteral("新的宣言"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(), QStringLiteral("成长宣言含有敏感词"));
    // After a refusal the editor stays open with the typed text, so the user can correct it, and
    // the settings keep the old motto.
    EXPECT_EQ(top<QEVModifySignViewController>(), editor);
    EXPECT_EQ(editor->contentTextView()->toPlainText(), QStringLiteral("新的宣言"));
    EXPECT_EQ(QEVSetting::sharedSetting()->signature(), QStringLiteral("天天向上"));
}

TEST_F(MeTabEndToEndTest, FortyFiveRedFlowersComeInThreePages)
{
    signInToMeTab();
    // Pushed as the contact profile pushes it for the parent it shows.
    auto* flowers = new QEVFlowerInfoViewController(kDemoParent);
    flowers->setHidesBottomBarWhenPushed(true);
    stack()->pushViewController(flowers, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flowers->modelArray().size() == 20; }, kWaitMs));
    saveScreenshot(QStringLiteral("me-red-flowers.png"));
    // The first page came with the push, so two more follow: 20 + 20 + 5 = 45.
    for (int page = 2; page <= 3; ++page) {
        ASSERT_TRUE(flowers->canLoadMore());
        // Content height less the visible height is the lowest scroll position. Reaching it is
        // what asks for the next page; the test makes no direct call for one.
        flowers->table()->setContentOffset(
            {0, flowers->table()->contentSize().height() - flowers->table()->height()});
        ASSERT_TRUE(QTest::qWaitFor([&] { return replies(0x210E) == page; }, kWaitMs)) << page;
    }
    EXPECT_EQ(flowers->modelArray().size(), 45);
    EXPECT_FALSE(flowers->canLoadMore());
    // `page()` is the number of the next page to ask for, so it stands at 4 after three pages were
    // taken.
    EXPECT_EQ(flowers->page(), 4);
    // Newest first across the pages: no record repeats or goes back in time.
    for (int i = 1; i < 45; ++i)
        EXPECT_LT(flowers->modelArray().at(i).time, flowers->modelArray().at(i - 1).time) << i;
    // Exactly three requests: the short last page ends the loading without a fourth, empty one.
    EXPECT_EQ(replies(0x210E), 3);
}

TEST_F(MeTabEndToEndTest, ARefusedFlowerPageCanBeAskedAgain)
{
    signInToMeTab();
    // Another parent's flowers are not this parent's to read: the service refuses the page.
    auto* flowers = new QEVFlowerInfoViewController(3002);
    stack()->pushViewController(flowers, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies(0x210E) == 1; }, kWaitMs));
    // Both flags have to be down again after a refusal, as a screen still marked as loading could
    // not be expected to ask a second time.
    EXPECT_FALSE(flowers->isLoading());
    EXPECT_FALSE(flowers->isLoadingMore());
    EXPECT_TRUE(flowers->modelArray().isEmpty());
    flowers->table()->setContentOffset({0, 1});
    flowers->loadMore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies(0x210E) == 2; }, kWaitMs));
    // Only an accepted page moves the number on. After two refusals it is still 1, so a retry asks
    // for the same page and skips nothing.
    EXPECT_EQ(flowers->page(), 1);
}

TEST_F(MeTabEndToEndTest, PointsOfTheDemoParentAndTheShopPages)
{
    signInToMeTab();
    tapRow(me(), {1, 2});
    auto* scores = top<QEVScoresViewController>();
    ASSERT_NE(scores, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return scores->currentScoresCell()->contentLabel()->text() == "120"; }, kWaitMs));
    // Read without a wait of its own, so it must be filled in by the time the balance shows 120.
    EXPECT_EQ(scores->changeScoresCell()->contentLabel()->text(), QStringLiteral("80"));
    saveScreenshot(QStringLiteral("me-points.png"));

    const struct {
        const char* button;
        const char* path;
    } pages[] = {{"金币规则", QEVScoresViewController::kRulePath},
                 {"查看金币明细", QEVScoresViewController::kDetailPath}};
    for (const auto& page : pages) {
        // Reset for each entry, so a title that matches no button fails the assertion instead of
        // tapping the previous one.
        QPushButton* button = nullptr;
        for (QPushButton* b : scores->findChildren<QPushButton*>()) {
            if (b->text() == QString::fromUtf8(page.button))
                button = b;
        }
        ASSERT_NE(button, nullptr) << page.button;
        tap(button);
        auto* browser = top<QEVWebViewController>();
        ASSERT_NE(browser, nullptr) << page.button;
        const QString address = browser->request().url.toString();
        // Only the beginning is compared: host, port, page path and the "/sid/" part. What follows
        // it is left open.
        EXPECT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:%1%2/sid/")
                                           .arg(m_server->httpPort())
                                           .arg(QString::fromLatin1(page.path))))
            << address.toStdString();
        EXPECT_FALSE(browser->showActionButton());
        stack()->popViewController(false);
        falen::test::flushDeletes();
    }
}

} // namespace
