#pragma once

#include "foundation/platform/QEVWeChatApi.h"

//! Builders of WeChat's records, as the request and response handlers fill them. An empty
//! argument leaves the record's default.
class WXApiRecords {
public:
    WXApiRecords() = delete;

    static QEVWeChatMediaMessage messageWithTitle(const QString& title,
                                                  const QString& description,
                                                  const QEVWeChatMediaObject& object,
                                                  const QString& messageExt,
                                                  const QString& messageAction,
                                                  const QImage& thumbImage,
                                                  const QString& mediaTag);
    //! A send request carrying the text when bText, else the media message.
    static QEVWeChatSendMessageRequest requestWithText(const QString& text,
                                                       const QEVWeChatMediaMessage& message,
                                                       bool bText, QEVWeChatScene scene);
    //! The same for an answer to WeChat, which has no scene.
    static QEVWeChatGetMessageResponse responseWithText(const QString& text,
                                                        const QEVWeChatMediaMessage& message,
                                                        bool bText);
};
