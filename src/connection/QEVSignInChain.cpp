// The account handshake on every connect and the synchronisation chain that follows a
// successful login: settings, address book, cloud history, class boards, then offline
// messages and board notices.
#include "connection/QEVSignInChain.h"

#include "connection/QEVConnectionAccount.h"
#include "connection/QEVConnectionReplies.h"
#include "connection/QEVConnectionTransport.h"
#include "connection/QEVContactRequests.h"
#include "connection/QEVForumRequests.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSettingRequests.h"
#include "connection/QEVSupportAppHandler.h"
#include "connection/QEVSyncStepWatch.h"
#include "entity/QEVForum.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVURLOpener.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "model/models/QEVForumModel.h"
#include "protocol/common/QEVClientUpgradeCheckProtocol.h"
#include "protocol/common/QEVIOSTokenProtocol.h"
#include "protocol/common/QEVUserActiveProtocol.h"
#include "protocol/common/QEVUserLoginProtocol.h"
#include "protocol/forum/QEVForumListProtocol.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"

#include <QSysInfo>
#include <QUrl>

using namespace replies;

namespace {

// Gives the time in this device's zone, without the year: 5 March, 14:30 local time, reads "03月05日
// 14:30". Both account alerts put it into their text.
QString shortTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("MM月dd日 HH:mm"));
}

// FALEN_VERSION has to be a string literal, as QStringLiteral accepts nothing else. The upgrade
// check and the login both send this text, so the server sees one version from both.
QString clientVersionText()
{
    return QStringLiteral(FALEN_VERSION);
}

} // namespace

// The timer fires once per start, and waitForStore() starts it again after another failure. It is
// a member of this object and also the context of the connection, so the lambda's captured pointer
// is not used after the chain is gone.
QEVSignInChain::QEVSignInChain(QEVMessageHandler& connection)
    : QEVConnectionRoom(connection)
    , m_storeTimer(std::make_unique<QEVTimer>())
{
    m_storeTimer->setSingleShot(true);
    QObject::connect(m_storeTimer.get(), &QEVTimer::timeout, m_storeTimer.get(),
                     [this] { loginAgain(); });
}

// Defined here, where QEVTimer is a complete type, because destroying the unique_ptr that holds
// the timer needs it.
QEVSignInChain::~QEVSignInChain() = default;

void QEVSignInChain::clientVersionCheck()
{
    QEVClientUpgradeCheckProtocol codec;
    codec.versionNum = clientVersionText();
    m_connection.sendRequest(0x1249, codec);
}

// Reached after an activation and from the store's retries, so it has to bear being called
// repeatedly. It ends in one of three ways: the login is sent, the sign-in is given up because the
// store's schema is unreadable, or waitForStore() arranges another try.
void QEVSignInChain::login()
{
    // Nothing may come before the account's store can keep it: whatever arrived would be
    // acknowledged unkept, or not at all and pulled in vain.
    if (!m_connection.account().openStore()) {
        if (QEVSQLiteHandler::handler().lastFailure() ==
            QEVSQLiteHandler::Failure::UnreadableSchema) {
            // A store this version cannot read does not open by waiting: the sign-in ends, its
            // reason told by the store's watch.
            qCWarning(lcFalen) << "the store cannot be read by this version; no sign-in";
            m_connection.account().setIsAutoLogin(false);
            m_connection.disconnect();
            QEVAppRouter::router().loadLoginPage();
            QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyLoginFailed),
                                                         QString());
            return;
        }
        waitForStore();
        return;
    }
    // A value of 0 or more means an earlier attempt found the store closed. The recovery is logged
    // and told to the store's watch just in that case, not on an ordinary sign-in.
    if (m_storeWaitSince >= 0) {
        qCInfo(lcFalen) << "the store opened; signing in";
        QEVStoreWatch::instance()->writeSucceeded();
    }
    // Both traces of the wait are cleared before the login is sent; a retry left running would
    // send a second login on the same connection.
    m_storeWaitSince = -1;
    m_storeTimer->stop();
    QEVUserLoginProtocol codec;
    codec.userId = m_connection.account().userId();
    codec.password = m_connection.account().password();
    codec.currentDeviceId = Utils::UUID();
    codec.clientVersion = clientVersionText();
    codec.phoneModel = QSysInfo::currentCpuArchitecture();
    codec.systemVersion = QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
    // Set before the login goes out, so that requests needing the session are held from this
    // moment instead of reaching the server ahead of the sign-in.
    m_connection.pairing().setAwaitsSignIn(true);
    m_connection.sendRequest(0x1101, codec);
}

// Identifies the account by phone number and password, since the user id is first learned from the
// reply. processActive() hands that id to the settings record and then goes on to login().
void QEVSignInChain::activeAccount()
{
    QEVUserActiveProtocol codec;
    codec.phoneNumber = m_connection.account().phoneNumber();
    codec.password = m_connection.account().password();
    m_connection.sendRequest(0x1201, codec);
}

void QEVSignInChain::logout()
{
    m_connection.sendPacket(QEVMessagePacket::packetFromCommand(0x1103));
}

// Does nothing until there are both a user id and a token, so it has to be called again once the
// missing one is known.
void QEVSignInChain::updateDeviceToken()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (setting->userId() <= 0 || setting->deviceToken().isEmpty())
        return;
    QEVIOSTokenProtocol codec;
    codec.userId = setting->userId();
    // The token is raw bytes and travels as Base64 text: the bytes 01 02 03 become "AQID".
    codec.token = QString::fromLatin1(setting->deviceToken().toBase64());
    m_connection.sendRequest(0x1257, codec);
}

// Sends the same command as updateDeviceToken() but leaves the token field unset. The user id must
// still be in the settings record when this is called, otherwise nothing is sent.
void QEVSignInChain::clearDeviceToken()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (setting->userId() <= 0)
        return;
    QEVIOSTokenProtocol codec;
    codec.userId = setting->userId();
    m_connection.sendRequest(0x1257, codec);
}

// Opens the address kept by the last upgrade reply. False means that it was refused here or that
// the platform's opener reported failure; with no address kept, the check below fails for want of
// a host.
bool QEVSignInChain::openVersionURL() const
{
    // The address comes from the server: only a web page is ever opened from it.
    if (!isWebURL(m_versionURL)) {
        qCWarning(lcFalen) << "upgrade address is not an http(s) address; not opened";
        return false;
    }
    return QEVPlatform::urlOpener()->openURL(QUrl(m_versionURL));
}

// Strict parsing rejects a malformed address instead of repairing it. The scheme is compared in
// lower case, so "HTTPS" passes, while a file address fails on its scheme and an http address
// without a host fails on the host.
bool QEVSignInChain::isWebURL(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Picks the point where the chain resumes from what the store already holds. With no sessions it
// asks for the session list; with three sessions of which one is pending it fetches cloud
// messages; with three and none pending it goes straight to the class boards.
void QEVSignInChain::startSyncCloudMessage()
{
    QEVSyncSessionManager* sessions = QEVSyncSessionManager::instance();
    sessions->loadSessions();
    if (sessions->sessions().isEmpty()) {
        QEVSyncStepWatch::arm();
        m_connection.syncMessageSession();
        return;
    }
    // A session whose newest page has not arrived (it failed, went unanswered, or the first
    // synchronisation was cut short) is asked for again; once all have, stored sessions skip
    // the cloud step.
    if (!sessions->pendingSessions().isEmpty()) {
        m_connection.syncCloudMessage();
        return;
    }
    startPullForumList();
}

// The watch is armed before the request so that it covers the wait for the board list. The reply
// leads through processRequestForumList() to startLoadMainPage(), which stops it.
void QEVSignInChain::startPullForumList()
{
    QEVSyncStepWatch::arm();
    m_connection.forumRequests().requestForumList();
}

// An active timer means a login is waiting for the store, and it is tried at once instead of at
// the next interval. With no login waiting, the call does nothing, so it cannot start a second
// sign-in.
void QEVSignInChain::storeBack()
{
    if (m_storeTimer->isActive()) {
        m_storeTimer->stop();
        loginAgain();
    }
}

// Drops the wait together with the connection it belonged to. With the mark back at -1, a store
// still closed at the next connection counts as a new wait and is logged again.
void QEVSignInChain::connectionEnded()
{
    m_storeTimer->stop();
    m_storeWaitSince = -1;
}

// The account was signed in on another device. The settings record is logged out before the alert
// is posted, and the time in the alert is this device's own clock, as nothing is read from the
// packet.
void QEVSignInChain::processConnectionDrop(QEVMessagePacket& packet)
{
    Q_UNUSED(packet);
    QEVSetting::sharedSetting()->logout();
    post(QEVNotifyAccountAlert,
         QStringLiteral("您的帐号%1在其它设备上登录，请重新登录，请妥善保管密码")
             .arg(shortTime(QEVClock::now())));
}

void QEVSignInChain::processLogin(QEVMessagePacket& packet)
{
    // Cleared ahead of the result, so a refused login does not leave the connection marked as
    // signing in.
    m_connection.m_isSigningIn = false;
    QString text;
    if (!readResult(packet, &text)) {
        m_connection.account().setIsAutoLogin(false);
        m_connection.disconnect();
        QEVAppRouter::router().loadLoginPage();
        post(QEVNotifyLoginFailed, text);
        return;
    }
    m_connection.account().setIsAutoLogin(true);
    QEVUserLoginProtocol reply;
    reply.clientUnpackImpl(packet);
    m_connection.signedIn();
    // What the account's journal kept from before goes behind what this connection rewrote.
    QEVMessageDataHandler::handler()->connectionSignedIn();
    // The settings step has to come first: it records whether the last login was on this device
    // and when. The contact step may start the rest of the chain, which ends in
    // startLoadMainPage() reading both.
    startLoadSetting(reply);
    startLoadContact(reply);
    QEVAppMsgDataHandler::handler()->pullAppMsgCount();
}

// A refusal is read to its end and dropped: no notification is posted, so whoever waits for
// QEVNotifyLogout hears nothing in that case.
void QEVSignInChain::processLogout(QEVMessagePacket& packet)
{
    if (packet.readShort() != 0) {
        packet.readUTF8String();
        return;
    }
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyLogout));
}

// A refused activation turns automatic login off and disconnects, as a refused login does, but
// loads no page: the notification with the server's text is all that is announced. A successful
// one fills the settings record and continues with login() on the same connection.
void QEVSignInChain::processActive(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        m_connection.account().setIsAutoLogin(false);
        m_connection.disconnect();
        post(QEVUserActiveFaildNotifaction, text);
        return;
    }
    QEVUserActiveProtocol reply;
    reply.clientUnpackImpl(packet);
    QEVSetting::ActivationData data;
    data.userId = reply.userId;
    data.userName = reply.userName;
    data.exp = reply.exp;
    data.level = reply.level;
    data.sex = reply.sex;
    data.signature = reply.signature;
    data.avatarURL = reply.avatarURL;
    data.birthday = reply.birthday;
    data.role = reply.role;
    data.province = reply.province;
    data.isSchoolMaster = reply.isSchoolMaster;
    data.childName = reply.childName;
    data.childSex = reply.childSex;
    // Lists missing from the reply become empty ones, so the settings record receives a list in
    // either case.
    data.classTexts = reply.childClassInfos.value_or(QStringList());
    data.teachInfos = reply.teachInfos.value_or(QList<QEVTeachInfo>());
    // The settings record fills itself and opens the user's database first: the login below
    // takes the user id from it.
    center()->postObject(QString::fromLatin1(QEVNotifyUserActive), data);
    login();
}

void QEVSignInChain::processClientVersionCheck(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    auto reply = std::make_shared<QEVClientUpgradeCheckProtocol>();
    reply->clientUnpackImpl(packet);
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Both addresses are stored before the upgrade flag is looked at, so they are refreshed even
    // when there is no newer version to offer.
    setting->setAppURL(reply->appURL);
    setting->setPxURL(reply->pxURL);
    if (reply->bUpgrade == 0)
        return;
    // Kept for openVersionURL(), which may be called long after this reply is gone. It is stored
    // for any non-zero flag, though an offer is posted for types 1 and 2 alone: a type 3 would
    // change the address and show nothing.
    m_versionURL = reply->upgradeURL;
    // The shell shows the offer (one button when forced, two when optional) and calls
    // openVersionURL(); the handshake goes on meanwhile.
    if (reply->upgradeType == 1 || reply->upgradeType == 2)
        center()->postObject(QString::fromLatin1(QEVNotifyClientUpgrade), reply);
}

// Both outcomes go on to the main page. A refused board list is reported to the board model but
// must not stop the chain, or the parent would be left without the main page.
void QEVSignInChain::processRequestForumList(QEVMessagePacket& packet)
{
    if (readResult(packet)) {
        QEVForumListProtocol reply;
        reply.clientUnpackImpl(packet);
        center()->postObject(QString::fromLatin1(QEVNotifyForumList),
                             reply.forums.value_or(QList<std::shared_ptr<QEVForum>>()));
    } else {
        QEVForumModel::shareForumModel()->forumListRefused();
    }
    startLoadMainPage();
    // A partner app's request that waited for the sign-in is handled now.
    QEVSupportAppHandler::handler()->handleQPHRequest();
}

void QEVSignInChain::waitForStore()
{
    // Requests that need the session wait as for a login under way.
    m_connection.pairing().setAwaitsSignIn(true);
    // The first failure of a wait sets the mark; later ones find it set. Three failures in a row
    // therefore log one warning but start the timer three times. The idle value is -1 because 0
    // counts as a mark.
    if (m_storeWaitSince < 0) {
        m_storeWaitSince = QEVClock::steadyMSecs();
        qCWarning(lcFalen) << "the store cannot be opened; the login waits for it";
    }
    // Held by another program, or failing (a full disk): the parent hears which, once.
    QEVStoreWatch::instance()->writeFailed();
    m_storeTimer->start(QEVMessageHandler::kStoreRetryMs);
}

// The connection may have changed between the start of the timer and its firing, so the login is
// repeated only on a connected socket. Otherwise the retry lapses without starting the timer
// again.
void QEVSignInChain::loginAgain()
{
    if (m_connection.m_transport->handlesSocket() &&
        m_connection.m_transport->state() == QAbstractSocket::ConnectedState)
        login();
}

// Takes over what the login reply says about the account, then settles the reminder period. A
// period marked unsent is sent first, and setNoticeTimeSetting() then asks for the service's value
// itself. The separate request at the end runs when nothing was marked or when that sending
// failed, so the period is not asked for twice.
void QEVSignInChain::startLoadSetting(const QEVUserLoginProtocol& reply)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->loginSucess();
    setting->setLoginDate(QEVClock::now());
    setting->setIsAutoLogin(true);
    setting->setIsHiden(reply.hiden != 0);
    QEVAppRouter::router().registerForRemoteNotification();
    // An empty id, where the server names no earlier device, counts as the same device, so no
    // alert follows. Otherwise the id is compared with the one login() sent.
    m_isSameDevice = reply.lastDeviceId.isEmpty() || reply.lastDeviceId == Utils::UUID();
    m_lastLoginDate = reply.lastLoginTime;
    setting->setRelation(qint8(reply.relation));
    // A reminder period chosen while the service could not take it goes first.
    if (!setting->notifyTimeUnsent() || !m_connection.settingRequests().setNoticeTimeSetting())
        m_connection.settingRequests().getNoticeTimeSetting();
}

// Chooses how much of the address book to fetch. With both flags 0 and a book available, the chain
// goes on to the cloud messages; with just bSynSign set, the family request is sent with 1 and no
// page is shown. If bSynContactSign is set or no book is available, the synchronisation page is
// loaded and the request goes out with 2, whatever bSynSign says.
void QEVSignInChain::startLoadContact(const QEVUserLoginProtocol& reply)
{
    QEVContactDataHandler* contacts = QEVContactDataHandler::handler();
    // Loaded before isAvailable() is asked, since that answer decides whether the stored book can
    // be used or has to be fetched.
    contacts->loadContact();
    m_bSynContactSign = reply.bSynContactSign != 0;
    m_bSynSign = reply.bSynSign != 0;
    if (!m_bSynContactSign && contacts->isAvailable()) {
        if (!m_bSynSign) {
            startSyncCloudMessage();
        } else {
            QEVSyncStepWatch::arm();
            m_connection.contactRequests().getContactFamily(1, 0);
        }
        return;
    }
    QEVAppRouter::router().loadSycContactPage(0.0f);
    QEVSyncStepWatch::arm();
    m_connection.contactRequests().getContactFamily(2, 0);
}

// The end of the chain, reached whether the board list came or was refused. The step watch is
// stopped first, as no further step of the synchronisation is awaited; offline messages and board
// notices are requested after the main page is loaded.
void QEVSignInChain::startLoadMainPage()
{
    QEVSyncStepWatch::stop();
    QEVAppRouter::router().loadMainPage();
    m_connection.pullMsg();
    QEVNoticeDataHandler::handler()->reloadData();
    m_connection.forumRequests().pullUnReadNotice();
    if (QEVSetting::sharedSetting()->isManualRefreshClassCirecle())
        return;
    // Rests on what startLoadSetting() took from this login's reply. The time shown is that of the
    // earlier login on the other device, not of this one.
    if (!m_isSameDevice) {
        post(QEVNotifyAccountAlert, QStringLiteral("账号于%1在其他设备登录, 请妥善保管密码。")
                                        .arg(shortTime(m_lastLoginDate)));
    }
}
