#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <variant>

//! WeChat's scenes: a chat or the timeline.
enum class QEVWeChatScene { Session = 0, Timeline = 1 };

// What a media message carries.
struct QEVWeChatWebpageObject {
    QString webpageUrl;
};
struct QEVWeChatImageObject {
    QByteArray imageData;
};
struct QEVWeChatMusicObject {
    QString musicUrl;
    QString musicDataUrl;
};
struct QEVWeChatVideoObject {
    QString videoUrl;
};
struct QEVWeChatEmoticonObject {
    QByteArray emoticonData;
};
struct QEVWeChatFileObject {
    QString fileExtension;
    QByteArray fileData;
};
struct QEVWeChatAppExtendObject {
    QString extInfo;
    QString url;
    QByteArray fileData;
};
using QEVWeChatMediaObject =
    std::variant<std::monostate, QEVWeChatWebpageObject, QEVWeChatImageObject,
                 QEVWeChatMusicObject, QEVWeChatVideoObject, QEVWeChatEmoticonObject,
                 QEVWeChatFileObject, QEVWeChatAppExtendObject>;

//! A media message: a card with title, description and thumbnail around one media object.
struct QEVWeChatMediaMessage {
    QString title;
    QString description;
    QEVWeChatMediaObject mediaObject;
    QString messageExt;
    QString messageAction;
    QString mediaTagName;
    QImage thumbImage;
};

//! A message sent to WeChat: text or a media message, to a scene.
struct QEVWeChatSendMessageRequest {
    bool bText = false;
    QString text;
    QEVWeChatMediaMessage message;
    QEVWeChatScene scene = QEVWeChatScene::Session;
};

//! Cards to add to the user's WeChat card package.
struct QEVWeChatAddCardRequest {
    struct Card {
        QString cardId;
        QString extMsg;
    };
    QList<Card> cards;
};

//! A request to sign in with WeChat.
struct QEVWeChatAuthRequest {
    QString scope;
    QString state;
    QString openID;
};

//! A request to show a public account's web page inside WeChat.
struct QEVWeChatJumpToBizWebviewRequest {
    QString tousrname;
    QString extMsg;
};

//! WeChat's app payment request.
struct QEVWeChatPayRequest {
    QString partnerId;
    QString prepayId;
    QString package;
    QString nonceStr;
    quint32 timeStamp = 0;
    QString sign;
};

using QEVWeChatRequest =
    std::variant<QEVWeChatSendMessageRequest, QEVWeChatPayRequest, QEVWeChatAddCardRequest,
                 QEVWeChatAuthRequest, QEVWeChatJumpToBizWebviewRequest>;

//! This app's answer to WeChat's request for a message: text or a media message.
struct QEVWeChatGetMessageResponse {
    bool bText = false;
    QString text;
    QEVWeChatMediaMessage message;
};

//! A request from WeChat to this app.
struct QEVWeChatIncomingRequest {
    enum class Kind { GetMessage, ShowMessage, LaunchFromWX, Other };
    Kind kind = Kind::Other;
    QString messageExt;
};

//! WeChat's answer to a request of this app.
struct QEVWeChatResponse {
    enum class Kind { SendMessage, Auth, AddCard, Pay, Other };
    Kind kind = Kind::Other;
    //! 0 success, -1 general error, -2 cancelled by the user, -3 sending failed, -4 authorisation
    //! denied, -5 not supported.
    int errCode = 0;
    QString errStr;
    QString returnKey;
};

//! Receives what WeChat hands back through an opened URL.
class QEVWeChatReceiver {
public:
    virtual ~QEVWeChatReceiver() = default;
    virtual void onReq(const QEVWeChatIncomingRequest& request) = 0;
    virtual void onResp(const QEVWeChatResponse& response) = 0;
};

//! The WeChat app on the same device. On the desktop there is none: it reports "not installed",
//! sends nothing and claims no URL, unless a stand-in is injected.
class QEVWeChatApi {
public:
    virtual ~QEVWeChatApi() = default;
    virtual bool registerApp(const QString& appId, const QString& description) = 0;
    //! True when the URL was WeChat's; its requests and responses go to `receiver`.
    virtual bool handleOpenURL(const QUrl& url, QEVWeChatReceiver* receiver) = 0;
    virtual bool isWXAppInstalled() const = 0;
    virtual bool isWXAppSupportApi() const = 0;
    virtual bool sendReq(const QEVWeChatRequest& request) = 0;
    //! Answers a request WeChat made of this app.
    virtual bool sendResp(const QEVWeChatGetMessageResponse& response) = 0;

    static std::shared_ptr<QEVWeChatApi> createDefault();
};
