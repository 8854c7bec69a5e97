// The account handshake on every connect and the synchronisation chain that follows a
// successful login: settings, address book, cloud history, class boards, then offline
// messages and board notices.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVConnectionAccount.h"
#include "connection/QEVSyncStepWatch.h"
#include "entity/QEVForum.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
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
#include "connection/QEVSupportAppHandler.h"
#include "protocol/common/QEVClientUpgradeCheckProtocol.h"
#include "protocol/common/QEVIOSTokenProtocol.h"
#include "protocol/common/QEVUserActiveProtocol.h"
#include "protocol/common/QEVUserLoginProtocol.h"
#include "protocol/forum/QEVForumListProtocol.h"

#include <QUrl>

namespace {

QEVNotificationCenter* center()
{
    return QEVNotificationCenter::defaultCenter();
}

void post(const char* name, const QVariant& object = QVariant())
{
    center()->post(QString::fromLatin1(name), object);
}

// Local time, month and day without the year: 16:30 UTC on 5 March reads "03月06日 00:30" on a
// computer at UTC+8.
QString shortTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("MM月dd日 HH:mm"));
}

} // namespace

bool QEVMessageHandler::isWebURL(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool QEVMessageHandler::openVersionURL() const
{
    // The address comes from the server: only a web page is ever opened from it.
    if (!isWebURL(m_versionURL)) {
        qCWarning(lcFalen) << "upgrade address is not an http(s) address; not opened";
        return false;
    }
    return QEVPlatform::urlOpener()->openURL(QUrl(m_versionURL));
}

// Sends nothing until both the user id and the token are known, so it has to be called again once
// the missing one arrives.
void QEVMessageHandler::updateDeviceToken()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (setting->userId() <= 0 || setting->deviceToken().isEmpty())
        return;
    QEVIOSTokenProtocol codec;
    codec.userId = setting->userId();
    // The token is raw bytes and the codec's field is text, hence Base64.
    codec.token = QString::fromLatin1(setting->deviceToken().toBase64());
    sendRequest(0x1257, codec);
}

// The same command as updateDeviceToken, with the codec's token left unset. The user id is read at
// the call, so this must run while the settings record still holds it.
void QEVMessageHandler::clearDeviceToken()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (setting->userId() <= 0)
        return;
    QEVIOSTokenProtocol codec;
    codec.userId = setting->userId();
    sendRequest(0x1257, codec);
}

// Reads the head of a reply: a short, then a text only when the short is not 0. On true the cursor
// stands at the body, ready for clientUnpackImpl, and `text` is untouched. Call it once per packet
// and before the body is read, or every later field is read from the wrong place.
bool QEVMessageHandler::readResult(QEVMessagePacket& packet, QString* text)
{
    const qint16 result = packet.readShort();
    if (result == 0)
        return true;
    // Read even when the caller wants no text, so the cursor ends up behind it either way.
    const QString message = packet.readUTF8String();
    if (text)
        *text = message;
    return false;
}

void QEVMessageHandler::processClientVersionCheck(QEVMessagePacket& packet)
{
    // A refused check changes nothing and does not end the connection.
    if (!readResult(packet))
        return;
    auto reply = std::make_shared<QEVClientUpgradeCheckProtocol>();
    reply->clientUnpackImpl(packet);
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Both addresses are stored before the upgrade flag is looked at, so they are renewed also
    // when there is nothing to upgrade.
    setting->setAppURL(reply->appURL);
    setting->setPxURL(reply->pxURL);
    if (reply->bUpgrade == 0)
        return;
    // Kept before the offer is posted: a receiver that calls openVersionURL() straight away must
    // find the new address.
    m_versionURL = reply->upgradeURL;
    // The shell shows the offer (one button when forced, two when optional) and calls
    // openVersionURL(); the handshake goes on meanwhile.
    if (reply->upgradeType == 1 || reply->upgradeType == 2)
        center()->postObject(QString::fromLatin1(QEVNotifyClientUpgrade), reply);
}

void QEVMessageHandler::processActive(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        // Auto-login goes off before the connection closes, since a connection counts as about to
        // return only while it is on.
        account().setIsAutoLogin(false);
        disconnect();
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
    // A list absent from the reply becomes an empty one here, so receivers of the activation data
    // need not tell the two apart.
    data.classTexts = reply.childClassInfos.value_or(QStringList());
    data.teachInfos = reply.teachInfos.value_or(QList<QEVTeachInfo>());
    // The settings record fills itself and opens the user's database first: the login below
    // takes the user id from it.
    center()->postObject(QString::fromLatin1(QEVNotifyUserActive), data);
    login();
}

void QEVMessageHandler::processLogin(QEVMessagePacket& packet)
{
    // Cleared before the result is read: a connection that ends during a sign-in is reported as a
    // failed one, and the disconnect() below would add a second report to the one posted here.
    m_isSigningIn = false;
    QString text;
    if (!readResult(packet, &text)) {
        account().setIsAutoLogin(false);
        disconnect();
        QEVAppRouter::router().loadLoginPage();
        post(QEVNotifyLoginFailed, text);
        return;
    }
    account().setIsAutoLogin(true);
    QEVUserLoginProtocol reply;
    reply.clientUnpackImpl(packet);
    // Requests held back during the sign-in are written first, ahead of those the synchronisation
    // chain sends below.
    signedIn();
    // What the account's journal kept from before goes behind what this connection rewrote.
    QEVMessageDataHandler::handler()->connectionSignedIn();
    startLoadSetting(reply);
    startLoadContact(reply);
    QEVAppMsgDataHandler::handler()->pullAppMsgCount();
}

void QEVMessageHandler::startLoadSetting(const QEVUserLoginProtocol& reply)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->loginSucess();
    setting->setLoginDate(QEVClock::now());
    setting->setIsAutoLogin(true);
    setting->setIsHiden(reply.hiden != 0);
    QEVAppRouter::router().registerForRemoteNotification();
    // An account with no earlier device counts as the same device, so a first login raises no
    // alert. This and the last login time are kept until startLoadMainPage, at the end of the
    // chain, uses them.
    m_isSameDevice = reply.lastDeviceId.isEmpty() || reply.lastDeviceId == Utils::UUID();
    m_lastLoginDate = reply.lastLoginTime;
    setting->setRelation(qint8(reply.relation));
    // A reminder period chosen while the service could not take it goes first.
    if (!setting->notifyTimeUnsent() || !setNoticeTimeSetting())
        getNoticeTimeSetting();
}

// Picks the way into the chain. Contact flag 0 and a stored address book: with bSynSign 0 the
// cloud step starts at once, otherwise getContactFamily(1, 0) goes first. Contact flag set, or no
// stored address book: the synchronisation page is shown and getContactFamily(2, 0) is sent.
void QEVMessageHandler::startLoadContact(const QEVUserLoginProtocol& reply)
{
    QEVContactDataHandler* contacts = QEVContactDataHandler::handler();
    contacts->loadContact();
    m_bSynContactSign = reply.bSynContactSign != 0;
    m_bSynSign = reply.bSynSign != 0;
    if (!m_bSynContactSign && contacts->isAvailable()) {
        if (!m_bSynSign) {
            startSyncCloudMessage();
        } else {
            QEVSyncStepWatch::arm();
            getContactFamily(1, 0);
        }
        return;
    }
    QEVAppRouter::router().loadSycContactPage(0.0f);
    QEVSyncStepWatch::arm();
    getContactFamily(2, 0);
}

// Three ways on: no stored session asks the server for the session list, a session still without
// its newest page goes to the cloud step, and otherwise the class boards are next.
void QEVMessageHandler::startSyncCloudMessage()
{
    QEVSyncSessionManager* sessions = QEVSyncSessionManager::instance();
    sessions->loadSessions();
    if (sessions->sessions().isEmpty()) {
        QEVSyncStepWatch::arm();
        syncMessageSession();
        return;
    }
    // A session whose newest page has not arrived (it failed, went unanswered, or the first
    // synchronisation was cut short) is asked for again; once all have, stored sessions skip
    // the cloud step.
    if (!sessions->pendingSessions().isEmpty()) {
        // startPullForumList() is not called here, because the cloud step goes on to the class
        // boards itself.
        syncCloudMessage();
        return;
    }
    startPullForumList();
}

// The chain's own way to ask for the boards: it arms the step watch, which requestForumList()
// alone leaves as it is.
void QEVMessageHandler::startPullForumList()
{
    QEVSyncStepWatch::arm();
    requestForumList();
}

void QEVMessageHandler::requestForumList()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x4101));
}

void QEVMessageHandler::processRequestForumList(QEVMessagePacket& packet)
{
    if (readResult(packet)) {
        QEVForumListProtocol reply;
        reply.clientUnpackImpl(packet);
        // An accepted reply without boards posts an empty list, while a refusal posts none and is
        // told to the model instead.
        center()->postObject(QString::fromLatin1(QEVNotifyForumList),
                             reply.forums.value_or(QList<std::shared_ptr<QEVForum>>()));
    } else {
        QEVForumModel::shareForumModel()->forumListRefused();
    }
    // Runs after a refusal too: without it the chain would stop here, and neither the main page
    // nor the offline messages would be loaded.
    startLoadMainPage();
    // A partner app's request that waited for the sign-in is handled now.
    QEVSupportAppHandler::handler()->handleQPHRequest();
}

void QEVMessageHandler::startLoadMainPage()
{
    // The last step of the chain, so no further reply is watched for.
    QEVSyncStepWatch::stop();
    QEVAppRouter::router().loadMainPage();
    pullMsg();
    QEVNoticeDataHandler::handler()->reloadData();
    pullUnReadNotice();
    if (QEVSetting::sharedSetting()->isManualRefreshClassCirecle())
        return;
    if (!m_isSameDevice) {
        post(QEVNotifyAccountAlert,
             QStringLiteral("账号于%1在其他设备登录, 请妥善保管密码。").arg(shortTime(m_lastLoginDate)));
    }
}

// The packet is not read, so the time in the alert is this computer's clock when the packet was
// handled, not one given by the server.
void QEVMessageHandler::processConnectionDrop(QEVMessagePacket& packet)
{
    Q_UNUSED(packet);
    QEVSetting::sharedSetting()->logout();
    post(QEVNotifyAccountAlert,
         QStringLiteral("您的帐号%1在其它设备上登录，请重新登录，请妥善保管密码")
             .arg(shortTime(QEVClock::now())));
}
