/*
 * Reads loosely typed values from variant maps and JSON objects as fixed C++ types, with zero,
 * false or an empty result where no conversion applies. The scalar readers for keys first fetch a
 * QVariant through lookup, then pass it to a QEVSafe reader, which sorts it with kindOf and picks
 * the matching conversion. Lists and dictionaries bypass lookup and are accepted by exact
 * container type. Nothing reports an error, so a missing key and a real zero look the same to the
 * caller.
 */
#include "foundation/QEVSafeDictionary.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// None is an invalid variant, such as a missing key gives; Other is a type the scalar readers
// don't convert. Both end in the fallback.
enum class Kind { None, Bool, Integer, Unsigned, Floating, Text, Other };

Kind kindOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Kind::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Floating;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::UnknownType:
        return Kind::None;
    default:
        return Kind::Other;
    }
}

// Drops the fraction, so -3.7 becomes -3. The range checks must come before the cast, because
// casting a double that doesn't fit the integer type is undefined. NaN is tested first since it
// would fail both comparisons and reach the cast.
template <typename T>
T clampedFromDouble(double d)
{
    if (std::isnan(d))
        return 0;
    if (d <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The test has to be >=: the largest qint64 has no exact double and rounds up to 2^63, which
    // itself no longer fits.
    if (d >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(d);
}

// Narrows without wrapping: 300 read as qint8 gives 127, not 44.
template <typename T>
T clamped(qint64 v)
{
    if (v < qint64(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (v > qint64(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(v);
}

// Index of the first character that isn't white space, or the text's size when there is none;
// callers check the bounds before they read there.
int skipSpace(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// The leading decimal integer of a text, saturating at the ends of qint64.
qint64 leadingInteger(const QString& text)
{
    int i = skipSpace(text);
    bool negative = false;
    // Only one sign is taken, so "+-5" has no digits where they are expected and gives 0.
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    quint64 magnitude = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        magnitude = magnitude * 10 + quint64(text.at(i).unicode() - u'0');
        if (magnitude >= limit) {
            magnitude = limit;
            break;
        }
    }
    // The negation is done unsigned, so a magnitude of 2^63 turns into the smallest qint64 without
    // a signed overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// The leading decimal number of a text ("  -12.5e3abc" → -12500), 0 when there is none.
double leadingDouble(const QString& text)
{
    const int start = skipSpace(text);
    int i = start;
    // Moves i past a run of digits and returns how many there were, so the caller can tell an
    // empty run.
    auto digits = [&] {
        const int from = i;
        while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    int mantissa = digits();
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point are enough: ".5" is a number, while "-" and "." are not.
    if (mantissa == 0)
        return 0;
    // The exponent counts only when digits follow it. In "2e+x" the end stays before the "e" and
    // the result is 2.
    int end = i;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
            ++i;
        if (digits() > 0)
            end = i;
    }
    const double d = QStringView(text).mid(start, end - start).toDouble();
    return std::isfinite(d) ? d : 0;
}

// Signs and zeros are skipped, then a single character decides: "007", "yes" and "True" are true,
// "no" and "000" are false. "0.5" is false as well, because the scan stops at the point.
bool leadingBool(const QString& text)
{
    int i = skipSpace(text);
    while (i < text.size()
           && (text.at(i) == u'+' || text.at(i) == u'-' || text.at(i) == u'0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// A number's value as qint64, saturating.
qint64 numberAsInteger(const QVariant& value, Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return value.toBool() ? 1 : 0;
    case Kind::Integer:
        return value.toLongLong();
    case Kind::Unsigned: {
        // Compared while still unsigned; a value above the qint64 maximum would turn negative in
        // the cast.
        const quint64 u = value.toULongLong();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                : qint64(u);
    }
    case Kind::Floating:
        return clampedFromDouble<qint64>(value.toDouble());
    default:
        return 0;
    }
}

// Bool counts as a number here, which is why the numeric readers give 1 for true.
bool isNumber(Kind kind)
{
    return kind == Kind::Bool || kind == Kind::Integer || kind == Kind::Unsigned
           || kind == Kind::Floating;
}

// Integer readers that also read texts.
template <typename T>
T integerOf(const QVariant& value)
{
    // Text is read up to its first non-digit and then narrowed: for int, "3.9" gives 3 and
    // "3000000000" gives 2147483647. Doubles are clamped straight to T.
    const Kind kind = kindOf(value);
    if (kind == Kind::Text)
        return clamped<T>(leadingInteger(value.toString()));
    if (kind == Kind::Floating)
        return clampedFromDouble<T>(value.toDouble());
    return isNumber(kind) ? clamped<T>(numberAsInteger(value, kind)) : T(0);
}

// Integer readers for which a text has no conversion.
template <typename T>
T numberOnly(const QVariant& value)
{
    const Kind kind = kindOf(value);
    return kind == Kind::Text ? T(0) : integerOf<T>(value);
}

// A missing key yields an invalid QVariant, which kindOf reports as None.
QVariant lookup(const QVariantMap& dict, const QString& key)
{
    return dict.value(key);
}

// Brings JSON values to the same variant types a map would hold, so both kinds of dictionary share
// the QEVSafe readers.
QVariant lookup(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // Whole numbers come back as qint64 and keep every digit of a 64-bit id.
        return value.toVariant();
    case QJsonValue::String:
        return value.toString();
    // Undefined is what a missing key gives; it becomes an invalid variant, as in the map
    // overload.
    case QJsonValue::Undefined:
        return QVariant();
    default:
        // Null, arrays and objects: the scalar readers give their fallback.
        return QVariant::fromValue(value);
    }
}

} // namespace

namespace QEVSafe {

// The char, short and long readers give 0 for text, while int, integer and longlong parse it: "12"
// is 0 through longValue but 12 through longlongValue.
qint8 charValue(const QVariant& value) { return numberOnly<qint8>(value); }
qint16 shortValue(const QVariant& value) { return numberOnly<qint16>(value); }
int intValue(const QVariant& value) { return integerOf<int>(value); }
qint64 longValue(const QVariant& value) { return numberOnly<qint64>(value); }
qint64 integerValue(const QVariant& value) { return integerOf<qint64>(value); }
qint64 longlongValue(const QVariant& value) { return integerOf<qint64>(value); }

double doubleValue(const QVariant& value)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Text)
        return leadingDouble(value.toString());
    if (kind == Kind::Floating)
        return value.toDouble();
    // Integers pass through qint64 on the way to double, so those beyond 2^53 may lose their last
    // digits.
    return isNumber(kind) ? double(numberAsInteger(value, kind)) : 0.0;
}

float floatValue(const QVariant& value)
{
    return float(doubleValue(value));
}

bool boolValue(const QVariant& value)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Text)
        return leadingBool(value.toString());
    // Compared as a double, since going through an integer would cut 0.5 down to 0 and make it
    // false.
    if (kind == Kind::Floating)
        return value.toDouble() != 0.0;
    return isNumber(kind) && numberAsInteger(value, kind) != 0;
}

QString stringValue(const QVariant& value)
{
    const Kind kind = kindOf(value);
    switch (kind) {
    case Kind::Text:
        return value.toString();
    case Kind::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(value.toLongLong());
    // Kept apart from Integer so that values above the qint64 maximum print in full.
    case Kind::Unsigned:
        return QString::number(value.toULongLong());
    case Kind::Floating:
        // Writes the fewest digits that still read back as the same double, so 0.1 stays "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return QString();
    }
}

// The type is checked exactly, so a single text or number is not wrapped into a list; it gives an
// empty one.
QVariantList arrayValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    if (value.typeId() == QMetaType::QJsonArray)
        return value.toJsonArray().toVariantList();
    return {};
}

// A hash is accepted too and comes back as a map, ordered by key.
QVariantMap dictValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash)
        return value.toMap();
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    return {};
}

} // namespace QEVSafe

qint8 charValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::charValue(lookup(dict, key));
}

qint16 shortValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::shortValue(lookup(dict, key));
}

int intValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::intValue(lookup(dict, key));
}

qint64 longValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::longValue(lookup(dict, key));
}

qint64 integerValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::integerValue(lookup(dict, key));
}

qint64 longlongValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::longlongValue(lookup(dict, key));
}

float floatValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::floatValue(lookup(dict, key));
}

double doubleValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::doubleValue(lookup(dict, key));
}

// Same reading as doubleValueForKey; no unit is converted.
double timeIntervalValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::doubleValue(lookup(dict, key));
}

bool boolValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::boolValue(lookup(dict, key));
}

QString stringValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::stringValue(lookup(dict, key));
}

qint8 charValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::charValue(lookup(dict, key));
}

qint16 shortValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::shortValue(lookup(dict, key));
}

int intValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::intValue(lookup(dict, key));
}

// An id sent as a JSON string gives 0 here; longlongValueForKey and integerValueForKey read its
// digits.
qint64 longValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::longValue(lookup(dict, key));
}

qint64 integerValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::integerValue(lookup(dict, key));
}

qint64 longlongValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::longlongValue(lookup(dict, key));
}

float floatValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::floatValue(lookup(dict, key));
}

double doubleValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::doubleValue(lookup(dict, key));
}

double timeIntervalValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::doubleValue(lookup(dict, key));
}

bool boolValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::boolValue(lookup(dict, key));
}

QString stringValueForKey(const QJsonObject& dict, const QString& key)
{
    return QEVSafe::stringValue(lookup(dict, key));
}

// A missing key and a value of another type both give an empty list.
QVariantList arrayValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::arrayValue(dict.value(key));
}

QVariantMap dictValueForKey(const QVariantMap& dict, const QString& key)
{
    return QEVSafe::dictValue(dict.value(key));
}

// Stays in JSON types, so the elements are not converted to variants as they are in the map
// overload.
QJsonArray arrayValueForKey(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

QJsonObject dictValueForKey(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}
