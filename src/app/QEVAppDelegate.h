#pragma once

#include "foundation/QEVAppRouter.h"
#include "partner/QPHClientApi.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QEVAlertView;
class QEVBannerView;
class QEVSyncUserDataViewController;
class QEVViewController;
class QEVWindow;

//! The application delegate: runs the launch sequence in its fixed order, owns the one window
//! and is the only code that replaces the window's root (sign-in, progress, main shell, guest
//! shell). It also receives opened URLs and the push token.
class QEVAppDelegate : public QObject, public QEVAppRouter, public QPHClientApiDelegate {
    Q_OBJECT
public:
    //! Shown while the start waits for a store another program holds to say whether she is
    //! signed in.
    static constexpr char kOpeningStoreText[] = "正在读取本机记录...";
    //! Describes the client to WeChat.
    static constexpr char kWeChatDescription[] = "FLPARENT";

    explicit QEVAppDelegate(QObject* parent = nullptr);
    ~QEVAppDelegate() override;

    //! The platform's sounds, camera, microphone and loudspeaker through the desktop's sound
    //! server and Qt Multimedia, and the desktop's URL handlers (web pages they cannot open show in the client's browser), in place
    //! of the headless core's stand-ins. main() calls it before launching; tests keep their fakes.
    static void installPlatformServices();
    //! The launch sequence; `launchURL` is the URL the client was opened with (may be empty).
    bool didFinishLaunching(const QUrl& launchURL = {});
    //! A URL opened by another app: the companion-service client sees it first, then WeChat,
    //! whose answer is returned.
    bool openURL(const QUrl& url);
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
    void onRequest(const QPHRequest& request) override;

    QEVWindow* window() const { return m_window.get(); }
    QEVViewController* rootViewController() const;

    // Window-root routing.
    void loadLoginPage() override;
    void loadMainPage() override;
    void loadSycContactPage(float progress) override;
    void showSyncFailure(const QString& reason) override;
    void loadVisitorMainPage() override;
    void registerForRemoteNotification() override;
    bool isMainPageRoot() const override;

    //! The running client's version, compared with the stored one at launch.
    static QString runningVersion();
    //! A new or first version wipes every database and the media cache, then is stored.
    void markCurrentVersion();

private:
    //! After the main shell shows: how long the web engine waits before it starts.
    static constexpr int kWebEngineIdleDelayMs = 1500;
    //! The network monitor's notifier starts when the first screen is on screen, and this long
    //! after the launch at the latest: a window that opens on another desktop is not shown yet.
    static constexpr int kNetworkNotifierLatestMs = 3000;

    void loadPages();
    //! The account's store, which could not be opened at start, opened and was read: what the
    //! first screen took from it (nothing) is read again, or the screen changes to what the
    //! store says of the sign-in.
    void accountReadLate();
    //! Once the main shell is on screen: the address book and the conversations it did not
    //! read before, then the web engine.
    void loadWhatTheShellLeftOut();
    void registerAppToWX();
    //! Submits the configured demo account on the sign-in screen, when one is configured.
    void signInConfiguredAccount();
    void installSettingHooks();
    //! A recording in progress ends when the client leaves the foreground.
    void observeApplicationState();
    void applicationDidEnterBackground();
    //! Shows what the connection and the core report for the user: HUD notes, the upgrade
    //! offer and the account alerts.
    void observeConnectionMessages();
    void showUpgradeOffer(const QVariant& object);
    void showAccountAlert(const QString& message);
    //! Shows what the store's watch says now (QEVStoreWatch), or nothing for an empty text.
    void showStoreAlert(const QString& message);
    //! Whether the window may close now: not while something sent is kept nowhere on disk, which
    //! the parent is asked about first.
    bool mayQuit();
    //! The progress screen as the root, made the root when it is not.
    QEVSyncUserDataViewController* syncPage();
    template <typename Screen>
    bool rootIs() const;
    void setRoot(QEVViewController* root);

    std::unique_ptr<QEVWindow> m_window;
    QPointer<QEVBannerView> m_storeBanner;
    //! The question asked before a close would lose what she sent, while it is up.
    QPointer<QEVAlertView> m_quitQuestion;
    //! The start shows the sign-in form under a wait until the store says whether she is
    //! signed in (QEVSetting::isSignInUnknown()).
    bool m_waitedForStore = false;
};
