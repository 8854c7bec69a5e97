// What the connection reports for the user reaches the screen: HUD notes, the upgrade offer and
// the account alerts, each with its follow-up.
#include "AppTestSupport.h"

#include "connection/QEVSignInChain.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationNames.h"
#include "network/QEVData.h"
#include "network/QEVMessagePacket.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "ui/QEVProgressHUD.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using falen::test::AppTest;

namespace {

// Feeds packets and notifications to a launched client by hand and reads the result from its
// window, its visible alerts and the recording platform. No service takes part.
class AppMessagesTest : public AppTest {
protected:
    //! A signed-in user on the main shell.
    QEVAppDelegate* launchSignedIn() {
        storeSignedInParent(3001);
        // With the running version stored, the launch is not taken for an upgrade, which would
        // forget the parent just stored and open the sign-in screen.
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        return launch();
    }

    // Returns null, besides recording the failure, when there is no alert or more than one.
    // Callers assert on the result before they use it.
    static QEVAlertView* onlyAlert() {
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), 1);
        return alerts.size() == 1 ? alerts.constFirst() : nullptr;
    }

    //! A reply to a request the connection sent.
    static void process(QEVMessagePacket packet) {
        // The command is the short at the start of the packet. It is announced as awaited before
        // the packet is handed over, so the packet is handled as the answer to a request.
        QEVMessageHandler::handler()->awaitReplyForTesting(QEVData::readShort(packet.data(), 0));
        QEVMessageHandler::handler()->processPacket(packet);
    }

    // Builds the reply field by field, and the order of the calls is the layout: command, a zero
    // short, two bytes, then five strings. The two last addresses differ from `address`, so
    // opening one of them by mistake would fail the comparison of opened links.
    static QEVMessagePacket upgradeReply(qint8 type, const QString& address) {
        QEVMessagePacket packet;
        packet.appendShort(0x1250);
        packet.appendShort(0);
        packet.appendByte(1);
        packet.appendByte(type);
        packet.appendUTF8String(QStringLiteral("2.0"));
        packet.appendUTF8String(QStringLiteral("新版本修复了若干问题"));
        packet.appendUTF8String(address);
        packet.appendUTF8String(QStringLiteral("http://127.0.0.1/app"));
        packet.appendUTF8String(QStringLiteral("http://127.0.0.1/px"));
        return packet;
    }
};

} // namespace

TEST_F(AppMessagesTest, UnreachableNetworkShowsTheFailureNoteOnTheKeyWindow) {
    QEVAppDelegate* delegate = launchSignedIn();
    // The network goes away after the launch, so the note found below comes from the version check
    // and not from the start itself.
    QEVNetworkMonitor::setReachableForTesting(false);
    QEVMessageHandler::handler()->signIn().clientVersionCheck();
    const QEVProgressHUD* hud = QEVProgressHUD::lastIn(delegate->window());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->mode(), QEVProgressHUD::Mode::Note);
    EXPECT_EQ(hud->text(), QStringLiteral("没有连接网络"));
}

TEST_F(AppMessagesTest, UpgradeOfferOpensTheWebAddressFromItsUpgradeButtonOnly) {
    // Type 1 offers the upgrade button alone, type 2 puts a "later" button before it, so the
    // upgrade is index 0 or 1. The third row taps "later" and opens nothing. The last two tap the
    // upgrade button, but their address is neither http nor https, and nothing is opened either.
    const struct {
        qint8 type;
        const char* address;
        QStringList buttons;
        int tapped;
        bool opens;
    } cases[] = {
        {1, "https://127.0.0.1/falen.apk", {QStringLiteral("立即升级")}, 0, true},
        {2,
         "http://127.0.0.1/falen.apk",
         {QStringLiteral("以后再说"), QStringLiteral("立即升级")},
         1,
         true},
        {2,
         "http://127.0.0.1/falen.apk",
         {QStringLiteral("以后再说"), QStringLiteral("立即升级")},
         0,
         false},
        {1, "file:///etc/passwd", {QStringLiteral("立即升级")}, 0, false},
        {2,
         "javascript:alert(1)",
         {QStringLiteral("以后再说"), QStringLiteral("立即升级")},
         1,
         false},
    };
    launchSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The recorder lives for the whole test, so links opened in the row before have to be
        // cleared.
        m_platform->urlOpener->opened.clear();
        process(upgradeReply(c.type, QString::fromLatin1(c.address)));
        QEVAlertView* alert = onlyAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("升级提示"));
        EXPECT_EQ(alert->message(), QStringLiteral("新版本修复了若干问题"));
        EXPECT_EQ(alert->buttonTitles(), c.buttons);
        QTest::mouseClick(alert->buttonAt(c.tapped), Qt::LeftButton);
        // The tapped alert must be gone before the next row, where onlyAlert() expects a single
        // one.
        falen::test::flushDeletes();
        EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
        const QList<QUrl> expected =
            c.opens ? QList<QUrl>{QUrl(QString::fromLatin1(c.address))} : QList<QUrl>{};
        // Compares the whole list, so a second opening of the same address would fail too.
        EXPECT_EQ(m_platform->urlOpener->opened, expected);
    }
    // Other kinds of offer show nothing.
    process(upgradeReply(3, QStringLiteral("https://127.0.0.1/falen.apk")));
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
}

TEST_F(AppMessagesTest, SignedInElsewhereSignsOutAndTellsWhen) {
    QEVAppDelegate* delegate = launchSignedIn();
    ASSERT_NE(qobject_cast<QEVMainViewController*>(delegate->rootViewController()), nullptr);
    // The command alone is enough: this packet has no body, and the time in the alert is the
    // client's own.
    QEVMessagePacket push;
    push.appendShort(0x0107);
    process(push);

    // The sign-in screen is already in place while the alert is still open; the sign-out does not
    // wait for the tap.
    EXPECT_NE(qobject_cast<QEVLoginViewController*>(delegate->rootViewController()), nullptr);
    // With auto-login off, the next start does not sign in again by itself and push the other
    // device out.
    EXPECT_FALSE(QEVSetting::sharedSetting()->isAutoLogin());
    QEVAlertView* alert = onlyAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("您的帐号%1在其它设备上登录，请重新登录，请妥善保管密码")
                  .arg(QEVClock::now().toLocalTime().toString(QStringLiteral("MM月dd日 HH:mm"))));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
    QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
    EXPECT_NE(qobject_cast<QEVLoginViewController*>(delegate->rootViewController()), nullptr);
}

TEST_F(AppMessagesTest, AccountAlertsKeepTheScreenAndShowTheirTitle) {
    // The notification carries the text alone, so the title is chosen from it: the note that a
    // conversation was saved has none, the other two get "提示".
    const struct {
        const char* message;
        const char* title;
    } cases[] = {
        {"对话已保存至通讯录", ""},
        {"账号于12月13日 20:15在其他设备登录, 请妥善保管密码。", "提示"},
        {"备注名不能超过10个字", "提示"},
    };
    QEVAppDelegate* delegate = launchSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyAccountAlert),
                                                     QString::fromUtf8(c.message));
        QEVAlertView* alert = onlyAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(alert->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
        QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
        falen::test::flushDeletes();
        // Unlike the sign-in elsewhere above, these alerts leave the user signed in, even the one
        // whose text speaks of another device.
        EXPECT_NE(qobject_cast<QEVMainViewController*>(delegate->rootViewController()), nullptr);
    }
}
