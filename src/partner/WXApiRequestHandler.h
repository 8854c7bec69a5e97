#pragma once

#include "foundation/platform/QEVWeChatApi.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

//! Builds the requests this app sends to WeChat and sends them through the platform's WeChat;
//! each returns whether WeChat took the request. The browser shares links; the other kinds are
//! here for the pages that will need them.
class WXApiRequestHandler {
public:
    WXApiRequestHandler() = delete;

    static bool sendText(const QString& text, QEVWeChatScene scene);
    static bool sendImageData(const QByteArray& imageData, const QString& tagName,
                              const QString& messageExt, const QString& action,
                              const QImage& thumbImage, QEVWeChatScene scene);
    //! A web page as a link card.
    static bool sendLinkURL(const QString& urlString, const QString& tagName, const QString& title,
                            const QString& description, const QImage& thumbImage,
                            QEVWeChatScene scene);
    static bool sendMusicURL(const QString& musicURL, const QString& dataURL, const QString& title,
                             const QString& description, const QImage& thumbImage,
                             QEVWeChatScene scene);
    static bool sendVideoURL(const QString& videoURL, const QString& title,
                             const QString& description, const QImage& thumbImage,
                             QEVWeChatScene scene);
    static bool sendEmotionData(const QByteArray& emotionData, const QImage& thumbImage,
                                QEVWeChatScene scene);
    static bool sendFileData(const QByteArray& fileData, const QString& fileExtension,
                             const QString& title, const QString& description,
                             const QImage& thumbImage, QEVWeChatScene scene);
    static bool sendAppContentData(const QByteArray& data, const QString& extInfo,
                                   const QString& extURL, const QString& title,
                                   const QString& description, const QString& messageExt,
                                   const QString& messageAction, const QImage& thumbImage,
                                   QEVWeChatScene scene);
    static bool addCardsToCardPackage(const QList<QEVWeChatAddCardRequest::Card>& cards);
    //! Sign-in with WeChat; WeChat answers with an auth response.
    static bool sendAuthRequestScope(const QString& scope, const QString& state,
                                     const QString& openID);
    //! Registers under appID, then asks WeChat to show the public account's page.
    static bool jumpToBizWebviewWithAppID(const QString& appID, const QString& description,
                                          const QString& tousrname, const QString& extMsg);
};
