#include "foundation/QEVJSON.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace QEVJSON {

std::optional<QJsonValue> JSONObject(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

std::optional<QJsonObject> objectOf(const QByteArray& data)
{
    const std::optional<QJsonValue> value = JSONObject(data);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<QJsonValue> JSONObject(const QString& text)
{
    return JSONObject(text.toUtf8());
}

QByteArray JSONData(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray JSONData(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QString JSONString(const QJsonObject& object)
{
    return QString::fromUtf8(JSONData(object));
}

QString JSONString(const QJsonArray& array)
{
    return QString::fromUtf8(JSONData(array));
}

} // namespace QEVJSON
