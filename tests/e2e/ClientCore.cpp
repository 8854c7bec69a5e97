/*
 * Runs the client's shared connection, settings, store and handlers as one device against a local
 * service, with no window. Construction points the client at a temporary documents folder and the
 * given server. A sign-in then goes over HTTP first and, once accepted, through watch(), the
 * connection and a wait for the router to be asked for the main shell. restart() repeats the later
 * steps without the HTTP login. As the handlers are process-wide, two of these cannot usefully
 * live at once.
 */
#include "e2e/ClientCore.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMasterContactHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "model/models/QEVForumModel.h"
#include "network/QEVHttpEngine.h"
#include "store/QEVSQLiteHandler.h"

#include <QEventLoop>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

namespace falen::test {

ClientCore::ClientCore(const DevServer& server)
    : sounds(std::make_shared<QEVRecordingSystemSounds>())
{
    // Kept so the destructor can put the process-wide root back for whatever runs next.
    m_previousDocuments = QEVEnvironment::documentsRoot();
    QEVEnvironment::setDocumentsRoot(m_documents.path());
    FalenConfig::resetForTesting();
    // Must follow the reset above, which would otherwise come after the server's settings and drop
    // them.
    server.configureClient();
    stop();
    // A new device: no identifier yet.
    QEVUserDefaults::resetForTesting();
    QEVAppRouter::setRouter(&router);
    QEVPlatform::setSystemSounds(sounds);
}

ClientCore::~ClientCore()
{
    // The shared instances go while the router and the sounds are still installed; the router is a
    // member, so its global pointer has to be cleared before it dies.
    stop();
    QEVAppRouter::setRouter(nullptr);
    QEVPlatform::resetForTesting();
    FalenConfig::resetForTesting();
    QEVEnvironment::setDocumentsRoot(m_previousDocuments);
}

void ClientCore::stop()
{
    // The connection and HTTP engine go first and the store last, so the handlers are reset before
    // the store beneath them. Documents and user defaults stay, which is what lets restart() act
    // as the same device.
    QEVMessageHandler::resetForTesting();
    QEVHttpEngine::resetForTesting();
    QEVNotificationCenter::resetForTesting();
    QEVMessageDataHandler::resetForTesting();
    QEVContactDataHandler::resetForTesting();
    QEVSyncSessionManager::resetForTesting();
    QEVAppMsgDataHandler::resetForTesting();
    QEVMasterContactHandler::resetForTesting();
    QEVNoticeDataHandler::resetForTesting();
    QEVForumModel::resetForTesting();
    QEVSetting::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
}

void ClientCore::installSignOut()
{
    // What the application delegate wires at launch: sign-out reaches every handler.
    QEVMessageHandler::handler();
    // Each hook looks its handler up when it runs instead of capturing a pointer, so it does not
    // hold on to an instance that stop() has dropped.
    QEVSetting::Hooks& hooks = QEVSetting::sharedSetting()->hooks();
    hooks.syncSessionManagerLogout = [] { QEVSyncSessionManager::instance()->logout(); };
    hooks.noticeHandlerLogout = [] { QEVNoticeDataHandler::handler()->logout(); };
    hooks.messageHandlerLogout = [] { QEVMessageDataHandler::handler()->logout(); };
    hooks.contactHandlerLogout = [] { QEVContactDataHandler::handler()->logout(); };
    hooks.masterContactHandlerLogout = [] { QEVMasterContactHandler::handler()->logout(); };
    hooks.appMsgHandlerLogout = [] { QEVAppMsgDataHandler::handler()->logout(); };
    hooks.forumModelLogout = [] { QEVForumModel::shareForumModel()->logout(); };
    hooks.loadLoginPage = [] { QEVAppRouter::router().loadLoginPage(); };
}

void ClientCore::watch()
{
    installSignOut();
    // Created at start-up, as the application delegate does: it stores every board list.
    QEVForumModel::shareForumModel();
    handled.clear();
    // Cleared for each attempt, since a refusal left from an earlier one would end the next wait
    // at once.
    m_refused = false;
    // One set of observers at a time, also when one launch signs in twice.
    m_context = std::make_unique<QObject>();
    for (const char* name : {QEVNotifyLoginFailed, QEVUserActiveFaildNotifaction}) {
        QEVNotificationCenter::defaultCenter()->observe(QString::fromLatin1(name), m_context.get(),
                                                        [this](const QVariant&) { m_refused = true; });
    }
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     m_context.get(), [this](qint16 command) { handled << command; });
}

bool ClientCore::waitForMainPage()
{
    // Compared with the count at entry, as the router keeps counting across launches: after one
    // sign-in it is 1, so a restart succeeds only at 2.
    const int before = router.mainPages;
    // A real event loop: socket events are handled the moment they arrive, as in the client,
    // not between the sleeps of a polling wait.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (router.mainPages > before || m_refused)
            loop.quit();
    });
    check.start(5);
    // The loop is also the timer's context, so a timeout still pending when the loop is destroyed
    // never fires.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return router.mainPages > before;
}

bool ClientCore::signInAsDemoParent()
{
    return signIn(QStringLiteral("13900000001"), QStringLiteral("demo1234"));
}

bool ClientCore::signIn(const QString& phone, const QString& password)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setPhoneNumber(phone);
    setting->setPassword(password);
    bool done = false;
    bool accepted = false;
    QEVHttpEngine::loginWithMoblie(
        phone, 2, password,
        [&](const QByteArray& body) {
            const QEVHttpEngine::LoginReply reply = QEVHttpEngine::parseLoginReply(body);
            setting->setCity(reply.city);
            accepted = reply.ok;
            done = true;
        },
        [&](const QEVHttpError&) { done = true; });
    // An HTTP error also sets done, so it fails here without using up the ten seconds; accepted
    // stays false.
    if (!QTest::qWaitFor([&] { return done; }, 10000) || !accepted)
        return false;
    // Observers are in place before connecting, so neither an early refusal nor the first handled
    // commands are missed.
    watch();
    QEVMessageHandler::handler()->connectToServer();
    return waitForMainPage();
}

bool ClientCore::restart()
{
    stop();
    if (!QEVSetting::sharedSetting()->isAutoLogin())
        return false;
    watch();
    QEVMessageHandler::handler()->connectToServer();
    return waitForMainPage();
}

} // namespace falen::test
