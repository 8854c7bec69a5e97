// The sign-in screen's local checks and field rules, and the guest shell with its sign-in panels.
#include "AppTestSupport.h"

#include "connection/QEVConnectionTransport.h"
#include "foundation/QEVCountdownManager.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "screens/app/QEVAlertLoginView.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVVisitorMainViewController.h"
#include "screens/app/QEVVisitorMessageViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBar.h"
#include "ui/UtilsUI.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;

namespace {

// Drives the sign-in screen and the guest shell inside a launched client, from the checks made
// before a login to the layout of the guest panels. signInScreen() launches the client itself,
// while guestShell() relies on an earlier launch and replaces the window's root, so pointers into
// the former root are not to be used afterwards. The guest panels meet in QEVSetting: the phone
// and password typed on one panel are kept there, and another panel shows them once its tab is
// selected. Deferred deletions are flushed after a change of root, before the new one is examined.
class SignInTest : public AppTest {
protected:
    // Gives null when the client comes up with a root other than the sign-in screen, so callers
    // assert the result before using it.
    QEVLoginViewController* signInScreen()
    {
        launch();
        return qobject_cast<QEVLoginViewController*>(m_delegate->rootViewController());
    }

    //! The guest shell, which the running client shows in place of the sign-in screen.
    QEVVisitorMainViewController* guestShell()
    {
        // The client must have been launched by now. Flushing comes before the root is read, so
        // that the result is the guest shell with the replaced screen's deferred deletion already
        // done.
        m_delegate->loadVisitorMainPage();
        flushDeletes();
        return qobject_cast<QEVVisitorMainViewController*>(m_delegate->rootViewController());
    }

    // Selects the tab as well as returning its panel, and it is the selection that brings the
    // panel's fields up to date with the shared entries. The controller is taken from the bottom
    // of the tab's stack, not the top. A tab that starts with something else, such as the study
    // page on tab 2, gives null.
    QEVVisitorMessageViewController* placeholder(QEVVisitorMainViewController* guest, int index)
    {
        guest->setSelectedIndex(index);
        auto* nav = qobject_cast<QEVNavigationViewController*>(guest->viewControllers().value(index));
        return nav ? qobject_cast<QEVVisitorMessageViewController*>(nav->viewControllers().value(0))
                   : nullptr;
    }
};

} // namespace

TEST_F(SignInTest, LocalChecksStopBeforeAnythingIsSent)
{
    QEVLoginViewController* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    // Each row has one thing wrong, and the text of the note tells which check stopped the login.
    // The first row carries a good number and password, so only the missing network can hold it
    // back. 12900000001 has the full eleven digits and is still refused, while 1390000000 has ten.
    const struct {
        bool reachable;
        const char* phone;
        const char* password;
        const char* note;
    } cases[] = {
        {false, "13900000001", "demo1234", "没有连接网络"},
        {true, "", "demo1234", "手机号码不能为空"},
        // What the field holds is digits (spaces and a plus sign never reach it): a number
        // that is no mobile number, or is one short.
        {true, "12900000001", "demo1234", "请输入正确的手机号码"},
        {true, "1390000000", "demo1234", "请输入正确的手机号码"},
        {true, "13900000001", "", "密码不能为空"},
    };
    for (const auto& c : cases) {
        QEVNetworkMonitor::setReachableForTesting(c.reachable);
        screen->mobileTextField()->setText(QString::fromUtf8(c.phone));
        screen->passwordTextField()->setText(QString::fromUtf8(c.password));
        screen->doLogin();
        QEVProgressHUD* note = QEVProgressHUD::lastIn(screen);
        ASSERT_NE(note, nullptr) << c.note;
        EXPECT_EQ(note->text(), QString::fromUtf8(c.note));
        // The settings record is untouched and no connection is started.
        EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), QString());
        EXPECT_EQ(QEVMessageHandler::handler()->transport().socketStateForTesting(),
                  QAbstractSocket::UnconnectedState);
    }
}

// The ten keys leave the number one digit short, and the password is emptied. It is then filled in
// again and an eleventh key completes the number, which leaves the password alone. What counts is
// the length after the edit, not the fact that the number was edited.
TEST_F(SignInTest, EditingAShortPhoneNumberEmptiesThePassword)
{
    QEVLoginViewController* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    QLineEdit* phone = screen->mobileTextField();
    QLineEdit* password = screen->passwordTextField();
    password->setText(QStringLiteral("secret"));
    QTest::keyClicks(phone, QStringLiteral("1390000000"));
    EXPECT_EQ(password->text(), QString());
    password->setText(QStringLiteral("secret"));
    QTest::keyClicks(phone, QStringLiteral("1"));
    EXPECT_EQ(phone->text().size(), 11);
    EXPECT_EQ(password->text(), QStringLiteral("secret"));
}

// The phone field takes what a phone's number pad gives: digits, eleven at most, on the sign-in
// screen and on the guest panels alike.
TEST_F(SignInTest, PhoneFieldsTakeElevenDigitsAndNothingElse)
{
    // Typing and pasting treat surplus digits differently. Fifteen typed digits keep the first
    // eleven, since later keys find the field full. With 139 already there, only eight more digits
    // fit, and the pasted number has thirteen with its 86, so the field stays at 139 instead of
    // taking a part of the paste.
    const struct {
        const char* typed;
        const char* pasted;
        const char* shown;
    } cases[] = {
        {"13900000001", "", "13900000001"},
        {"139abc 0000-0001", "", "13900000001"},
        {"139000000012345", "", "13900000001"},
        {"", "138 0000 0002", "13800000002"},
        {"139", "+86 138 0000 0002", "139"},
        {"", "手机13800000003", "13800000003"},
    };
    const auto check = [&cases](QLineEdit* field) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed + std::string(" / ") + c.pasted);
            field->clear();
            QTest::keyClicks(field, QString::fromUtf8(c.typed));
            // A row with nothing to paste skips this step, otherwise the clipboard text of another
            // row could get into the field.
            if (*c.pasted) {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
            // Dropping characters must not leave the caret in the middle of the number, or the
            // next key would land there.
            EXPECT_EQ(field->cursorPosition(), field->text().size());
        }
    };
    // The sign-in field is checked before guestShell() is called, because that call replaces the
    // root this field belongs to.
    QEVLoginViewController* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    check(screen->mobileTextField());
    auto* guest = guestShell();
    ASSERT_NE(guest, nullptr);
    QEVVisitorMessageViewController* panel = placeholder(guest, 0);
    ASSERT_NE(panel, nullptr);
    check(panel->alertView()->mobileTextField());
}

TEST_F(SignInTest, ResetPasswordOpensTheServicePage)
{
    QEVLoginViewController* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    screen->doResetPassword();
    auto* nav = qobject_cast<QEVNavigationViewController*>(screen->presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* web = qobject_cast<QEVWebViewController*>(nav->topViewController());
    ASSERT_NE(web, nullptr);
    // Only the end of the address is compared, so the test does not depend on the server in front
    // of the path.
    EXPECT_TRUE(web->url().toString().endsWith(QStringLiteral("/UserPwd/index/area/240")));
    EXPECT_EQ(web->title(), QStringLiteral("找回密码"));
    EXPECT_FALSE(web->showActionButton());
}

// Enters the guest shell through the visitor button, as a user would, where the other tests load
// it through the delegate. Once the deletions are flushed, the sign-in screen's pointer is not
// used again.
TEST_F(SignInTest, GuestShellStartsOnLearningWithPanelsOnThreeTabs)
{
    QEVLoginViewController* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    screen->passwordTextField()->setText(QStringLiteral("secret"));
    screen->visitorButton()->click();
    flushDeletes();
    auto* guest = qobject_cast<QEVVisitorMainViewController*>(m_delegate->rootViewController());
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->selectedIndex(), 2);
    ASSERT_EQ(guest->tabBar()->items().size(), 5);
    EXPECT_EQ(guest->tabBar()->items().at(0).title, QStringLiteral("校园"));
    EXPECT_EQ(guest->tabBar()->items().at(4).title, QStringLiteral("我"));

    // The type numbers follow the order of the panels and not the tab index: tab 4 holds type 3.
    // The titles belong to the controllers and may differ from the tab bar's, as on tab 0, which
    // reads 校园 in the bar and 消息 on the panel.
    const struct {
        int index;
        const char* title;
        qint64 type;
    } panels[] = {{0, "消息", 1}, {1, "班级圈", 2}, {4, "我", 3}};
    for (const auto& p : panels) {
        QEVVisitorMessageViewController* vc = placeholder(guest, p.index);
        ASSERT_NE(vc, nullptr) << p.index;
        EXPECT_EQ(vc->title(), QString::fromUtf8(p.title));
        EXPECT_EQ(vc->alertView()->type(), p.type);
    }
    auto* nav = qobject_cast<QEVNavigationViewController*>(guest->viewControllers().value(2));
    EXPECT_NE(qobject_cast<QEVStudyViewController*>(nav->viewControllers().value(0)), nullptr);
}

// Follows one set of entries through two panels and the settings. The number and pw are typed on
// tab 0 and appear on tab 4 when it is selected; an x typed there makes the stored password pwx,
// while the field on tab 0 keeps pw until its own tab is selected again. Going back then has to
// clear all that was stored.
TEST_F(SignInTest, GuestPanelsShareTheEntriesAndBackForgetsThem)
{
    launch();
    auto* guest = guestShell();
    ASSERT_NE(guest, nullptr);

    QEVVisitorMessageViewController* messages = placeholder(guest, 0);
    ASSERT_NE(messages, nullptr);
    QTest::keyClicks(messages->alertView()->mobileTextField(), QStringLiteral("13900000001"));
    QTest::keyClicks(messages->alertView()->passwordTextField(), QStringLiteral("pw"));

    QEVVisitorMessageViewController* me = placeholder(guest, 4);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->alertView()->mobileTextField()->text(), QStringLiteral("13900000001"));
    EXPECT_EQ(me->alertView()->passwordTextField()->text(), QStringLiteral("pw"));
    // Typing on one panel never writes the other panel's texts.
    QTest::keyClicks(me->alertView()->passwordTextField(), QStringLiteral("x"));
    EXPECT_EQ(QEVSetting::sharedSetting()->visitorPassword(), QStringLiteral("pwx"));
    EXPECT_EQ(messages->alertView()->passwordTextField()->text(), QStringLiteral("pw"));
    // Called for the selection alone: this is the moment when the first panel picks up the changed
    // password.
    placeholder(guest, 0);
    EXPECT_EQ(messages->alertView()->passwordTextField()->text(), QStringLiteral("pwx"));

    // The tab bar remembers the chosen tab; the back item forgets everything.
    QTest::mouseClick(guest->tabBar(), Qt::LeftButton, {}, guest->tabBar()->tabRect(1).center());
    EXPECT_EQ(QEVSetting::sharedSetting()->visitorSelectIndex(), 1);
    // A countdown is set running before the back item is triggered, so the last check can show
    // that leaving the guest shell stops it. The task is registered before it is started under the
    // same number.
    QEVCountdownManager::manager()->registerTaskWithID(1000, 60, [](qint64) {});
    QEVCountdownManager::manager()->startTaskWithID(1000);
    ASSERT_NE(messages->navigationLeftItem(), nullptr);
    Q_EMIT messages->navigationLeftItem()->triggered();
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVLoginViewController*>(m_delegate->rootViewController()), nullptr);
    // The guest shell has given way to the sign-in screen, so from here only the settings and the
    // countdown manager are asked, not the panels. The stored tab was 1 a moment ago, so 0 shows
    // that it was reset.
    const QEVSetting* setting = QEVSetting::sharedSetting();
    EXPECT_EQ(setting->visitorPhone(), QString());
    EXPECT_EQ(setting->visitorPassword(), QString());
    EXPECT_EQ(setting->visitorSelectIndex(), 0);
    EXPECT_FALSE(QEVCountdownManager::manager()->isRunning(1000));
}

// Switching tabs shows the shared number with the caret at its end: the next key adds to it.
TEST_F(SignInTest, AGuestTabSwitchKeepsTheNumberAndTheNextKeyAddsToIt)
{
    launch();
    auto* guest = guestShell();
    ASSERT_NE(guest, nullptr);
    QEVVisitorMessageViewController* messages = placeholder(guest, 0);
    ASSERT_NE(messages, nullptr);
    QCoreApplication::processEvents();
    falen::test::WindowPointer finger(window());
    QLineEdit* first = messages->alertView()->mobileTextField();
    finger.tap(first);
    ASSERT_TRUE(first->hasFocus());
    // The keys go to whatever widget has the focus, not to a named field, so the test also covers
    // where the focus ends up after a tap.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("13900"));
    EXPECT_EQ(first->text(), QStringLiteral("13900"));

    // The number grows by one digit on each tab: 13900 becomes 139001 on tab 4, 1390011 on tab 1
    // and 13900111 back on tab 0.
    for (const int tab : {4, 1, 0}) {
        SCOPED_TRACE(tab);
        finger.tap(guest->tabBar(), guest->tabBar()->tabRect(tab).center());
        flushDeletes();
        auto* nav = qobject_cast<QEVNavigationViewController*>(guest->viewControllers().value(tab));
        ASSERT_NE(nav, nullptr);
        auto* shown = qobject_cast<QEVVisitorMessageViewController*>(nav->topViewController());
        ASSERT_NE(shown, nullptr);
        QLineEdit* field = shown->alertView()->mobileTextField();
        // Read before the key is pressed, since that key changes the stored number as well.
        const QString before = QEVSetting::sharedSetting()->visitorPhone();
        EXPECT_EQ(field->text(), before);
        // With the text selected, the next key would replace the whole number instead of adding to
        // it.
        EXPECT_FALSE(field->hasSelectedText());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
        EXPECT_EQ(field->text(), before + QLatin1Char('1'));
        EXPECT_EQ(field->cursorPosition(), field->text().size());
    }
    EXPECT_EQ(QEVSetting::sharedSetting()->visitorPhone(), QStringLiteral("13900111"));
}

// The guest panel's note is looked up on the window, while the sign-in screen's is looked up on
// the screen itself. As there, a refused number is not written to the phone number in the
// settings.
TEST_F(SignInTest, GuestPanelChecksShowNotesOnTheWindow)
{
    launch();
    auto* guest = guestShell();
    QEVAlertLoginView* panel = placeholder(guest, 1)->alertView();
    panel->mobileTextField()->setText(QStringLiteral("12345"));
    panel->passwordTextField()->setText(QStringLiteral("pw"));
    panel->doLogin();
    QEVProgressHUD* note = QEVProgressHUD::lastIn(window());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("请输入正确的手机号码"));
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), QString());
}

TEST_F(SignInTest, KeyboardRaisesTheCardOnlyWhenItCoversTheButtons)
{
    // In these rows the keyboard's top lies at panelHeight + 49 - keyboardHeight, and the raise is
    // how far stripTop lies below that, or 0. For the first three rows it is 554 + 49 - 216 = 387,
    // so a strip at 400 is raised by 13. For the last it is 554 + 49 - 352 = 251, and 300 - 251
    // gives 49.
    const struct {
        double stripTop, panelHeight, keyboardHeight, raise;
    } cases[] = {
        {300, 554, 216, 0},     // keyboard top at 387: below the strip
        {387, 554, 216, 0},     // exactly at the strip's top edge
        {400, 554, 216, 13},    // covers it by 13
        {300, 554, 352, 49},    // a tall keyboard
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(QEVAlertLoginView::keyboardRaise(c.stripTop, c.panelHeight,
                                                          c.keyboardHeight),
                         c.raise);

    launch();
    auto* guest = guestShell();
    QEVAlertLoginView* panel = placeholder(guest, 0)->alertView();
    // The card's resting place is noted before the keyboard comes, as both later positions are
    // measured against it.
    const int rest = panel->loginBgView()->y();
    panel->passwordTextField()->setFocus();
    // Focus may arrive only through the event loop, so the test waits for it, up to a second,
    // before announcing the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->passwordTextField()->hasFocus(); }, 1000));
    QEVKeyboardInfo keyboard;
    // The frame is 400 high and ends at 667, so its top is at 267, high enough to make the card
    // move.
    keyboard.endFrame = QRectF(0, 667 - 400, 375, 400);
    QEVKeyboardEvents::instance()->postWillShow(keyboard);
    EXPECT_GT(panel->moveHeight(), 0);
    // The move height is a floating-point value while widgets sit on whole pixels, hence the
    // rounding.
    EXPECT_EQ(panel->loginBgView()->y(), rest - qRound(panel->moveHeight()));
    QEVKeyboardEvents::instance()->postWillHide(keyboard);
    EXPECT_EQ(panel->moveHeight(), 0);
    EXPECT_EQ(panel->loginBgView()->y(), rest);
}

// The panel follows the window: a wider and taller window spreads the card, its fields and its
// buttons across it and centres the card again between the bars.
TEST_F(SignInTest, TheGuestPanelFollowsTheWindow)
{
    launch();
    auto* guest = guestShell();
    ASSERT_NE(guest, nullptr);
    QEVVisitorMessageViewController* tab = placeholder(guest, 0);
    ASSERT_NE(tab, nullptr);
    QEVAlertLoginView* panel = tab->alertView();
    // The sizes go up first and then down twice, on the same panel, so the layout has to be redone
    // in both directions and not just once when the panel is made.
    for (const QSize& size : {QSize(600, 900), QSize(375, 667), QSize(320, 480)}) {
        window()->resize(size);
        QCoreApplication::processEvents();
        SCOPED_TRACE(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        EXPECT_EQ(panel->size(), tab->size());
        // The card keeps 10 pixels on either side and a fixed height, and is centred in the panel,
        // not in the window. At a window width of 600 the card is 580 wide and the fields and
        // login button 540.
        const QRect card = panel->loginBgView()->geometry();
        EXPECT_EQ(card, QRect(10, (panel->height() - QEVAlertLoginView::kCardHeight) / 2,
                              size.width() - 20, QEVAlertLoginView::kCardHeight));
        EXPECT_EQ(panel->mobileTextField()->width(), size.width() - 60);
        EXPECT_EQ(panel->passwordTextField()->width(), size.width() - 60);
        EXPECT_EQ(panel->loginButton()->width(), size.width() - 60);
        // QRect::right() is the left edge plus the width minus one, so this stands for a button 60
        // wide that starts 110 from the window's right edge. At a width of 600 it covers 490 to
        // 549.
        EXPECT_EQ(panel->resetPasswordButton()->geometry().right(), size.width() - 110 + 59);
    }
}

// A guest's login is waiting when the server's refusal arrives as a notification that carries the
// text to show. The wait has to go and exactly one alert has to take its place, with that text
// unchanged.
TEST_F(SignInTest, ARefusedActivationEndsTheGuestsWaitWithTheServersText)
{
    launch();
    m_delegate->loadVisitorMainPage();
    flushDeletes();
    // The wait is put up by hand, so no login has to be sent for the refusal to have something to
    // end.
    UtilsUI::showWaitWithMessage(QStringLiteral("登录中..."));
    QEVNotificationCenter::defaultCenter()->post(QEVUserActiveFaildNotifaction,
                                                 QStringLiteral("帐号未开通"));
    flushDeletes();
    EXPECT_EQ(QEVProgressHUD::lastIn(window()), nullptr);
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().constFirst()->message(), QStringLiteral("帐号未开通"));
}
