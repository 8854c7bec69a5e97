// The settings branch of the running client against the local service: the software reset and
// sign-out with their confirmations, the reminder period reaching the service once however its
// screen is left, the text size and the earpiece kept through a reconnection and a restart, the
// bundled introduction page loading on the real browser engine offline, and the service's pages
// loading from a configuration that names only the server.
#include "EndToEndTest.h"

#include "foundation/FalenConfig.h"
#include "foundation/Utils.h"

#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/settings/QEVAboutViewController.h"
#include "screens/settings/QEVFontSizeViewController.h"
#include "screens/settings/QEVGeneralViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "screens/settings/QEVMsgNotifyTimeIntevalViewController.h"
#include "screens/settings/QEVRecMsgNotifySettingViewController.h"
#include "screens/settings/QEVScoresViewController.h"
#include "screens/settings/QEVSettingViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVSettingIconTitleContentCell.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebView.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWebEngineView>

using falen::test::EndToEndTest;
using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace {

// Id of the demo parent in the service's records. The sign-in uses a phone number, not this id, so
// the demo account must belong to 3001; otherwise the queries on notice_time_requests and the
// per-user database path below would look at the wrong user.
constexpr qint64 kParent = 3001;

// Drives the client with taps and swipes and then checks both sides: what the screens and stores
// hold, and what the service recorded. The helpers share m_stack, the navigation stack in use.
// openSettings() points it at tab 4, and top(), tapBack() and swipeBack() work on whatever it
// points at, so a test has to open a screen through a helper, or set m_stack itself, before using
// them.
class SettingsEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        // The service is started here but the client is not. Each test calls launch() itself,
        // which leaves room to swap the service or load another configuration first.
        EndToEndTest::SetUp();
        // An ASSERT inside a called function returns from that function alone. The wrapper makes a
        // failed start end SetUp too, before the account is read.
        ASSERT_NO_FATAL_FAILURE(startServer());
        const falen::test::DemoAccount demo = falen::test::demoAccount();
        m_phone = demo.phone;
        m_password = demo.password;
        ASSERT_FALSE(m_phone.isEmpty());
    }
    //! Signs the demo parent in on the sign-in screen and waits for the main shell.
    bool signIn()
    {
        QEVLoginViewController* screen = signInScreen();
        if (!screen)
            return false;
        // Some tests sign in a second time in the same run, so both fields are emptied first and
        // whatever they still hold does not mix with the typed account.
        screen->mobileTextField()->clear();
        screen->passwordTextField()->clear();
        return signInOnLoginScreen(m_phone, m_password, 20000);
    }
    //! The "我" tab, then its "设置" row.
    QEVSettingViewController* openSettings()
    {
        // A missing step gives null instead of a failure here, so callers must check the result.
        // The "我" screen has to be the top of its stack: with another screen above it the cast
        // below yields null, which is why openSettingsRow() first returns the tabs to their roots.
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        if (!shell)
            return nullptr;
        tapTab(4);
        // value(4) gives null when there are fewer than five tabs, and qobject_cast passes null
        // through, so one check on the screen covers a missing tab, a wrong stack and a wrong top
        // screen.
        m_stack = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(4));
        auto* me = m_stack ? qobject_cast<QEVMeViewController*>(m_stack->topViewController())
                           : nullptr;
        if (!me)
            return nullptr;
        settle();
        QEVTableViewCell* row = me->table()->cellForRowAtIndexPath({2, 0});
        if (!row)
            return nullptr;
        tap(row, QPoint(100, row->height() / 2));
        // The push is animated. The pending animations are run to their end and the client settles
        // before top() is asked which screen arrived.
        m_animations->runPending();
        settle();
        auto* settings = qobject_cast<QEVSettingViewController*>(top());
        if (settings) {
            EXPECT_TRUE(settings->hidesBottomBarWhenPushed());
        }
        return settings;
    }
    void tapRow(QEVTableViewController* screen, int section, int row)
    {
        // A missing cell ends this helper alone and the calling test goes on. The callers
        // therefore cast top() to the screen they expect: if nothing was opened, the old screen is
        // still on top and the cast gives null.
        QEVTableViewCell* cell = screen->table()->cellForRowAtIndexPath({section, row});
        ASSERT_NE(cell, nullptr);
        tap(cell, QPoint(100, cell->height() / 2));
        m_animations->runPending();
        settle();
    }
    // Null once the stack is gone, since m_stack is a QPointer that clears itself when its object
    // is destroyed.
    QEVViewController* top() const { return m_stack ? m_stack->topViewController() : nullptr; }
    //! Every tab's stack back at its root.
    void backToRoots()
    {
        for (int tab = 0; tab < 5; ++tab) {
            // The pops are not animated, so the stack is shorter as soon as the call returns and
            // the loop can test its size again. It stops at one controller, the root of the tab.
            while (stackOf(tab)->viewControllers().size() > 1)
                stackOf(tab)->popViewController(false);
        }
        settle();
    }
    //! "我" → "设置", then the row of the settings screen.
    void openSettingsRow(int section, int row)
    {
        backToRoots();
        QEVSettingViewController* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        tapRow(settings, section, row);
    }
    //! A chat with the class teacher, opened from "校园": its text in the large size.
    void expectLargeChatText()
    {
        backToRoots();
        tapTab(0);
        settle();
        auto* list = qobject_cast<QEVMessageViewController*>(stackOf(0)->topViewController());
        ASSERT_NE(list, nullptr);
        // The rows come from the service after the sign-in, so the list may still be empty when
        // the tab is first shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->table()->numberOfSections() > 0; }));
        QEVTableView* table = list->table();
        QEVTableViewCell* teacher = nullptr;
        // Both loop conditions test teacher, so the search ends at the first match. Rows with
        // another kind of cell, or with no topic yet, are passed over.
        for (int section = 0; !teacher && section < table->numberOfSections(); ++section) {
            for (int row = 0; !teacher && row < table->numberOfRowsInSection(section); ++row) {
                // The row is scrolled into view without animation before its cell is asked for, so
                // a conversation further down the list can be found as well.
                table->scrollToRowAtIndexPath({section, row}, QEVTableViewScrollPosition::None,
                                              false);
                auto* cell =
                    qobject_cast<QEVTopicCell*>(table->cellForRowAtIndexPath({section, row}));
                if (cell && cell->topic() && cell->topic()->mReceiverId == 2001
                    && cell->topic()->mReceiverType == 100)
                    teacher = cell;
            }
        }
        ASSERT_NE(teacher, nullptr);
        // top() must now answer for the message tab. The stack is set back to tab 4 at the end of
        // this helper, because the callers go on with the settings screens.
        m_stack = stackOf(0);
        tap(teacher, QPoint(100, teacher->height() / 2));
        m_animations->runPending();
        settle();
        auto* chat = qobject_cast<QEVChatViewController*>(top());
        ASSERT_NE(chat, nullptr);
        const QFont large = QEVAppStyle::systemFont(18);
        const QFontMetrics largeMetrics(large);
        int texts = 0;
        // The count starts again at each poll, and at least one visible text is required, so an
        // empty chat cannot pass. The size checks run during each poll too: a row first drawn in a
        // smaller font fails the test even if a later poll finds it corrected.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            texts = 0;
            for (QEVChatMessageView* row : chat->findChildren<QEVChatMessageView*>()) {
                // Hidden rows are left out, as they may hold text that is not being shown at its
                // final size.
                QEVMessageLable* text = row->isVisible() ? row->contentLabel() : nullptr;
                if (!text || !text->isVisible() || text->text().isEmpty())
                    continue;
                ++texts;
                // Measured as drawn: the font's line and the label as tall as its lines.
                EXPECT_EQ(QFontMetrics(text->font()).height(), largeMetrics.height());
                EXPECT_GE(text->height(), largeMetrics.height());
            }
            return texts > 0;
        }));
        m_stack = stackOf(4);
        backToRoots();
    }
    void tapBack()
    {
        QWidget* back = m_stack->navigationBar()->leftWidget();
        ASSERT_NE(back, nullptr);
        tap(back, back->rect().center());
        m_animations->runPending();
        settle();
    }
    void swipeBack()
    {
        QWidget* screen = top();
        falen::test::WindowPointer finger(screen);
        // The finger goes down 10 pixels from the left edge, and the start point is converted to
        // the pointer's own coordinates. The later points reuse its y, so the movement is purely
        // sideways.
        const QPoint start = finger.pointOf(screen, QPoint(10, 300));
        finger.press(start);
        // Several moves, not one jump, so the gesture sees the finger travel: from 10 through 40,
        // 80 and 120 to 160, where it is lifted.
        for (int x : {40, 80, 120, 160})
            finger.move(QPoint(x, start.y()));
        finger.release(QPoint(160, start.y()));
        m_animations->runPending();
        settle();
    }
    static QEVActionSheet* shownSheet()
    {
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        // constLast() must not be called on an empty list, so no sheet is reported as null and the
        // tests assert on that.
        return sheets.isEmpty() ? nullptr : sheets.constLast();
    }
    static QEVAlertView* shownAlert()
    {
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.constLast();
    }
    void tapSheetButton(QEVActionSheet* sheet, int index)
    {
        tap(sheet->buttonAt(index));
        m_animations->runPending();
        settle();
    }
    // Holds the signed-in users' stores below the test's own root folder. The reset test expects
    // it to disappear.
    QString usersFolder() const { return QDir(m_root.path()).filePath(QStringLiteral("Users")); }
    //! Signed in, "我" → "设置" → "新消息提醒": the reminders screen, or null.
    QEVRecMsgNotifySettingViewController* openReminders()
    {
        // Launches and signs in as well, so a test calls this once, at its start, with the service
        // already running. Null means some step on the way failed.
        launch();
        if (!signIn())
            return nullptr;
        QEVSettingViewController* settings = openSettings();
        if (!settings)
            return nullptr;
        tapRow(settings, 0, 1);
        return qobject_cast<QEVRecMsgNotifySettingViewController*>(top());
    }
    //! "信息提醒时间段" from the reminders screen, its "全天提醒" flipped by a finger; null when
    //! the screen or the switch is not there.
    QEVMsgNotifyTimeIntevalViewController*
    flipAllDay(QEVRecMsgNotifySettingViewController* reminders)
    {
        // Expects the reminders screen to be on top and leaves the period screen on top. The
        // caller chooses how to go back, which is the step these tests compare.
        tapRow(reminders, 1, 0);
        auto* period = qobject_cast<QEVMsgNotifyTimeIntevalViewController*>(top());
        auto* allDay = period ? qobject_cast<QEVSettingTitleSwitchCell*>(
                                    period->table()->cellForRowAtIndexPath({0, 0}))
                              : nullptr;
        if (!allDay)
            return nullptr;
        tap(allDay->aSwitch());
        settle();
        return period;
    }
    QString noticeTimeRequests() const
    {
        // Joins the recorded periods in the order they arrived, for example "134222848,4294967295"
        // after two requests. Comparing the whole string shows a repeated or a missing request,
        // which the latest value alone would hide. With no rows group_concat gives NULL, and the
        // result is an empty string.
        return m_server
            ->stateValue("SELECT group_concat(value) FROM (SELECT value FROM "
                         "notice_time_requests WHERE user_id = ? ORDER BY id)",
                         kParent)
            .value_or(QString());
    }

    QString m_phone;
    QString m_password;
    // Held weakly because launch() and a sign-out replace the screens while the fixture lives on;
    // a stale stack then reads as null instead of a dangling pointer.
    QPointer<QEVNavigationViewController> m_stack;
};

} // namespace

TEST_F(SettingsEndToEndTest, ResetAsksFirstThenSignsOutAndLeavesNoDatabaseBehind)
{
    launch();
    ASSERT_TRUE(signIn());
    QEVSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // A file placed in the media cache by hand. It is looked for again after the reset, to show
    // that the reset removes the users' stores and not this cache.
    const QString mediaMarker = Utils::cachePathForMedia(QStringLiteral("kept.webp"));
    QFile marker(mediaMarker);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("picture");
    marker.close();
    // Without this check the later test for the folder's absence could pass just because the
    // folder had not been created at all.
    ASSERT_TRUE(QDir(usersFolder()).exists());

    tapRow(settings, 1, 0);
    auto* general = qobject_cast<QEVGeneralViewController*>(top());
    ASSERT_NE(general, nullptr);
    tapRow(general, 1, 0);
    QEVAlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("重要提示"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("本操作将注销登录并进行云同步（消息、联系人），是否继续重置？"));
    EXPECT_EQ(alert->buttonTitles(), (QStringList{"取消", "确认"}));
    EXPECT_TRUE(window()->grab().save(screenshotDirectory() + "/settings-reset-alert.png"));
    // "取消" changes nothing.
    tap(alert->buttonAt(0));
    settle();
    // Cancelling must leave four things as they were: the main shell, the connection, the users'
    // folder and the open database.
    EXPECT_TRUE(m_delegate->isMainPageRoot());
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
    EXPECT_TRUE(QDir(usersFolder()).exists());
    EXPECT_NE(QEVSQLiteHandler::handler().db(), nullptr);

    // The general screen is still on top after the cancel, so the same pointer serves for the
    // second try. The alert is fetched again because the first one has been closed.
    tapRow(general, 1, 0);
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // Button 1 is "确认", as the title list checked above shows.
    tap(alert->buttonAt(1));
    settle();
    EXPECT_NE(signInScreen(), nullptr);
    EXPECT_FALSE(QDir(usersFolder()).exists());
    EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    EXPECT_FALSE(QEVMessageHandler::handler()->isConnected());
    EXPECT_FALSE(QEVSetting::sharedSetting()->isAutoLogin());
    // The media cache stays.
    EXPECT_TRUE(QFile::exists(mediaMarker));

    // A sign-in right after fills new stores, and the next start finds it.
    ASSERT_TRUE(signIn());
    EXPECT_TRUE(QFile::exists(QEVSQLiteHandler::publicDatabasePath()));
    // A new start over the same files, with no sign-in by hand: reaching the main shell with the
    // parent's id shows that the stores and the automatic sign-in were set up again after the
    // reset.
    launch();
    EXPECT_TRUE(m_delegate->isMainPageRoot());
    EXPECT_EQ(QEVSetting::sharedSetting()->userId(), kParent);
}

TEST_F(SettingsEndToEndTest, SignOutAsksFirstThenShowsSignInWithTheConnectionClosed)
{
    launch();
    ASSERT_TRUE(signIn());
    QEVSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    tap(settings->logoutButton());
    settle();
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("确定退出登录？"));
    EXPECT_EQ(sheet->buttonTitles(), (QStringList{"确定", "取消"}));
    // The indexes come from the sheet itself, so the test keeps pressing the intended button if
    // the order of the buttons changes.
    tapSheetButton(sheet, sheet->cancelButtonIndex());
    EXPECT_TRUE(m_delegate->isMainPageRoot());
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
    EXPECT_TRUE(QEVSetting::sharedSetting()->isAutoLogin());

    // Cancelling left the settings screen in place, so its button can be tapped a second time.
    tap(settings->logoutButton());
    settle();
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    tapSheetButton(sheet, sheet->destructiveButtonIndex());
    EXPECT_NE(signInScreen(), nullptr);
    EXPECT_FALSE(QEVMessageHandler::handler()->isConnected());
    // The database is closed at sign-out while its file stays on disk. The reset differs here,
    // since it removes the users' folder as well.
    EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    // Sign-out keeps the databases.
    EXPECT_TRUE(QFile::exists(QEVSQLiteHandler::userDatabasePath(kParent)));
}

TEST_F(SettingsEndToEndTest, ThePeriodReachesTheServiceOnceHoweverItsScreenIsLeft)
{
    QEVRecMsgNotifySettingViewController* reminders = openReminders();
    ASSERT_NE(reminders, nullptr);

    // The service's own period arrived with the sign-in: all day.
    EXPECT_EQ(QEVSetting::sharedSetting()->notifyTime(), QEVSetting::kNotifyAllDay);
    ASSERT_NE(flipAllDay(reminders), nullptr);
    tapBack();
    // Back on the same reminders object, which the second round then uses to open the period
    // screen again.
    ASSERT_EQ(top(), reminders);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return noticeTimeRequests() == QString::number(0x08001400); }, 10000));

    ASSERT_NE(flipAllDay(reminders), nullptr);
    swipeBack();
    ASSERT_EQ(top(), reminders);
    // In decimal this is "134222848,4294967295": the first period, then the value sent when the
    // switch is flipped back. A second copy of either would make the strings differ.
    const QString both = QStringLiteral("%1,%2").arg(0x08001400).arg(0xFFFFFFFFLL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeTimeRequests() == both; }, 10000));
    // Nothing more follows.
    QTest::qWait(300);
    // Read again after a real pause, because the earlier wait ended at the first match and would
    // have missed a late extra request.
    EXPECT_EQ(noticeTimeRequests(), both);
}

// A period chosen while the service is down is kept and said to be saved later; a new start
// keeps it too. Once the service is back the next sign-in gives it to the service, and the
// service's older period does not take its place.
TEST_F(SettingsEndToEndTest, APeriodChosenWithoutTheServiceReachesItAtTheNextSignIn)
{
    QEVRecMsgNotifySettingViewController* reminders = openReminders();
    ASSERT_NE(reminders, nullptr);
    m_server->stop();
    // The client has to notice the lost connection before the period is chosen. Otherwise the
    // choice could still go out as an ordinary request, and the path under test would not be
    // taken.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                10000));
    ASSERT_NE(flipAllDay(reminders), nullptr);
    // The note, read before the moves that follow the back button run out its time.
    QWidget* back = m_stack->navigationBar()->leftWidget();
    ASSERT_NE(back, nullptr);
    tap(back, back->rect().center());
    EXPECT_EQ(falen::test::shownNote(window()),
              QString::fromUtf8(QEVMsgNotifyTimeIntevalViewController::kKeptText));
    m_animations->runPending();
    settle();
    ASSERT_EQ(top(), reminders);

    // The service is still down here, so the period checked next can come from nowhere but the
    // client's own files.
    launch();
    EXPECT_EQ(QEVSetting::sharedSetting()->notifyTime(), QEVSetting::kNotifyDaytime);
    ASSERT_TRUE(m_server->restart());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The client's waits between attempts run on the test's timeline. Moving it by 500 at
            // each poll brings the next attempt forward while the real event loop carries the
            // traffic.
            m_timeline->advance(500);
            return noticeTimeRequests() == QString::number(QEVSetting::kNotifyDaytime);
        },
        20000));
    // The service records the request before the client has handled the answer, so the client's
    // own mark for an unsent period is waited for separately.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !QEVSetting::sharedSetting()->notifyTimeUnsent(); }, 10000));
    EXPECT_EQ(QEVSetting::sharedSetting()->notifyTime(), QEVSetting::kNotifyDaytime);
}

TEST_F(SettingsEndToEndTest, TextSizeAndEarpieceStayChosenThroughAReconnectionAndARestart)
{
    // The service cuts the connection at its fourth profile request. The main shell sends the
    // first, each choice of the "我" tab one more: the tab is chosen twice on the way to the
    // choices and to the first look at them, so the cut comes with the third choice.
    m_server.reset();
    // The service from SetUp is dropped before this one starts with its extra arguments. The trace
    // is: shell 1, openSettings() 2, the first expectKept() 3, the tap on the tab after it 4. One
    // more visit to the tab before that tap would move the cut to an earlier place and break the
    // steps in between.
    ASSERT_NO_FATAL_FAILURE(startServer(falen::test::demoFixturePath(),
                                        {QStringLiteral("--drop-after-frames"),
                                         QStringLiteral("4:0x1237"), QStringLiteral("--drop-times"),
                                         QStringLiteral("1")}));
    launch();
    QList<qint16> replies;
    // Declared after replies and so destroyed before it, which ends the connections while the list
    // they write to still exists.
    QObject context;
    // Connects to the handler that exists at the moment of the call. It is called after each
    // launch() for that reason, since a connection made to the earlier handler would not report
    // the new client's packets.
    const auto countReplies = [&] {
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&replies](qint16 command) { replies << command; });
    };
    countReplies();
    ASSERT_TRUE(signIn());
    QEVSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    tapRow(settings, 1, 0);
    auto* general = qobject_cast<QEVGeneralViewController*>(top());
    ASSERT_NE(general, nullptr);
    tapRow(general, 0, 1);
    auto* sizes = qobject_cast<QEVFontSizeViewController*>(top());
    ASSERT_NE(sizes, nullptr);
    // Row 2 is the large size; the general screen must later show it as "大字体".
    tapRow(sizes, 0, 2);
    tapBack();
    ASSERT_EQ(top(), general);
    auto* earpiece =
        qobject_cast<QEVSettingTitleSwitchCell*>(general->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(earpiece, nullptr);
    tap(earpiece->aSwitch());
    settle();

    // What the general screen and a chat show, after each way the client signs in again.
    const auto expectKept = [&](const char* when) {
        // Names the stage in each failure message below, since the same checks run three times.
        SCOPED_TRACE(when);
        // Starts from the tab roots and opens the screens anew, so the values are read from
        // freshly made cells and not from ones left over from the choice.
        ASSERT_NO_FATAL_FAILURE(openSettingsRow(1, 0));
        auto* shown = qobject_cast<QEVGeneralViewController*>(top());
        ASSERT_NE(shown, nullptr);
        auto* size = qobject_cast<QEVSettingTitleContentSelectCell*>(
            shown->table()->cellForRowAtIndexPath({0, 1}));
        auto* onEarpiece = qobject_cast<QEVSettingTitleSwitchCell*>(
            shown->table()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(size && onEarpiece);
        EXPECT_EQ(size->contentLabel()->text(), QStringLiteral("大字体"));
        EXPECT_TRUE(onEarpiece->aSwitch()->isChecked());
        ASSERT_NO_FATAL_FAILURE(expectLargeChatText());
    };
    ASSERT_NO_FATAL_FAILURE(expectKept("before"));

    // Choosing "我" again: the service cuts the line, the client signs in again a second later.
    backToRoots();
    tapTab(4);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_timeline->advance(500);
            // One reply belongs to the sign-in by hand, the second to the sign-in after the cut.
            // Waiting for the second is needed because the connection may still look up just
            // before the line is dropped.
            return replies.count(0x1102) == 2;
        },
        20000));
    ASSERT_TRUE(QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); }));
    settle();
    ASSERT_NO_FATAL_FAILURE(expectKept("after the connection signed in again"));

    // A new start over the same files signs in by itself.
    replies.clear();
    launch();
    countReplies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.count(0x1102) == 1; }, 20000));
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    ASSERT_TRUE(settleStartUpReads());
    ASSERT_NO_FATAL_FAILURE(expectKept("after a restart"));
}

TEST_F(SettingsEndToEndTest, TheIntroductionPageLoadsFromTheClientWithTheNetworkOff)
{
    launch();
    ASSERT_TRUE(signIn());
    QEVSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    tapRow(settings, 2, 0);
    auto* about = qobject_cast<QEVAboutViewController*>(top());
    ASSERT_NE(about, nullptr);

    // The sign-in and the way to this screen needed the service, so the network is turned off and
    // the service destroyed after them, just before the page is opened.
    QEVNetworkMonitor::setReachableForTesting(false);
    m_server.reset();
    // With an empty factory the page gets the real engine instead of the scripted view. This has
    // to happen before the row is tapped, because the view is made with its screen.
    QEVWebView::setFactory({});
    // The guard puts the scripted view back on the way out, also when an ASSERT returns early, so
    // later tests in the same process do not get the real engine.
    const auto restore = qScopeGuard([] {
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    });
    tapRow(about, 0, 1);
    auto* page = qobject_cast<QEVWebViewController*>(top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->loadProgress().loadingProgress == 1.0f; },
                                30000));
    QString heading;
    bool done = false;
    // The answer arrives later through a callback that writes to local variables by reference. The
    // wait on done both delivers it and keeps those variables alive until then.
    page->webView()->evaluateJavaScript(
        QStringLiteral("document.getElementById('heading').innerText"), page,
        [&](const QVariant& value) {
            heading = value.toString();
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_EQ(heading, QStringLiteral("Orvia“Falen”家长版"));
    QTest::qWait(300);
    EXPECT_TRUE(window()->grab().save(screenshotDirectory() + "/settings-about-page.png"));
}

TEST_F(SettingsEndToEndTest, ThePasswordPageCarriesTheTokenAndItsEndSignsOut)
{
    launch();
    ASSERT_TRUE(signIn());
    QEVSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    QEVWebView::setFactory({});
    const auto restore = qScopeGuard([] {
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    });
    tapRow(settings, 0, 2);
    auto* page = qobject_cast<QEVWebViewController*>(top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->loadProgress().loadingProgress == 1.0f; },
                                30000));
    // Makes the callback look like a plain call. An ASSERT cannot be used in a lambda that returns
    // a value, so a timeout is recorded by EXPECT and an invalid QVariant comes back, which then
    // fails the caller's comparison.
    const auto evaluate = [page](const QString& script) {
        QVariant result;
        bool done = false;
        page->webView()->evaluateJavaScript(script, page, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return result;
    };
    // The service read the token it was given.
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('who').innerText")).toString(),
              QStringLiteral("李明妈妈您好"));
    // The page's fields filled, then its own button, as a finger taps it.
    evaluate(QStringLiteral("document.getElementById('old').value='%1';"
                            "document.getElementById('new').value='newpass99';")
                 .arg(demoPassword()));
    // getBoundingClientRect() is relative to the visible page, so the middle can be used as a
    // point in the view: a button with left 40 and width 200 is tapped at x 140.
    const QVariantList centre =
        evaluate(QStringLiteral("(function(){var r=document.getElementById('done')"
                                ".getBoundingClientRect();return [r.left+r.width/2,"
                                "r.top+r.height/2];})()"))
            .toList();
    // A failed script gives an empty list, and the indexing below would then go out of range.
    ASSERT_EQ(centre.size(), 2);
    auto* engine = qobject_cast<QEVWebEngineView*>(page->webView());
    ASSERT_NE(engine, nullptr);
    // QWebEngineView takes its mouse input through its focus proxy, a child widget, so the tap has
    // to be sent there and not to the view.
    tap(engine->engineView()->focusProxy(), QPoint(centre[0].toInt(), centre[1].toInt()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return signInScreen() != nullptr; }, 30000));
    EXPECT_FALSE(QEVSetting::sharedSetting()->isAutoLogin());
}

// A deployment's file that names only its server: the points, the points shop's pages and the
// password page all come from that server's HTTP base.
TEST_F(SettingsEndToEndTest, ServicePagesLoadFromAConfigurationThatNamesOnlyTheServer)
{
    const QString ini = QDir(m_root.path()).filePath(QStringLiteral("server-only.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[server]\ntcpHost=127.0.0.1\ntcpPort=%1\n"
                              "httpBase=http://127.0.0.1:%2\n")
                   .arg(m_server->tcpPort())
                   .arg(m_server->httpPort())
                   .toUtf8());
    file.close();
    // The configuration already loaded is dropped first, so that settings from it cannot fill in
    // what this file leaves out. Both steps come before launch(), as the client reads its
    // addresses from there.
    FalenConfig::resetForTesting();
    QString error;
    ASSERT_TRUE(FalenConfig::instance().loadFile(ini, &error)) << qPrintable(error);
    launch();
    ASSERT_TRUE(signIn());
    QEVWebView::setFactory({});
    const auto restore = qScopeGuard([] {
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    });
    // The page's own heading, once the engine has loaded it.
    const auto heading = [](QEVWebViewController* page) {
        EXPECT_TRUE(QTest::qWaitFor(
            [page] { return page->loadProgress().loadingProgress == 1.0f; }, 30000));
        QString text;
        bool done = false;
        // The script falls back to an empty object and then to an empty string, so a page without
        // a heading gives "" and a failed comparison instead of a script error.
        page->webView()->evaluateJavaScript(
            QStringLiteral("(document.querySelector('h1') || {}).innerText || ''"), page,
            [&](const QVariant& value) {
                text = value.toString();
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return text;
    };

    tapTab(4);
    m_stack = stackOf(4);
    settle();
    auto* me = qobject_cast<QEVMeViewController*>(top());
    ASSERT_NE(me, nullptr);
    tapRow(me, 1, 2);
    auto* scores = qobject_cast<QEVScoresViewController*>(top());
    ASSERT_NE(scores, nullptr);
    // The points are fetched from the service, so the label is polled until it shows the expected
    // 120.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return scores->currentScoresCell()->contentLabel()->text() == "120"; }, 30000));
    QPushButton* rules = nullptr;
    for (QPushButton* b : scores->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("金币规则"))
            rules = b;
    }
    ASSERT_NE(rules, nullptr);
    tap(rules);
    m_animations->runPending();
    auto* page = qobject_cast<QEVWebViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(heading(page), QStringLiteral("金币规则"));

    // Two screens lie above the "我" screen by now. This helper pops them first, so page has to be
    // fetched again and the old pointer must not be used after this call.
    openSettingsRow(0, 2);
    page = qobject_cast<QEVWebViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(heading(page), QStringLiteral("修改密码"));
}
