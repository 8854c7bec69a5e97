#pragma once

#include "../ui/UiTestSupport.h"
#include "support/QuietCheck.h"
#include "support/WindowPointer.h"

#include "app/QEVAppDelegate.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactUser.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMasterContactHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "model/models/QEVForumModel.h"
#include "network/QEVHttpEngine.h"
#include "network/QEVNetworkMonitor.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "connection/QEVSupportAppHandler.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"
#include "voice/FLAudioRecorder.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace falen::test {

//! A fresh process for each test: its own documents root, every shared instance new, recording
//! platform services, the network reachable, timers and animations driven by hand.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousRoot = QEVEnvironment::documentsRoot();
        QEVEnvironment::setDocumentsRoot(m_root.path());
        resetShared();
        pointAtNoService();
        QEVNetworkMonitor::setReachableForTesting(true);
        m_timeline.emplace();
        m_platform.emplace();
        m_animations.emplace();
    }

    void TearDown() override
    {
        // What the test leaves on screen rests before it goes, its pages arrived.
        finishScriptedPageLoads();
        expectScreensAtRestUnlessExempt();
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            alert->deleteLater();
        m_delegate.reset();
        flushDeletes();
        resetShared();
        m_animations.reset();
        m_platform.reset();
        m_timeline.reset();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        QEVEnvironment::setDocumentsRoot(m_previousRoot);
    }

    static void resetShared()
    {
        QEVMessageHandler::resetForTesting();
        QEVHeartBeatService::resetForTesting();
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVUserDefaults::resetForTesting();
        resetDataHandlers();
        QEVAppMsgDataHandler::resetForTesting();
        QEVTipsUnReadHandler::resetForTesting();
        QEVImageLoader::resetForTesting();
        QEVForumModel::resetForTesting();
        QEVSupportAppHandler::resetForTesting();
        QEVHttpEngine::resetForTesting();
        QEVNotificationCenter::resetForTesting();
        FalenConfig::resetForTesting();
        FLAudioRecorder::resetForTesting();
    }

    //! No service answers unless a test starts one: the client's addresses name a port nothing
    //! listens on, not its defaults, where a local service started by hand listens.
    static void pointAtNoService()
    {
        QTcpServer probe;
        const quint16 port = probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 1;
        probe.close();
        FalenConfig& config = FalenConfig::instance();
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
        config.set(QStringLiteral("server/tcpPort"), QString::number(port));
        config.set(QStringLiteral("server/httpBase"), address);
        config.set(QStringLiteral("server/partnerBase"), address);
    }

    //! The handlers that hold what the process loaded from the store.
    static void resetDataHandlers()
    {
        QEVNoticeDataHandler::resetForTesting();
        QEVMessageDataHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVSyncSessionManager::resetForTesting();
        QEVMasterContactHandler::resetForTesting();
    }

    //! A new client process over the same files: shared instances dropped, then launched.
    QEVAppDelegate* launch(const QUrl& url = {})
    {
        m_delegate.reset();
        flushDeletes();
        QEVMessageHandler::resetForTesting();
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVForumModel::resetForTesting();
        resetDataHandlers();
        QEVTipsUnReadHandler::resetForTesting();
        m_delegate = std::make_unique<QEVAppDelegate>();
        m_delegate->didFinishLaunching(url);
        flushDeletes();
        return m_delegate.get();
    }

    //! Lets the reads a signed-in start puts off until the shell is on screen (the address book,
    //! then the conversations again for its names) run, as they have a moment after start-up.
    //! False when the address book was never read.
    static bool settleStartUpReads()
    {
        if (!QTest::qWaitFor([] { return !QEVContactDataHandler::handler()->isReadPutOff(); }))
            return false;
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return true;
    }

    //! Lets what a tap or a push set going run, and the widgets it dropped go.
    static void settle()
    {
        QCoreApplication::processEvents();
        flushDeletes();
    }

    //! Files a fellow parent as a friend in the open account's address book.
    static bool storeFriendParent(qint64 id, qint64 relationId, const QString& name)
    {
        QEVContactUser parent;
        parent.contactID = id;
        parent.contactRelaID = relationId;
        parent.contactName = name;
        parent.alias = name;
        parent.contactType = ContactType::Parent;
        parent.contactFriendState = FriendState::Friend;
        return QEVSQLiteHandler::handler().insertContactWithContact(parent);
    }

    //! Launches the client of a signed-in parent as she finds it: signed in, with the reads put
    //! off until the shell shows done. The 校园 tab's stack, else null.
    QEVNavigationViewController* launchToCampus()
    {
        launch();
        if (!waitForLoginReply() || !settleStartUpReads())
            return nullptr;
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        return shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                     : nullptr;
    }

    //! Waits until the connection of a client just launched has handled its login reply, as a
    //! parent finds the client signed in before touching anything. Call it right after launch().
    static bool waitForLoginReply()
    {
        QList<qint16> handled;
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&handled](qint16 command) { handled << command; });
        // A loaded machine may take some seconds over a sign-in.
        return QTest::qWaitFor([&handled] { return handled.contains(0x1102); }, 30000);
    }

    //! Stores a signed-in parent with auto-login as the last account, as a finished sign-in
    //! leaves it, and closes the store again.
    static void storeSignedInParent(qint64 userId)
    {
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting* setting = QEVSetting::sharedSetting();
        QEVSetting::ActivationData activation;
        activation.userId = userId;
        activation.userName = QStringLiteral("李明妈妈");
        activation.role = 2;
        activation.childName = QStringLiteral("李明");
        setting->activeNotify(activation);
        setting->setPhoneNumber(demoPhone());
        setting->setPassword(demoPassword());
        setting->loginSucess();
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
    }

    //! The demo fixture's parent, as typed on the sign-in screen.
    static QString demoPhone() { return QStringLiteral("13900000001"); }
    static QString demoPassword() { return QStringLiteral("demo1234"); }

    //! The sign-in screen when the window shows it, else null.
    QEVLoginViewController* signInScreen() const
    {
        return qobject_cast<QEVLoginViewController*>(m_delegate->rootViewController());
    }

    //! A parent signs in on the sign-in screen as a finger would: the phone and the password
    //! typed into its fields, its button tapped. True once the main shell shows within
    //! `timeoutMs`; false at once when the window does not show the sign-in screen.
    bool signInOnLoginScreen(const QString& phone, const QString& password, int timeoutMs)
    {
        QEVLoginViewController* screen = signInScreen();
        if (!screen)
            return false;
        QTest::keyClicks(screen->mobileTextField(), phone);
        QTest::keyClicks(screen->passwordTextField(), password);
        WindowPointer(screen->loginButton()).tap(screen->loginButton());
        return QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, timeoutMs);
    }

    QEVWindow* window() const { return m_delegate ? m_delegate->window() : nullptr; }

    QTemporaryDir m_root;
    QString m_previousRoot;
    std::optional<QEVManualTimeline> m_timeline;
    std::optional<QEVRecordingPlatform> m_platform;
    std::optional<ManualAnimations> m_animations;
    std::unique_ptr<QEVAppDelegate> m_delegate;
};

//! A fresh app whose test shows its screen alone, as the first of a stack in a phone-sized key
//! window.
class ScreenWindowTest : public AppTest {
protected:
    void TearDown() override
    {
        m_window.reset();
        flushDeletes();
        AppTest::TearDown();
    }

    //! Shows `root` as the first screen of a stack in a phone-sized key window.
    void show(QEVViewController* root)
    {
        m_window = std::make_unique<QEVWindow>();
        m_nav = new QEVNavigationViewController(root);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QEVWindow> m_window;
    QEVNavigationViewController* m_nav = nullptr;
};

} // namespace falen::test
