#pragma once

#include "connection/QEVConnectionRoom.h"

#include <QList>
#include <QString>

struct QEVFavorite;
class QEVMessagePacket;
class QEVUserInfoGetProtocol;
class QEVUserInfoUpdateNewProtocol;
class QEVUserPrivacyProtocol;

//! The parent's own records on the service: her profile and its fields, the privacy switches,
//! the reminder period, the silent filter and her favourites. Requests whose reply a requester
//! waits for return the ticket the reply will carry (0: nothing was sent).
class QEVSettingRequests : QEVConnectionRoom {
public:
    using QEVConnectionRoom::QEVConnectionRoom;

    //! Makes the connection the one the favourites send through.
    static void installFavoriteConnection();

    //! 0x1237 for a user's profile; the ticket its reply carries.
    quint64 getUserInfo(qint64 userId);
    //! 0x1237, a user's profile.
    quint64 getUserInfo(const QEVUserInfoGetProtocol& codec);
    //! 0x1261, one field of the own profile; the ticket of its reply.
    quint64 userInfoUpdate(const QEVUserInfoUpdateNewProtocol& codec);
    quint64 userInfoUpdateName(const QString& name);
    quint64 userInfoUpdateBrithday(const QString& birthday);
    quint64 userInfoUpdateSex(qint8 sex);
    quint64 userInfoUpdateSignature(const QString& signature);
    //! The picture's bytes are read from the media cache.
    quint64 userInfoUpdateAvatar(const QString& fileName);
    //! 0x1235, the three privacy switches.
    quint64 privacySetting(const QEVUserPrivacyProtocol& codec);
    void getNoticeTimeSetting();
    //! 0x2120 with the settings record's reminder period, then 0x211D to read it back: the
    //! period stays marked unconfirmed until the service gives it back, and a sign-in sends a
    //! period still marked so before it reads the service's. False when nothing was sent.
    bool setNoticeTimeSetting();
    void getSmartSilent();
    //! Sends the settings record's silent filter.
    void setSmartSilent();
    quint64 getFavoriteListWithFavoriteID(qint64 favoriteId);
    quint64 addFavoriteWithFavorite(const QEVFavorite& favorite);
    void delFavoriteWithFavoriteIDs(const QList<qint64>& favoriteIds);

    // Replies of the own records.
    void processPrivacySetting(QEVMessagePacket& packet);
    void processGetUserInfo(QEVMessagePacket& packet);
    void processUserInfoUpdate(QEVMessagePacket& packet);
    void processGetNoticeTimeSetting(QEVMessagePacket& packet);
    void processGetSmartSilent(QEVMessagePacket& packet);
    void processSetSmartSilent(QEVMessagePacket& packet);
    void processGetFavoriteList(QEVMessagePacket& packet);
    void processAddFavorite(QEVMessagePacket& packet);
    void processDelFavorite(QEVMessagePacket& packet);
};
