#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

//! The companion service's codec: compact JSON, AES-128-CBC under the service's key and IV
//! ("companion/aesKey", "companion/aesIv"), URL-safe Base64 with padding.
class QPHApiUtil {
public:
    QPHApiUtil() = delete;

    static QString apiVersion();

    //! The object as encrypted text; nothing when the cipher fails.
    static std::optional<QString> encrptStringFromDict(const QJsonObject& dict);
    //! The object in an encrypted text; nothing when it does not decrypt or is no JSON object.
    static std::optional<QJsonObject> decrptDictFromString(const QString& text);
    static std::optional<QString> encrypt(const QByteArray& data);
    static std::optional<QByteArray> decrypt(const QString& text);
    //! URL-safe alphabet, padded with "=" to a multiple of four characters.
    static QString base64Encode(const QByteArray& data);
    //! Lenient: characters outside the alphabet are skipped, the first "=" ends the text with its
    //! unfinished group, and an unfinished group at the end of a text without "=" is dropped.
    static QByteArray base64decode(const QString& text);
};
