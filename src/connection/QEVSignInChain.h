#pragma once

#include "connection/QEVConnectionRoom.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QEVMessagePacket;
class QEVTimer;
class QEVUserLoginProtocol;

//! The account's handshake on every connect and the synchronisation chain that follows a
//! successful login: settings, address book, cloud history, class boards, then offline messages
//! and board notices. The login waits here while the account's store cannot be opened.
class QEVSignInChain : QEVConnectionRoom {
public:
    explicit QEVSignInChain(QEVMessageHandler& connection);
    ~QEVSignInChain();

    // Request operations of the handshake.
    void clientVersionCheck();
    void login();
    void activeAccount();
    void logout();
    //! Push token 0x1257 with the settings record's token; only for a user id above 0 and a
    //! stored token.
    void updateDeviceToken();
    //! Push token 0x1257 with an empty token; only for a user id above 0.
    void clearDeviceToken();

    // State of the handshake and the synchronisation chain.
    //! The download address of a newer client, from the version check.
    QString versionURL() const { return m_versionURL; }
    //! Opens versionURL with the platform's URL opener, only when it is an http(s) address.
    bool openVersionURL() const;
    //! Whether an address from the server may be opened as a web page: http or https with a host.
    static bool isWebURL(const QString& address);
    QDateTime lastLoginDate() const { return m_lastLoginDate; }
    bool isSameDevice() const { return m_isSameDevice; }
    bool bSynSign() const { return m_bSynSign; }
    bool bSynContactSign() const { return m_bSynContactSign; }

    // Steps of the chain that other rooms end in.
    //! The cloud-history step: sessions first when none are stored, then the pages still due.
    void startSyncCloudMessage();
    void startPullForumList();

    //! The store takes writes again: a login waiting for it goes on now.
    void storeBack();
    //! The connection ended: a login waiting for the store waits no more.
    void connectionEnded();

    // Replies of the handshake and the chain.
    void processConnectionDrop(QEVMessagePacket& packet);
    void processLogin(QEVMessagePacket& packet);
    void processLogout(QEVMessagePacket& packet);
    void processActive(QEVMessagePacket& packet);
    void processClientVersionCheck(QEVMessagePacket& packet);
    void processRequestForumList(QEVMessagePacket& packet);

private:
    //! The login waits until the account's store opens (QEVMessageHandler::kStoreRetryMs).
    void waitForStore();
    //! The store is tried again for a login that waits for it.
    void loginAgain();
    void startLoadSetting(const QEVUserLoginProtocol& reply);
    void startLoadContact(const QEVUserLoginProtocol& reply);
    void startLoadMainPage();

    std::unique_ptr<QEVTimer> m_storeTimer;
    //! When this connection began to wait for the store (steady ms), -1 when it does not.
    qint64 m_storeWaitSince = -1;
    QString m_versionURL;
    QDateTime m_lastLoginDate;
    bool m_isSameDevice = true;
    bool m_bSynSign = false;
    bool m_bSynContactSign = false;
};
