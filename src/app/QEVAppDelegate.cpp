#include "app/QEVAppDelegate.h"
#include "app/QEVClientURLOpener.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSignInChain.h"
#include "connection/QEVSyncStepWatch.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVPushService.h"
#include "foundation/platform/QEVURLOpener.h"
#include "foundation/platform/QEVWeChatApi.h"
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
#include "connection/QEVSupportAppHandler.h"
#include "partner/WXApiManager.h"
#include "protocol/common/QEVClientUpgradeCheckProtocol.h"
#include "screens/app/QEVAdViewController.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/app/QEVSyncUserDataViewController.h"
#include "screens/app/QEVVisitorMainViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "sound/QEVSoundEffectSounds.h"
#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVBannerView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"
#include "ui/platform/QEVMultimediaModule.h"
#include "voice/FLAudioCapture.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioOutput.h"
#include "voice/FLAudioRecorder.h"

#include <QAbstractNetworkCache>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Runs `done` once the window is on screen and painted: at once (after the current event) when it
// is already, else after its first exposure.
class OnScreenWatcher : public QObject {
public:
    OnScreenWatcher(QWindow* window, std::function<void()> done)
        : QObject(window)
        , m_done(std::move(done))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The widgets paint while the exposure is handled, after this filter.
            QTimer::singleShot(0, watched, std::move(m_done));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

// For benchmarks: with FALEN_STALL_WATCH_MS set, watches the main thread for that many
// milliseconds from now with a short timer. Every time the timer fires at least
// kReportedStallMs late (the event loop did not turn meanwhile) it logs how late, in order with
// the other log lines; at the end it logs the longest.
void watchMainThreadStalls(QObject* context)
{
    bool ok = false;
    const int span = qEnvironmentVariableIntValue("FALEN_STALL_WATCH_MS", &ok);
    if (!ok || span <= 0)
        return;
    constexpr qint64 kTickUs = 5000;
    constexpr qint64 kReportedStallUs = 50000;
    auto* tick = new QTimer(context);
    tick->setTimerType(Qt::PreciseTimer);
    tick->setInterval(int(kTickUs / 1000));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto last = std::make_shared<qint64>(0);
    auto longest = std::make_shared<qint64>(0);
    const auto ms = [](qint64 us) { return QString::number(double(us) / 1000.0, 'f', 1); };
    QObject::connect(tick, &QTimer::timeout, tick, [=] {
        const qint64 now = clock->nsecsElapsed() / 1000;
        const qint64 late = now - *last - kTickUs;
        *last = now;
        *longest = std::max(*longest, late);
        if (late >= kReportedStallUs)
            qCInfo(lcFalen).noquote()
                << QStringLiteral("main-thread stall %1 ms, ended at %2 ms").arg(ms(late), ms(now));
        if (now >= qint64(span) * 1000) {
            tick->stop();
            tick->deleteLater();
            qCInfo(lcFalen).noquote()
                << QStringLiteral("longest main-thread stall %1 ms").arg(ms(*longest));
        }
    });
    tick->start();
}

void whenOnScreen(QWidget* window, std::function<void()> done)
{
    if (!window->windowHandle())
        window->winId(); // makes the window, to be watched before it shows
    QWindow* handle = window->windowHandle();
    if (handle->isExposed())
        QTimer::singleShot(0, handle, std::move(done));
    else
        new OnScreenWatcher(handle, std::move(done));
}

} // namespace

QEVAppDelegate::QEVAppDelegate(QObject* parent)
    : QObject(parent)
{
    QEVAppRouter::setRouter(this);
}

QEVAppDelegate::~QEVAppDelegate()
{
    if (&QEVAppRouter::router() == this)
        QEVAppRouter::setRouter(nullptr);
    // The web session ends with the client; the profile goes with the window's last page, while
    // the engine still runs.
    QEVWebEngineView::setProfileFolderProvider({});
    QEVWebEngineView::endProfileSession();
}

QString QEVAppDelegate::runningVersion()
{
    return QStringLiteral(FALEN_VERSION);
}

bool QEVAppDelegate::didFinishLaunching(const QUrl& launchURL)
{
    // 1. A partner app's request in the launch URL waits for the signed-in client.
    QPHClientApi::handleOpenURL(launchURL, this);
    // 2. Responses cached by an earlier run are not reused.
    if (QAbstractNetworkCache* cache = QEVHttpEngine::client()->cache())
        cache->clear();
    // 3. Before any database is opened, so a wipe never happens under an open one.
    markCurrentVersion();
    // 4.-7. Analytics and the 5 s scheduler; the network monitor's notifier starts once the
    // first screen is on screen (below), the kernel answering until then. The voice recorder,
    // whose permission check asks the sound system for its microphones, comes once the shell is
    // on screen (loadWhatTheShellLeftOut), or with the first recording.
    QEVPlatform::analytics()->startWithAppKey(
        FalenConfig::instance().string(QStringLiteral("analytics/appKey")));
    QEVHeartBeatService::service()->startHearBeat();
    observeApplicationState();
    // 8. The settings record opens the last signed-in user's database; one another program holds
    // is read once it opens.
    QEVSetting::sharedSetting();
    connect(QEVSetting::sharedSetting(), &QEVSetting::readLate, this,
            &QEVAppDelegate::accountReadLate, Qt::QueuedConnection);
    installSettingHooks();
    observeConnectionMessages();
    // 9. The class boards come from that database.
    QEVForumModel::shareForumModel();
    // 10.-11. Style and window.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        QEVAppStyle::setupStyle(*app);
    m_window = std::make_unique<QEVWindow>();
    m_window->setWindowTitle(QStringLiteral("Falen"));
    // Each account keeps its web state (cookies, storage, cache) in its own folder; a guest's
    // stays in memory.
    QEVWebEngineView::setProfileFolderProvider([] {
        const qint64 userId = QEVSetting::sharedSetting()->userId();
        return userId > 0 ? QEVEnvironment::userDirectory(userId) + QStringLiteral("/Web")
                          : QString();
    });
    // The desktop user's window comes back at the size and place they left it.
    m_window->rememberFrame();
    m_window->setCloseGuard([this] { return mayQuit(); });
    // The study tab's photo-question link opens the photo-question screens.
    QEVStudyViewController::setPhotoAnswerFactory(
        [] { return new QEVMENLIOPhotoAnswerViewController(); });
    // 12.-14.
    loadPages();
    registerAppToWX();
    m_window->makeKeyAndVisible();
    // What the store said while the settings record opened it, before anything could show it.
    showStoreAlert(QEVStoreWatch::instance()->alertText());
    // In a later turn than what else waits for the first screen: the watcher installed last
    // hears of the exposure first.
    whenOnScreen(m_window.get(),
                 [] { QTimer::singleShot(0, [] { QEVNetworkMonitor::startNotifier(); }); });
    QTimer::singleShot(kNetworkNotifierLatestMs, this, [] { QEVNetworkMonitor::startNotifier(); });
    signInConfiguredAccount();
    return true;
}

void QEVAppDelegate::installPlatformServices()
{
    // Sound, microphone and webcam come from the multimedia library, loaded with the first of
    // them (QEVMultimediaModule).
    QEVPlatform::setSystemSounds(std::make_shared<QEVSoundEffectSounds>(
        [] { return QEVMultimediaModule::createAlertPlayer(); }));
    // A webcam where the machine lists one; otherwise no camera. Made when first used.
    QEVPlatform::setCameraFactory([] { return QEVMultimediaModule::createClientCamera(); });
    // The desktop asks nobody for the microphone. Whether the sound server has one is found by
    // the recorder's thread at each press: a server that hangs must never hold the window.
    QEVPlatform::setAudioSession(QEVAudioSession::createDefault());
    QEVPlatform::setURLOpener(std::make_shared<QEVClientURLOpener>(QEVURLOpener::createDefault()));
    FLAudioDevices::setCaptureFactory([] { return QEVMultimediaModule::createCapture(); });
    FLAudioDevices::setOutputFactory([] { return QEVMultimediaModule::createOutput(); });
}

void QEVAppDelegate::observeApplicationState()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Hidden or suspended is what the settings record treats as leaving the foreground too.
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                    applicationDidEnterBackground();
            });
}

void QEVAppDelegate::applicationDidEnterBackground()
{
    FLAudioRecorder::shareRecorder()->cancelRecord();
}

void QEVAppDelegate::signInConfiguredAccount()
{
    const FalenConfig& config = FalenConfig::instance();
    const QString phone = config.string(QStringLiteral("demo/phone"));
    const QString password = config.string(QStringLiteral("demo/password"));
    auto* login = qobject_cast<QEVLoginViewController*>(rootViewController());
    if (!login || phone.isEmpty() || password.isEmpty() || m_waitedForStore)
        return;
    login->mobileTextField()->setText(phone);
    login->passwordTextField()->setText(password);
    // Once the window is up, as if the user tapped "登录".
    QMetaObject::invokeMethod(login, &QEVLoginViewController::doLogin, Qt::QueuedConnection);
}

void QEVAppDelegate::markCurrentVersion()
{
    QEVUserDefaults& defaults = QEVUserDefaults::standardUserDefaults();
    const QString running = runningVersion();
    if (defaults.hasValueForKey(QEVUserDefaults::kVersionKey)
        && defaults.stringForKey(QEVUserDefaults::kVersionKey) == running)
        return;
    qCInfo(lcFalen) << "new client version" << running << "- local databases and media cleared";
    // What the parent sent and the store never took is not the store's to lose: it goes at the
    // account's next sign-in.
    QEVStoreJournal::bringOverOlder();
    Utils::clearAllSqlite();
    Utils::clearMediaCache();
    defaults.setObject(running, QEVUserDefaults::kVersionKey);
}

void QEVAppDelegate::installSettingHooks()
{
    // The connection installs its own part (push token, logout command, disconnect, profile
    // requests) when it is created; the data handlers' part and the sign-in root are set here.
    // Hooks their owners already set are kept.
    QEVMessageHandler::handler();
    QEVSetting::Hooks& hooks = QEVSetting::sharedSetting()->hooks();
    if (!hooks.syncSessionManagerLogout)
        hooks.syncSessionManagerLogout = [] { QEVSyncSessionManager::instance()->logout(); };
    if (!hooks.noticeHandlerLogout)
        hooks.noticeHandlerLogout = [] { QEVNoticeDataHandler::handler()->logout(); };
    if (!hooks.messageHandlerLogout)
        hooks.messageHandlerLogout = [] { QEVMessageDataHandler::handler()->logout(); };
    if (!hooks.contactHandlerLogout)
        hooks.contactHandlerLogout = [] { QEVContactDataHandler::handler()->logout(); };
    if (!hooks.masterContactHandlerLogout)
        hooks.masterContactHandlerLogout = [] { QEVMasterContactHandler::handler()->logout(); };
    if (!hooks.appMsgHandlerLogout)
        hooks.appMsgHandlerLogout = [] { QEVAppMsgDataHandler::handler()->logout(); };
    if (!hooks.forumModelLogout)
        hooks.forumModelLogout = [] { QEVForumModel::shareForumModel()->logout(); };
    if (!hooks.tipsHandlerLogout)
        hooks.tipsHandlerLogout = [] { QEVTipsUnReadHandler::handler()->logout(); };
    if (!hooks.endWebSession)
        hooks.endWebSession = [] { QEVWebEngineView::endProfileSession(); };
    if (!hooks.loadLoginPage)
        hooks.loadLoginPage = [] { QEVAppRouter::router().loadLoginPage(); };
}

void QEVAppDelegate::observeConnectionMessages()
{
    QEVMessageHandler* connection = QEVMessageHandler::handler();
    connect(connection, &QEVMessageHandler::failureMessage, this,
            [](const QString& text) { UtilsUI::showFailedWithMessage(text); });
    connect(connection, &QEVMessageHandler::successMessage, this,
            [](const QString& text) { UtilsUI::showSucessWithMessage(text); });
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifyClientUpgrade), this,
                    [this](const QVariant& object) { showUpgradeOffer(object); });
    center->observe(QString::fromLatin1(QEVNotifyAccountAlert), this,
                    [this](const QVariant& object) { showAccountAlert(object.toString()); });
    // What keeps the store from keeping what she sends, what she sent that is kept nowhere on
    // disk (she is asked before a quit or a sign-out would lose it), and news of the store.
    center->observe(QString::fromLatin1(QEVNotifyStoreAlert), this,
                    [this](const QVariant& object) { showStoreAlert(object.toString()); });
    // What she sent that cannot go (a journal entry that cannot be read back, a voice whose file
    // is gone) is news of the store, told on the same strip.
    connect(QEVMessageDataHandler::handler(), &QEVMessageDataHandler::sendProblem, this,
            [](const QString& text) { QEVStoreWatch::instance()->tellNews(text); });
}

bool QEVAppDelegate::mayQuit()
{
    if (QEVMessageDataHandler::handler()->unsavedCount() == 0)
        return true;
    // Asked once however often the window is asked to close meanwhile.
    if (m_quitQuestion) {
        m_quitQuestion->raise();
        return false;
    }
    m_quitQuestion = new QEVAlertView(QString(),
                                      QString::fromUtf8(QEVMessageDataHandler::kUnsavedQuestion),
                                      QStringLiteral("取消"), {QStringLiteral("退出")});
    QPointer<QEVWindow> window = m_window.get();
    m_quitQuestion->showWithCompletion([window](int index) {
        if (index == 1 && window)
            window->closeAnyway();
    });
    return false;
}

void QEVAppDelegate::showStoreAlert(const QString& message)
{
    if (!m_window)
        return;
    // One strip of words that takes no taps: whatever she aims at below it gets her tap, and
    // the words go as soon as they stop being true.
    if (!m_storeBanner) {
        if (message.isEmpty())
            return;
        m_storeBanner = new QEVBannerView(m_window.get());
    }
    m_storeBanner->setText(message);
}

void QEVAppDelegate::showUpgradeOffer(const QVariant& object)
{
    const auto reply = object.value<std::shared_ptr<QEVClientUpgradeCheckProtocol>>();
    if (!reply)
        return;
    // Forced: "立即升级" alone; optional: "以后再说" first. Either way the last button upgrades.
    const bool forced = reply->upgradeType == 1;
    const QString upgrade = QStringLiteral("立即升级");
    auto* alert = forced ? new QEVAlertView(QStringLiteral("升级提示"), reply->upgradeText, upgrade)
                         : new QEVAlertView(QStringLiteral("升级提示"), reply->upgradeText,
                                            QStringLiteral("以后再说"), {upgrade});
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (label->text() == reply->upgradeText)
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const int upgradeIndex = forced ? 0 : 1;
    // The connection opens the address only when it is a web address.
    alert->showWithCompletion([upgradeIndex](int index) {
        if (index == upgradeIndex)
            QEVMessageHandler::handler()->signIn().openVersionURL();
    });
}

void QEVAppDelegate::showAccountAlert(const QString& message)
{
    if (message.isEmpty())
        return;
    if (message == QStringLiteral("对话已保存至通讯录")) {
        (new QEVAlertView(QString(), message, QStringLiteral("确定")))->show();
        return;
    }
    // Signed in elsewhere: the account is already signed out; the alert shows over sign-in.
    if (message.contains(QStringLiteral("在其它设备上登录，请重新登录")))
        loadLoginPage();
    UtilsUI::showAlert(message);
}

void QEVAppDelegate::loadPages()
{
    if (QEVSetting::sharedSetting()->isSignInUnknown()) {
        // Neither an empty form nor the shell of an account that may have signed out: the start
        // waits for the store, which says which.
        loadLoginPage();
        m_waitedForStore = true;
        QEVProgressHUD::showWait(rootViewController(), QString::fromUtf8(kOpeningStoreText),
                                 false);
        return;
    }
    if (QEVSetting::sharedSetting()->isAutoLogin()) {
        // Sign-in on the connection follows from its connect callback; the shell shows at once.
        QEVMessageHandler::handler()->connectToServer();
        // Read once the shell is on screen (loadWhatTheShellLeftOut), or when first needed.
        QEVContactDataHandler::handler()->loadContactOnFirstUse();
        loadMainPage();
    } else {
        loadLoginPage();
    }
}

void QEVAppDelegate::accountReadLate()
{
    if (rootIs<QEVMainViewController>()) {
        // The shell read nothing while the store could not be opened: it reads it now.
        QEVMessageDataHandler::handler()->loadTopics();
        QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyMessageUpdate));
        QEVContactDataHandler::handler()->loadContact();
        QEVForumModel::shareForumModel()->fetchFormsFromLocalDB();
        QEVNoticeDataHandler::handler()->reloadData();
        return;
    }
    if (!rootIs<QEVLoginViewController>())
        return;
    // Signed in as the store has it, though the folder had no record of it.
    if (QEVSetting::sharedSetting()->isAutoLogin()) {
        m_waitedForStore = false;
        loadPages();
        return;
    }
    // Signed out: the form the start waited over is filled from the store now.
    if (std::exchange(m_waitedForStore, false))
        setRoot(new QEVLoginViewController());
}

void QEVAppDelegate::registerAppToWX()
{
    QEVPlatform::weChat()->registerApp(FalenConfig::instance().string(QStringLiteral("wechat/appId")),
                                       QString::fromLatin1(kWeChatDescription));
}

bool QEVAppDelegate::openURL(const QUrl& url)
{
    QPHClientApi::handleOpenURL(url, this);
    return QEVPlatform::weChat()->handleOpenURL(url, WXApiManager::sharedManager());
}

void QEVAppDelegate::onRequest(const QPHRequest& request)
{
    qCInfo(lcFalen) << "partner request received";
    QEVSupportAppHandler::handler()->retainRequest(request, [this] {
        return QEVSetting::sharedSetting()->isAutoLogin() && isMainPageRoot()
               && QEVMessageHandler::handler()->isConnected();
    });
}

void QEVAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    QEVSetting::sharedSetting()->setDeviceToken(deviceToken);
    // Sent only when someone is signed in.
    QEVMessageHandler::handler()->signIn().updateDeviceToken();
}

void QEVAppDelegate::registerForRemoteNotification()
{
    QPointer<QEVAppDelegate> self = this;
    QEVPlatform::pushService()->registerForRemoteNotifications(
        QEVPushService::kAllKinds, [self](const QByteArray& token) {
            if (self)
                self->didRegisterForRemoteNotificationsWithDeviceToken(token);
        });
}

QEVViewController* QEVAppDelegate::rootViewController() const
{
    return m_window ? m_window->rootViewController() : nullptr;
}

template <typename Screen>
bool QEVAppDelegate::rootIs() const
{
    return qobject_cast<Screen*>(rootViewController()) != nullptr;
}

bool QEVAppDelegate::isMainPageRoot() const
{
    return rootIs<QEVMainViewController>();
}

void QEVAppDelegate::setRoot(QEVViewController* root)
{
    if (!m_window)
        m_window = std::make_unique<QEVWindow>();
    // A sign-in's waiting overlay on the window ends with the screen that started it.
    if (QEVProgressHUD* hud = QEVProgressHUD::lastIn(m_window.get());
        hud && hud->mode() == QEVProgressHUD::Mode::Wait)
        hud->hide(false);
    m_window->setRootViewController(root);
}

void QEVAppDelegate::loadLoginPage()
{
    if (rootIs<QEVLoginViewController>())
        return;
    setRoot(new QEVLoginViewController());
}

void QEVAppDelegate::loadVisitorMainPage()
{
    if (rootIs<QEVVisitorMainViewController>())
        return;
    setRoot(new QEVVisitorMainViewController());
}

void QEVAppDelegate::loadMainPage()
{
    if (rootIs<QEVMainViewController>())
        return;
    auto* shell = new QEVMainViewController();
    setRoot(shell);
    QPointer<QEVAppDelegate> self = this;
    whenOnScreen(m_window.get(), [self] {
        qCInfo(lcFalen) << "main shell shown";
        if (self) {
            watchMainThreadStalls(self);
            self->loadWhatTheShellLeftOut();
        }
    });
    QEVSetting::sharedSetting()->getUserInfo();
    QEVAdViewController* ad = QEVAdViewController::sharedInstance();
    if (!ad->parentWidget()) {
        ad->setParent(shell);
        ad->setGeometry(shell->rect());
        // Over the whole shell at every window size.
        QEVAutoresizing::setMask(ad, QEVAutoresizing::FlexibleWidth
                                         | QEVAutoresizing::FlexibleHeight);
        ad->raise();
    }
    ad->requestAndShowAd();
}

void QEVAppDelegate::loadWhatTheShellLeftOut()
{
    // Each in its own turn of the event loop, so the window answers in between.
    QTimer::singleShot(0, this, [] { QEVContactDataHandler::handler()->loadPutOffContact(); });
    QTimer::singleShot(0, this, [] { QEVMessageDataHandler::handler()->completeTopicsInSlices(); });
    QTimer::singleShot(0, this, [] { FLAudioRecorder::shareRecorder(); });
    // The web engine starts when nothing else waits, not with the first page someone opens.
    QTimer::singleShot(kWebEngineIdleDelayMs, this, [] { QEVWebView::prepareEngine(); });
}

QEVSyncUserDataViewController* QEVAppDelegate::syncPage()
{
    auto* sync = qobject_cast<QEVSyncUserDataViewController*>(rootViewController());
    if (!sync) {
        sync = new QEVSyncUserDataViewController();
        connect(sync, &QEVSyncUserDataViewController::retryRequested, this,
                [] { QEVSyncStepWatch::retry(); });
        setRoot(sync);
    }
    return sync;
}

void QEVAppDelegate::loadSycContactPage(float progress)
{
    // Late reports after the shell is shown are ignored.
    if (rootIs<QEVMainViewController>())
        return;
    syncPage()->updateProgress(progress);
}

void QEVAppDelegate::showSyncFailure(const QString& reason)
{
    // The main shell already shows what is stored; the next sign-in runs the step again.
    if (rootIs<QEVMainViewController>())
        return;
    syncPage()->showFailure(reason);
}
