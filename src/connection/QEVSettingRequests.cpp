// The parent's own records on the service: her profile, the privacy switches, the reminder
// period and the silent filter (kept in the settings record), and her favourites.
#include "connection/QEVSettingRequests.h"

#include "connection/QEVConnectionReplies.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
#include "entity/QEVFavorite.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVFavoriteConnection.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "protocol/favorite/QEVUserDelFavoriteProtocol.h"
#include "protocol/favorite/QEVUserGetFavoriteListProtocol.h"
#include "protocol/settings/QEVGetMessageNoticeTimeProtocol.h"
#include "protocol/settings/QEVGetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVSetMessageNoticeTimeProtocol.h"
#include "protocol/settings/QEVSetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVUserInfoGetProtocol.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "protocol/settings/QEVUserPrivacyProtocol.h"

#include <QFile>

using namespace replies;

namespace {

// The connection as the favourites reach it.
class FavoriteConnection final : public QEVFavoriteConnection {
public:
    bool isConnected() const override { return QEVMessageHandler::handler()->isConnected(); }
    quint64 getFavoriteListWithFavoriteID(qint64 favoriteId) override
    {
        return settings().getFavoriteListWithFavoriteID(favoriteId);
    }
    quint64 addFavoriteWithFavorite(const QEVFavorite& favorite) override
    {
        return settings().addFavoriteWithFavorite(favorite);
    }
    void delFavoriteWithFavoriteIDs(const QList<qint64>& favoriteIds) override
    {
        settings().delFavoriteWithFavoriteIDs(favoriteIds);
    }

private:
    static QEVSettingRequests& settings()
    {
        return QEVMessageHandler::handler()->settingRequests();
    }
};

// A change of one field of the own profile: its type (1 avatar, 2 name, 3 birthday, 4 sex,
// 5 signature) and its value.
template <typename Fill>
QEVUserInfoUpdateNewProtocol fieldUpdate(qint8 type, Fill fill)
{
    QEVUserInfoUpdateNewProtocol codec;
    codec.type = type;
    fill(codec);
    return codec;
}

} // namespace

void QEVSettingRequests::installFavoriteConnection()
{
    static FavoriteConnection favorites;
    QEVFavoriteConnection::setCurrent(&favorites);
}

quint64 QEVSettingRequests::getUserInfo(qint64 userId)
{
    QEVUserInfoGetProtocol codec;
    codec.userID = userId;
    return getUserInfo(codec);
}

quint64 QEVSettingRequests::getUserInfo(const QEVUserInfoGetProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x1237, codec);
}

quint64 QEVSettingRequests::userInfoUpdate(const QEVUserInfoUpdateNewProtocol& codec)
{
    return m_connection.sendTracked(0x1261, codec).value_or(0);
}

quint64 QEVSettingRequests::userInfoUpdateName(const QString& name)
{
    return userInfoUpdate(fieldUpdate(2, [&](auto& codec) { codec.userName = name; }));
}

quint64 QEVSettingRequests::userInfoUpdateBrithday(const QString& birthday)
{
    return userInfoUpdate(fieldUpdate(3, [&](auto& codec) { codec.birthday = birthday; }));
}

quint64 QEVSettingRequests::userInfoUpdateSex(qint8 sex)
{
    return userInfoUpdate(fieldUpdate(4, [&](auto& codec) { codec.sex = sex; }));
}

quint64 QEVSettingRequests::userInfoUpdateSignature(const QString& signature)
{
    return userInfoUpdate(fieldUpdate(5, [&](auto& codec) { codec.signature = signature; }));
}

quint64 QEVSettingRequests::userInfoUpdateAvatar(const QString& fileName)
{
    return userInfoUpdate(fieldUpdate(1, [&](auto& codec) {
        codec.filename = fileName;
        QFile picture(Utils::cachePathForMedia(fileName));
        if (picture.open(QIODevice::ReadOnly))
            codec.content = picture.readAll();
    }));
}

quint64 QEVSettingRequests::privacySetting(const QEVUserPrivacyProtocol& codec)
{
    return m_connection.sendTracked(0x1235, codec).value_or(0);
}

void QEVSettingRequests::getNoticeTimeSetting()
{
    m_connection.sendPacket(QEVMessagePacket::packetFromCommand(0x211D));
}

bool QEVSettingRequests::setNoticeTimeSetting()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // The setting gives no answer: the period is the parent's until the service gives it back.
    setting->setNotifyTimeUnsent(true);
    const quint32 window = quint32(setting->notifyTime());
    QEVSetMessageNoticeTimeProtocol codec;
    codec.startHour = qint8(window >> 24);
    codec.startMinute = qint8(window >> 16);
    codec.endHour = qint8(window >> 8);
    codec.endMinute = qint8(window);
    if (!m_connection.sendRequest(0x2120, codec))
        return false;
    // Answered in order: the period the service reads back is the one it took.
    getNoticeTimeSetting();
    return true;
}

void QEVSettingRequests::getSmartSilent()
{
    m_connection.sendPacket(QEVMessagePacket::packetFromCommand(0x2122));
}

void QEVSettingRequests::setSmartSilent()
{
    QEVSetMessageSmartSilentProtocol codec;
    codec.isSilent = QEVSetting::sharedSetting()->isFilterConfirmMsg() ? 1 : 0;
    m_connection.sendRequest(0x2124, codec);
}

quint64 QEVSettingRequests::getFavoriteListWithFavoriteID(qint64 favoriteId)
{
    QEVUserGetFavoriteListProtocol codec;
    codec.favoriteID = favoriteId;
    return m_connection.sendTracked(0x1271, codec).value_or(0);
}

quint64 QEVSettingRequests::addFavoriteWithFavorite(const QEVFavorite& favorite)
{
    QEVUserAddFavoriteProtocol codec;
    codec.authorId = favorite.authorId;
    codec.authorName = favorite.authorName;
    codec.type = favorite.type;
    codec.content = favorite.content;
    // Too large a favourite is refused as the server refuses one, so that the screen that asked
    // says "收藏失败" rather than a word about sending.
    std::optional<QEVMessagePacket> packet = falen::codec::buildRequest(0x1273, &codec);
    if (!packet) {
        QEVNotificationCenter::defaultCenter()->post(
            QString::fromLatin1(QEVAddFavoriteFaildNotification),
            QString::fromUtf8(QEVMessageHandler::kRequestTooLargeText));
        return 0;
    }
    return m_connection.sendTracked(std::move(*packet)).value_or(0);
}

void QEVSettingRequests::delFavoriteWithFavoriteIDs(const QList<qint64>& favoriteIds)
{
    QEVUserDelFavoriteProtocol codec;
    codec.favoriteIDs = favoriteIds;
    m_connection.sendRequest(0x1275, codec);
}

void QEVSettingRequests::processPrivacySetting(QEVMessagePacket& packet)
{
    QString text;
    if (readResult(packet, &text))
        post(QEVNotifyPrivacy);
    else
        m_connection.pairing().announceRefusal(m_connection.pairing().reply(), text);
}

void QEVSettingRequests::processGetUserInfo(QEVMessagePacket& packet)
{
    // The ticket tells each requester (the settings record, a personal page) its own profile.
    const quint64 ticket = m_connection.pairing().reply().ticket;
    if (!readResult(packet))
        return;
    QEVUserInfoGetProtocol reply;
    reply.clientUnpackImpl(packet);
    QEVSetting::ProfileData data;
    data.ticket = ticket;
    data.user = reply.user;
    data.bTeacherPhoneShow = reply.bTeacherPhoneShow;
    data.bSearchPhoneCheck = reply.bSearchPhoneCheck;
    data.bAddFriendCheck = reply.bAddFriendCheck;
    data.role = reply.role;
    data.state = reply.state;
    data.ecCode = reply.ecCode;
    data.classTexts = reply.childClassInfos.value_or(QStringList());
    data.parentClasses = reply.parentInfos.value_or(QList<QEVParentClassInfo>());
    data.teachInfos = reply.teachInfos.value_or(QList<QEVTeachInfo>());
    data.vNet = reply.vNet;
    center()->postObject(QString::fromLatin1(QEVNotifyGetUserInfo), data);
}

void QEVSettingRequests::processUserInfoUpdate(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        // The editor that sent the change keeps its old value and shows why.
        post(QEVNotifyUserInfoUpdateFailed, text);
        return;
    }
    auto reply = std::make_shared<QEVUserInfoUpdateNewProtocol>();
    reply->clientUnpackImpl(packet);
    static const char* const kByType[] = {QEVNotifyUserInfoUpdate1, QEVNotifyUserInfoUpdate2,
                                          QEVNotifyUserInfoUpdate3, QEVNotifyUserInfoUpdate4,
                                          QEVNotifyUserInfoUpdate5};
    // The reply itself goes along: an avatar's carries the address the server keeps it at.
    if (reply->type >= 1 && reply->type <= 5)
        center()->postObject(QString::fromLatin1(kByType[reply->type - 1]), reply);
}

void QEVSettingRequests::processGetNoticeTimeSetting(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVGetMessageNoticeTimeProtocol reply;
    reply.clientUnpackImpl(packet);
    // Each byte counts from 0 to 255: the all-day window is 0xFFFFFFFF, never negative.
    const qint64 window = (qint64(quint8(reply.startHour)) << 24) |
                          (qint64(quint8(reply.startMinute)) << 16) |
                          (qint64(quint8(reply.endHour)) << 8) | qint64(quint8(reply.endMinute));
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (setting->notifyTimeUnsent()) {
        // A period chosen here wins over the service's older one; it is settled once the service
        // gives the same back, and sent again at the next sign-in until then.
        if (window == setting->notifyTime())
            setting->setNotifyTimeUnsent(false);
        return;
    }
    setting->setNotifyTime(window);
}

void QEVSettingRequests::processGetSmartSilent(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVGetMessageSmartSilentProtocol reply;
    reply.clientUnpackImpl(packet);
    QEVSetting::sharedSetting()->setIsFilterConfirmMsg(reply.isSilent != 0);
}

void QEVSettingRequests::processSetSmartSilent(QEVMessagePacket& packet)
{
    readResult(packet);
}

void QEVSettingRequests::processGetFavoriteList(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        post(QEVGetFavoriteListFaildNotification, text);
        return;
    }
    QEVUserGetFavoriteListProtocol reply;
    reply.clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVGetFavoriteListNotification),
                         reply.favorites.value_or(QList<std::shared_ptr<QEVFavorite>>()));
}

void QEVSettingRequests::processAddFavorite(QEVMessagePacket& packet)
{
    announce<QEVUserAddFavoriteProtocol>(packet, QEVAddFavoriteNotification,
                                         QEVAddFavoriteFaildNotification);
}

void QEVSettingRequests::processDelFavorite(QEVMessagePacket& packet)
{
    QString text;
    if (readResult(packet, &text))
        post(QEVDelFavoriteNotification);
    else
        post(QEVDelFavoriteFaildNotification, text);
}
