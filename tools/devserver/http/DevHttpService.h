#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QHttpServerResponse;

namespace falen::devserver {

//! The service's HTTP API on loopback: sign-in, verification codes, advert, web-app authority and
//! detail, sharing to class circles, and the points query. Every signed request is checked the
//! way the service checks it; a bad signature gets an error reply, never a success.
class DevHttpService : public QObject {
    Q_OBJECT
public:
    //! Where this service serves the advert's picture; a fixture's advert may name it.
    static constexpr char kAdvertPicturePath[] = "/ad/image.png";
    //! The page the advert opens, served here too.
    static constexpr char kAdvertPagePath[] = "/ad/page";
    //! The download pages of the companion apps: "/apps/download/APPID".
    static constexpr char kDownloadPath[] = "/apps/download/";
    //! Pictures of the pictures folder, else of the demo school's own pictures (drawn by
    //! tools/demopictures): "/pictures/NAME", or sent in kSlowPieces pieces kSlowPieceMsec apart
    //! from "/pictures/slow/NAME"; a name in neither is 404.
    static constexpr char kPicturesPath[] = "/pictures/";
    static constexpr int kSlowPieces = 10;
    //! Pictures and covers the message server received: "/board-files/NAME".
    static constexpr char kBoardFilesPath[] = "/board-files/";
    static constexpr int kSlowPieceMsec = 100;

    struct Account {
        QString mobile;
        QString password;
        qint64 userId = 0;
        QString city;
        QString province;
        QString markNum;
        QString oldScore;
        //! 1 teacher, 2 parent: only a parent signs in to the parent client.
        qint8 role = 2;
    };
    struct App {
        QString appId;
        QString appKey;
        //! The app's download page; a path alone is one of this service's download pages.
        QString ipaUrl;
        //! What the download page calls the app.
        QString name;
    };
    struct Options {
        QList<Account> accounts;
        QList<App> apps;
        bool adOpen = true;
        QString adUrl;
        QString adImageUrl;
        QString verifyCode = QStringLiteral("123456");
        //! The folder "/pictures/" serves before the demo pictures (none when empty).
        QString picturesFolder;
    };
    //! Reads the "http" section of a fixture: accounts, apps, advert and verification code.
    static Options optionsFromFixture(const QJsonObject& fixture);

    explicit DevHttpService(Options options, QObject* parent = nullptr);
    ~DevHttpService() override;

    //! Listens on loopback; the port (0 on failure).
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    //! Accounts come from here when set (the shared state of the local service), else from the
    //! options: `find` by phone number, `checkPassword` of a found account.
    void setDirectory(std::function<std::optional<Account>(const QString& mobile)> find,
                      std::function<bool(const Account&, const QString& password)> checkPassword);
    //! Where the password-change page makes a change: `change` sets the new password when the
    //! old one is right. Without it the options' accounts change.
    void setPasswordChange(
        std::function<bool(qint64 userId, const QString& oldPassword, const QString& newPassword)>
            change)
    {
        m_changePassword = std::move(change);
    }
    //! Sent pictures and voices: "/media/NAME" answers with `find`'s bytes, 404 when it has none.
    void setMediaSource(std::function<std::optional<QByteArray>(const QString& name)> find)
    {
        m_media = std::move(find);
    }
    //! Where kBoardFilesPath finds its pictures (nothing is served there until it is set).
    void setBoardFiles(std::function<std::optional<QByteArray>(const QString& name)> find)
    {
        m_boardFiles = std::move(find);
    }
    //! Every accepted share, in arrival order.
    const QJsonArray& shares() const { return m_shares; }
    //! Told every accepted share (its userId, forumId, content, title, url and type).
    void setShareSink(std::function<void(const QJsonObject& share)> sink)
    {
        m_shareSink = std::move(sink);
    }
    //! Every web-app request in arrival order: "authority APPID" or "detail APPID" (the id as
    //! it decrypted, empty when it did not).
    const QStringList& webAppCalls() const { return m_webAppCalls; }
    //! Answers every share with status 0, keeping nothing, as a service that refuses them.
    void setRefuseShares(bool refuse) { m_refuseShares = refuse; }
    //! Where the pages find the name others see of a user they greet.
    void setNames(std::function<QString(qint64 userId)> names) { m_names = std::move(names); }

private:
    void media(const QString& name, QHttpServerResponder&& responder) const;
    std::optional<Account> account(const QString& mobile) const;
    bool changePassword(qint64 userId, const QString& oldPassword, const QString& newPassword);
    QJsonObject login(const QHttpServerRequest& request);
    QJsonObject advert(const QHttpServerRequest& request);
    QJsonObject verifyCode(const QHttpServerRequest& request, bool check);
    QJsonObject webApp(const QHttpServerRequest& request, bool detail);
    QJsonObject share(const QHttpServerRequest& request);
    QJsonObject points(const QHttpServerRequest& request);
    void picture(const QString& name, bool slow, QHttpServerResponder&& responder) const;
    std::optional<QByteArray> pictureBytes(const QString& name) const;
    //! The download page of a companion app of the fixture; 404 for an unknown app.
    QHttpServerResponse downloadPage(const QString& appId) const;
    //! An address given as a path alone, made absolute on this service's own port.
    QString ownAddress(const QString& address) const;

    Options m_options;
    std::function<std::optional<Account>(const QString&)> m_find;
    std::function<bool(const Account&, const QString&)> m_checkPassword;
    std::function<bool(qint64, const QString&, const QString&)> m_changePassword;
    std::function<std::optional<QByteArray>(const QString&)> m_boardFiles;
    std::unique_ptr<QHttpServer> m_server;
    QByteArray m_advertPicture;
    quint16 m_port = 0;
    QString m_issuedCode;
    QJsonArray m_shares;
    std::function<void(const QJsonObject&)> m_shareSink;
    bool m_refuseShares = false;
    QStringList m_webAppCalls;
    std::function<std::optional<QByteArray>(const QString& name)> m_media;
    std::function<QString(qint64 userId)> m_names;
};

} // namespace falen::devserver
