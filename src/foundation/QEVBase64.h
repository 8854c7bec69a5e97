#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

//! Base64 in the standard and the URL-safe alphabet. Encoders give an empty text for no bytes;
//! decoders are strict (see decode rules in the .cpp) and give nothing on any fault.
class QEVBase64 {
public:
    QEVBase64() = delete;

    static QString stringByEncodingData(const QByteArray& data, bool padded = true);
    static QString stringByWebSafeEncodingData(const QByteArray& data, bool padded = false);

    static std::optional<QByteArray> decodeString(const QString& text, bool padded = true);
    static std::optional<QByteArray> webSafeDecodeString(const QString& text, bool padded = false);
};
