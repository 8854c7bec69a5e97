#include "partner/WXApiRecords.h"

QEVWeChatMediaMessage WXApiRecords::messageWithTitle(const QString& title,
                                                     const QString& description,
                                                     const QEVWeChatMediaObject& object,
                                                     const QString& messageExt,
                                                     const QString& messageAction,
                                                     const QImage& thumbImage,
                                                     const QString& mediaTag)
{
    QEVWeChatMediaMessage message;
    message.title = title;
    message.description = description;
    message.mediaObject = object;
    message.messageExt = messageExt;
    message.messageAction = messageAction;
    message.mediaTagName = mediaTag;
    message.thumbImage = thumbImage;
    return message;
}

QEVWeChatSendMessageRequest WXApiRecords::requestWithText(const QString& text,
                                                          const QEVWeChatMediaMessage& message,
                                                          bool bText, QEVWeChatScene scene)
{
    QEVWeChatSendMessageRequest request;
    request.bText = bText;
    request.scene = scene;
    if (bText)
        request.text = text;
    else
        request.message = message;
    return request;
}

QEVWeChatGetMessageResponse WXApiRecords::responseWithText(const QString& text,
                                                           const QEVWeChatMediaMessage& message,
                                                           bool bText)
{
    QEVWeChatGetMessageResponse response;
    response.bText = bText;
    if (bText)
        response.text = text;
    else
        response.message = message;
    return response;
}
