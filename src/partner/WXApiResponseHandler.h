/*
 * Declares one static call per kind of content that can answer WeChat; a call takes all it needs
 * as arguments, and no object holds state between calls.
 */
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

//! Builds this app's answers to WeChat's requests for a message and sends them through the
//! platform's WeChat; each returns whether WeChat took the answer.
class WXApiResponseHandler {
public:
    // Deleted because the class is only a group of static functions.
    WXApiResponseHandler() = delete;

    static bool respText(const QString& text);
    // Takes no title or description: the message is built with both empty.
    static bool respImageData(const QByteArray& imageData, const QString& messageExt,
                              const QString& action, const QImage& thumbImage);
    // The tag name is a parameter of this kind alone.
    static bool respLinkURL(const QString& urlString, const QString& tagName, const QString& title,
                            const QString& description, const QImage& thumbImage);
    static bool respMusicURL(const QString& musicURL, const QString& dataURL, const QString& title,
                             const QString& description, const QImage& thumbImage);
    static bool respVideoURL(const QString& videoURL, const QString& title,
                             const QString& description, const QImage& thumbImage);
    static bool respEmotionData(const QByteArray& emotionData, const QImage& thumbImage);
    // Give the extension separately from the title; neither is derived from the other.
    static bool respFileData(const QByteArray& fileData, const QString& fileExtension,
                             const QString& title, const QString& description,
                             const QImage& thumbImage);
    // The three values data, extInfo and extURL together form the content; the rest describes the
    // message around it.
    static bool respAppContentData(const QByteArray& data, const QString& extInfo,
                                   const QString& extURL, const QString& title,
                                   const QString& description, const QString& messageExt,
                                   const QString& messageAction, const QImage& thumbImage);
};
