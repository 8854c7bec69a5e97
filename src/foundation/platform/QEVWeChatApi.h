#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>
#include <variant>

//! WeChat's scenes: a chat or the timeline.
enum class QEVWeChatScene { Session = 0, Timeline = 1 };

//! A media message of a send request: on this client always a web page link.
struct QEVWeChatMediaMessage {
    QString title;
    QString description;
    QString webpageUrl;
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

//! WeChat's app payment request.
struct QEVWeChatPayRequest {
    QString partnerId;
    QString prepayId;
    QString package;
    QString nonceStr;
    quint32 timeStamp = 0;
    QString sign;
};

using QEVWeChatRequest = std::variant<QEVWeChatSendMessageRequest, QEVWeChatPayRequest>;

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

    static std::shared_ptr<QEVWeChatApi> createDefault();
};
