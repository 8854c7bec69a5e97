/*
 * Builds answers to WeChat from the same kinds of content as the request side, but without a
 * scene. Each media method fills a content object, has messageWithTitle put it into a media
 * message and passes that to respond, which wraps it as a response for sendResp. Text goes to
 * sendResp without a media message. No record of the request being answered is kept here, so the
 * caller decides when an answer is due.
 */
#include "partner/WXApiResponseHandler.h"

#include "foundation/platform/QEVPlatform.h"
#include "partner/WXApiRecords.h"

namespace {

bool respond(const QEVWeChatMediaMessage& message)
{
    // With the flag false the response carries the message and the text slot stays empty; respText
    // does the opposite.
    return QEVPlatform::weChat()->sendResp(WXApiRecords::responseWithText({}, message, false));
}

} // namespace

bool WXApiResponseHandler::respText(const QString& text)
{
    return QEVPlatform::weChat()->sendResp(WXApiRecords::responseWithText(text, {}, true));
}

bool WXApiResponseHandler::respImageData(const QByteArray& imageData, const QString& messageExt,
                                         const QString& action, const QImage& thumbImage)
{
    // The last slot is the tag name, left empty because an image answer takes none, unlike
    // sendImageData.
    return respond(WXApiRecords::messageWithTitle({}, {}, QEVWeChatImageObject{imageData},
                                                  messageExt, action, thumbImage, {}));
}

bool WXApiResponseHandler::respLinkURL(const QString& urlString, const QString& tagName,
                                       const QString& title, const QString& description,
                                       const QImage& thumbImage)
{
    // A link is the one answer that passes a tag name on; messageExt and action stay empty.
    return respond(WXApiRecords::messageWithTitle(title, description,
                                                  QEVWeChatWebpageObject{urlString}, {}, {},
                                                  thumbImage, tagName));
}

bool WXApiResponseHandler::respMusicURL(const QString& musicURL, const QString& dataURL,
                                        const QString& title, const QString& description,
                                        const QImage& thumbImage)
{
    // The page address goes before the data address; both are strings, so only their order tells
    // them apart.
    return respond(WXApiRecords::messageWithTitle(
        title, description, QEVWeChatMusicObject{musicURL, dataURL}, {}, {}, thumbImage, {}));
}

bool WXApiResponseHandler::respVideoURL(const QString& videoURL, const QString& title,
                                        const QString& description, const QImage& thumbImage)
{
    return respond(WXApiRecords::messageWithTitle(title, description,
                                                  QEVWeChatVideoObject{videoURL}, {}, {},
                                                  thumbImage, {}));
}

bool WXApiResponseHandler::respEmotionData(const QByteArray& emotionData,
                                           const QImage& thumbImage)
{
    return respond(WXApiRecords::messageWithTitle({}, {}, QEVWeChatEmoticonObject{emotionData},
                                                  {}, {}, thumbImage, {}));
}

bool WXApiResponseHandler::respFileData(const QByteArray& fileData, const QString& fileExtension,
                                        const QString& title, const QString& description,
                                        const QImage& thumbImage)
{
    // The object takes the extension first and the bytes second, opposite to the parameters.
    return respond(WXApiRecords::messageWithTitle(title, description,
                                                  QEVWeChatFileObject{fileExtension, fileData},
                                                  {}, {}, thumbImage, {}));
}

bool WXApiResponseHandler::respAppContentData(const QByteArray& data, const QString& extInfo,
                                              const QString& extURL, const QString& title,
                                              const QString& description,
                                              const QString& messageExt,
                                              const QString& messageAction,
                                              const QImage& thumbImage)
{
    // Here messageExt and messageAction fill the two slots that most other kinds leave empty, and
    // the data goes last in the object.
    return respond(WXApiRecords::messageWithTitle(title, description,
                                                  QEVWeChatAppExtendObject{extInfo, extURL, data},
                                                  messageExt, messageAction, thumbImage, {}));
}
