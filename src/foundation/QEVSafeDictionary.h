#pragma once

// Safe readers for values of decoded JSON dictionaries: a missing key or a value of an unsuitable
// kind gives 0, false, "" or an empty container, never a failure. Numbers convert to every kind;
// a text converts to the 32- and 64-bit integers, float, double and bool by its leading decimal
// number (bool: true when it begins with Y, y, T, t or 1-9 after white space, signs and zeros);
// a text gives 0 to the 8-bit, 16-bit and long readers.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

// Readers of one value, the building blocks of the dictionary readers below.
namespace QEVSafe {
qint8 charValue(const QVariant& value);
qint16 shortValue(const QVariant& value);
int intValue(const QVariant& value);
qint64 longValue(const QVariant& value);
qint64 integerValue(const QVariant& value);
qint64 longlongValue(const QVariant& value);
float floatValue(const QVariant& value);
double doubleValue(const QVariant& value);
bool boolValue(const QVariant& value);
QString stringValue(const QVariant& value);
QVariantList arrayValue(const QVariant& value);
QVariantMap dictValue(const QVariant& value);
} // namespace QEVSafe

qint8 charValueForKey(const QVariantMap& dict, const QString& key);
qint16 shortValueForKey(const QVariantMap& dict, const QString& key);
int intValueForKey(const QVariantMap& dict, const QString& key);
qint64 longValueForKey(const QVariantMap& dict, const QString& key);
qint64 integerValueForKey(const QVariantMap& dict, const QString& key);
qint64 longlongValueForKey(const QVariantMap& dict, const QString& key);
float floatValueForKey(const QVariantMap& dict, const QString& key);
double doubleValueForKey(const QVariantMap& dict, const QString& key);
double timeIntervalValueForKey(const QVariantMap& dict, const QString& key);
bool boolValueForKey(const QVariantMap& dict, const QString& key);
QString stringValueForKey(const QVariantMap& dict, const QString& key);
QVariantList arrayValueForKey(const QVariantMap& dict, const QString& key);
QVariantMap dictValueForKey(const QVariantMap& dict, const QString& key);

qint8 charValueForKey(const QJsonObject& dict, const QString& key);
qint16 shortValueForKey(const QJsonObject& dict, const QString& key);
int intValueForKey(const QJsonObject& dict, const QString& key);
qint64 longValueForKey(const QJsonObject& dict, const QString& key);
qint64 integerValueForKey(const QJsonObject& dict, const QString& key);
qint64 longlongValueForKey(const QJsonObject& dict, const QString& key);
float floatValueForKey(const QJsonObject& dict, const QString& key);
double doubleValueForKey(const QJsonObject& dict, const QString& key);
double timeIntervalValueForKey(const QJsonObject& dict, const QString& key);
bool boolValueForKey(const QJsonObject& dict, const QString& key);
QString stringValueForKey(const QJsonObject& dict, const QString& key);
QJsonArray arrayValueForKey(const QJsonObject& dict, const QString& key);
QJsonObject dictValueForKey(const QJsonObject& dict, const QString& key);
