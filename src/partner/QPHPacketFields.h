#pragma once

// Reading and writing the fields of the companion service's packets.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qph {

//! Numbers are read as integers, also when written as digits.
inline qint64 integerField(const QJsonObject& dict, const char* key)
{
    const QJsonValue value = dict.value(QLatin1String(key));
    if (value.isString())
        return value.toString().trimmed().toLongLong();
    return value.toInteger();
}

//! A text as it is, a number as its digits; anything else (or nothing) leaves the field unset.
inline std::optional<QString> textField(const QJsonObject& dict, const char* key)
{
    const QJsonValue value = dict.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toVariant().toString();
    return std::nullopt;
}

//! An unset text travels as the empty text.
inline void putText(QJsonObject& dict, const char* key, const std::optional<QString>& text)
{
    dict.insert(QLatin1String(key), text.value_or(QString()));
}

//! How a field shows in a log line: unset as "(null)", hidden ones by their length only.
inline QString logText(const std::optional<QString>& text, bool hidden = false)
{
    if (!text)
        return QStringLiteral("(null)");
    return hidden ? QStringLiteral("<%1 chars>").arg(text->size()) : *text;
}

} // namespace qph
