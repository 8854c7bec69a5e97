/*
 * Turns plain values into WeChat requests and hands them to the platform's WeChat object,
 * returning the result of sendReq unchanged. Media content takes two steps: the values become a
 * content object inside a media message, then sendMedia wraps that message in a request for the
 * chosen scene. Text skips the media message, while cards, sign-in and the page jump carry no
 * scene and go to sendReq as request types of their own. No state is kept here between calls.
 */
#include "partner/WXApiRequestHandler.h"

#include "foundation/platform/QEVPlatform.h"
#include "partner/WXApiRecords.h"

namespace {

bool sendMedia(const QEVWeChatMediaMessage& message, QEVWeChatScene scene)
{
    // The false flag marks a media request, so the text slot gets an empty string; sendText passes
    // true and leaves the message slot empty instead.
    return QEVPlatform::weChat()->sendReq(
        WXApiRecords::requestWithText(QString(), message, false, scene));
}

} // namespace

bool WXApiRequestHandler::sendText(const QString& text, QEVWeChatScene scene)
{
    return QEVPlatform::weChat()->sendReq(
        WXApiRecords::requestWithText(text, {}, true, scene));
}

bool WXApiRequestHandler::sendImageData(const QByteArray& imageData, const QString& tagName,
                                        const QString& messageExt, const QString& action,
                                        const QImage& thumbImage, QEVWeChatScene scene)
{
    // An image is sent without title or description, so both go in empty; the tag name belongs in
    // the last slot, after the thumbnail.
    return sendMedia(WXApiRecords::messageWithTitle({}, {}, QEVWeChatImageObject{imageData},
                                                    messageExt, action, thumbImage, tagName),
                     scene);
}

bool WXApiRequestHandler::sendLinkURL(const QString& urlString, const QString& tagName,
                                      const QString& title, const QString& description,
                                      const QImage& thumbImage, QEVWeChatScene scene)
{
    // The two empty slots after the page object are messageExt and action, which a link does not
    // fill; they must stay so that the thumbnail and tag name keep their places.
    return sendMedia(WXApiRecords::messageWithTitle(title, description,
                                                    QEVWeChatWebpageObject{urlString}, {}, {},
                                                    thumbImage, tagName),
                     scene);
}

bool WXApiRequestHandler::sendMusicURL(const QString& musicURL, const QString& dataURL,
                                       const QString& title, const QString& description,
                                       const QImage& thumbImage, QEVWeChatScene scene)
{
    // Both addresses are strings, so swapping them would still compile: musicURL goes first,
    // dataURL second.
    return sendMedia(WXApiRecords::messageWithTitle(title, description,
                                                    QEVWeChatMusicObject{musicURL, dataURL}, {},
                                                    {}, thumbImage, {}),
                     scene);
}

bool WXApiRequestHandler::sendVideoURL(const QString& videoURL, const QString& title,
                                       const QString& description, const QImage& thumbImage,
                                       QEVWeChatScene scene)
{
    return sendMedia(WXApiRecords::messageWithTitle(title, description,
                                                    QEVWeChatVideoObject{videoURL}, {}, {},
                                                    thumbImage, {}),
                     scene);
}

bool WXApiRequestHandler::sendEmotionData(const QByteArray& emotionData, const QImage& thumbImage,
                                          QEVWeChatScene scene)
{
    return sendMedia(WXApiRecords::messageWithTitle({}, {}, QEVWeChatEmoticonObject{emotionData},
                                                    {}, {}, thumbImage, {}),
                     scene);
}

bool WXApiRequestHandler::sendFileData(const QByteArray& fileData, const QString& fileExtension,
                                       const QString& title, const QString& description,
                                       const QImage& thumbImage, QEVWeChatScene scene)
{
    // The extension comes before the bytes here, the reverse of this method's own parameter order.
    return sendMedia(WXApiRecords::messageWithTitle(title, description,
                                                    QEVWeChatFileObject{fileExtension, fileData},
                                                    {}, {}, thumbImage, {}),
                     scene);
}

bool WXApiRequestHandler::sendAppContentData(const QByteArray& data, const QString& extInfo,
                                             const QString& extURL, const QString& title,
                                             const QString& description,
                                             const QString& messageExt,
                                             const QString& messageAction,
                                             const QImage& thumbImage, QEVWeChatScene scene)
{
    // The data is this method's first parameter but the last value of the object; extInfo and
    // extURL, both strings, are told apart by their order alone.
    return sendMedia(WXApiRecords::messageWithTitle(
                         title, description, QEVWeChatAppExtendObject{extInfo, extURL, data},
                         messageExt, messageAction, thumbImage, {}),
                     scene);
}

bool WXApiRequestHandler::addCardsToCardPackage(
    const QList<QEVWeChatAddCardRequest::Card>& cards)
{
    return QEVPlatform::weChat()->sendReq(QEVWeChatAddCardRequest{cards});
}

bool WXApiRequestHandler::sendAuthRequestScope(const QString& scope, const QString& state,
                                               const QString& openID)
{
    // All three values are strings matched by position, so the compiler would not notice a changed
    // order.
    return QEVPlatform::weChat()->sendReq(QEVWeChatAuthRequest{scope, state, openID});
}

bool WXApiRequestHandler::jumpToBizWebviewWithAppID(const QString& appID,
                                                    const QString& description,
                                                    const QString& tousrname,
                                                    const QString& extMsg)
{
    // Registration comes first so that the request that follows is made under appID; the returned
    // value reports on that request alone.
    QEVPlatform::weChat()->registerApp(appID, description);
    return QEVPlatform::weChat()->sendReq(QEVWeChatJumpToBizWebviewRequest{tousrname, extMsg});
}
