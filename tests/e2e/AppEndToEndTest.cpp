// The client's start screens against the local service: sign-in over HTTP with the demo parent,
// the service's refusal text, and the connection that the accepted sign-in opens.
#include "app/AppTestSupport.h"

#include "screens/app/QEVAlertLoginView.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVVisitorMessageViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/app/QEVSyncUserDataViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBar.h"
#include "support/TestSupport.h"
#include "ui/QEVNavigationViewController.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;

namespace {

struct DemoAccount {
    QString phone;
    QString password;
};

DemoAccount demoAccount()
{
    QFile file(falen::test::demoFixturePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject demo =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("demoAccount")).toObject();
    return {demo.value(QStringLiteral("phone")).toString(),
            demo.value(QStringLiteral("password")).toString()};
}

class AppEndToEndTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_server = std::make_unique<falen::test::DevServer>();
        ASSERT_TRUE(m_server->isRunning()) << qPrintable(m_server->output());
        m_server->configureClient();
        m_account = demoAccount();
        ASSERT_FALSE(m_account.phone.isEmpty());
    }
    void TearDown() override
    {
        AppTest::TearDown();
        m_server.reset();
    }

    QEVLoginViewController* signInScreen()
    {
        return qobject_cast<QEVLoginViewController*>(m_delegate->rootViewController());
    }

    void signIn(const QString& password)
    {
        QEVLoginViewController* screen = signInScreen();
        ASSERT_NE(screen, nullptr);
        screen->mobileTextField()->clear();
        screen->passwordTextField()->clear();
        QTest::keyClicks(screen->mobileTextField(), m_account.phone);
        QTest::keyClicks(screen->passwordTextField(), password);
        screen->loginButton()->click();
    }

    std::unique_ptr<falen::test::DevServer> m_server;
    DemoAccount m_account;
};

} // namespace

TEST_F(AppEndToEndTest, AWrongPasswordShowsTheServersTextThenTheResetPage)
{
    launch();
    signIn(m_account.password + QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 10000));
    QEVAlertView* alert = QEVAlertView::visibleAlerts().constLast();
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("密码错误，请找回密码后再登录"));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
    // The refused sign-in still keeps what was typed, and the city of the reply.
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), m_account.phone);
    EXPECT_EQ(QEVSetting::sharedSetting()->city(), QStringLiteral("奥维亚市"));

    alert->buttonAt(0)->click();
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVNavigationViewController*>(signInScreen()->presentedViewController()),
              nullptr);
    EXPECT_EQ(QEVMessageHandler::handler()->socketStateForTesting(),
              QAbstractSocket::UnconnectedState);
}

TEST_F(AppEndToEndTest, AnAcceptedSignInOpensTheConnectionAndActivates)
{
    launch();
    QList<qint16> replies;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     m_delegate.get(), [&](qint16 command) { replies << command; });
    signIn(m_account.password);
    // Without auto-login the connection checks the version, then activates the account.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1202); }, 10000));
    EXPECT_EQ(replies.value(0), 0x1250);
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
}

TEST_F(AppEndToEndTest, AConfiguredAccountIsSubmittedOnTheSignInScreen)
{
    FalenConfig::instance().set(QStringLiteral("demo/phone"), m_account.phone);
    FalenConfig::instance().set(QStringLiteral("demo/password"), m_account.password);
    launch();
    QList<qint16> replies;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     m_delegate.get(), [&](qint16 command) { replies << command; });
    ASSERT_NE(signInScreen(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1202); }, 10000));
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), m_account.phone);
}

TEST_F(AppEndToEndTest, SignInSynchronisesThenRestartsSignedInAndSignsOut)
{
    launch();
    QEVAppDelegate* delegate = m_delegate.get();
    signIn(m_account.password);
    bool sawProgress = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sawProgress = sawProgress
                || qobject_cast<QEVSyncUserDataViewController*>(delegate->rootViewController());
            return delegate->isMainPageRoot();
        },
        20000));
    EXPECT_TRUE(sawProgress);
    auto* shell = qobject_cast<QEVMainViewController*>(delegate->rootViewController());
    QStringList titles;
    for (const QEVTabBarItem& item : shell->tabBar()->items())
        titles << item.title;
    EXPECT_EQ(titles, (QStringList{"校园", "班级圈", "学习", "发现", "我"}));
    EXPECT_TRUE(QEVSetting::sharedSetting()->isAutoLogin());
    // The waiting overlay of the sign-in went with the sign-in screen.
    EXPECT_EQ(QEVProgressHUD::lastIn(window()), nullptr);

    // A new start goes straight to the shell and signs in on the connection by itself.
    launch();
    EXPECT_TRUE(m_delegate->isMainPageRoot());
    QList<qint16> replies;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     m_delegate.get(), [&](qint16 command) { replies << command; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1102); }, 10000));

    QEVSetting::sharedSetting()->logout();
    flushDeletes();
    EXPECT_NE(signInScreen(), nullptr);
    EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    EXPECT_FALSE(QEVMessageHandler::handler()->isConnected());
}

TEST_F(AppEndToEndTest, AGuestPanelShowsTheRefusalThenTheResetPageOnItsTab)
{
    launch();
    m_delegate->loadVisitorMainPage();
    flushDeletes();
    auto* guest = qobject_cast<QEVTabBarController*>(m_delegate->rootViewController());
    ASSERT_NE(guest, nullptr);
    guest->setSelectedIndex(4);
    auto* nav = qobject_cast<QEVNavigationViewController*>(guest->viewControllers().value(4));
    auto* me = qobject_cast<QEVVisitorMessageViewController*>(nav->viewControllers().value(0));
    ASSERT_NE(me, nullptr);
    QEVAlertLoginView* panel = me->alertView();
    QTest::keyClicks(panel->mobileTextField(), m_account.phone);
    QTest::keyClicks(panel->passwordTextField(), QStringLiteral("wrong"));
    panel->loginButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 10000));
    QEVAlertView* alert = QEVAlertView::visibleAlerts().constLast();
    EXPECT_EQ(alert->message(), QStringLiteral("密码错误，请找回密码后再登录"));
    // A refused sign-in keeps what was typed in the settings record.
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), m_account.phone);
    EXPECT_EQ(QEVSetting::sharedSetting()->password(), QStringLiteral("wrong"));

    alert->buttonAt(0)->click();
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVWebViewController*>(nav->topViewController()), nullptr);
    EXPECT_EQ(panel->passwordTextField()->text(), QString());
    EXPECT_EQ(QEVSetting::sharedSetting()->visitorPassword(), QString());
}
