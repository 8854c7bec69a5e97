#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

//! JSON text helpers: decode a text or bytes, encode a dictionary or array as compact JSON.
namespace QEVJSON {
//! The text's UTF-8 bytes read as JSON: the object or array, or nothing when it is not valid
//! JSON.
std::optional<QJsonValue> JSONObject(const QString& text);
std::optional<QJsonValue> JSONObject(const QByteArray& data);
//! The bytes read as a JSON object, or nothing when they are not valid JSON or not an object.
std::optional<QJsonObject> objectOf(const QByteArray& data);
//! Compact JSON as UTF-8 text or bytes.
QString JSONString(const QJsonObject& object);
QString JSONString(const QJsonArray& array);
QByteArray JSONData(const QJsonObject& object);
QByteArray JSONData(const QJsonArray& array);
} // namespace QEVJSON
