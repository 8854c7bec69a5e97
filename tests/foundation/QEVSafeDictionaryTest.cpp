#include "foundation/QEVSafeDictionary.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <limits>

namespace {

// The same dictionary as the server's JSON and as a variant map: both readers must agree.
const char* const kJson = R"({
    "twelve": 12, "negative": -7, "half": 2.5, "big": 9007199254740993, "huge": 1e30,
    "yes": true, "no": false, "null": null,
    "text42": " 42abc", "abc": "abc", "neg": "  -15.5e1x", "zero": "000", "flag": "  +0Yes",
    "true": "true", "overflow": "99999999999999999999",
    "list": [1, "a"], "dict": {"k": "v"}, "empty": ""
})";

QJsonObject jsonDict()
{
    return QJsonDocument::fromJson(kJson).object();
}

struct ReaderCase {
    const char* key;
    int intValue;
    qint64 longlongValue;
    double doubleValue;
    bool boolValue;
    const char* stringValue;
    qint16 shortValue; // also stands for the 8-bit and long readers: texts give 0
};

TEST(QEVSafeDictionaryTest, ScalarReadersTable)
{
    const qint64 big = 9007199254740993LL;
    const ReaderCase cases[] = {
        {"twelve", 12, 12, 12.0, true, "12", 12},
        {"negative", -7, -7, -7.0, true, "-7", -7},
        {"half", 2, 2, 2.5, true, "2.5", 2},
        {"big", std::numeric_limits<int>::max(), big, double(big), true, "9007199254740993",
         std::numeric_limits<qint16>::max()},
        {"huge", std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max(), 1e30, true,
         "1e+30", std::numeric_limits<qint16>::max()},
        {"yes", 1, 1, 1.0, true, "1", 1},
        {"no", 0, 0, 0.0, false, "0", 0},
        {"null", 0, 0, 0.0, false, "", 0},
        {"missing", 0, 0, 0.0, false, "", 0},
        {"text42", 42, 42, 42.0, true, " 42abc", 0},
        {"abc", 0, 0, 0.0, false, "abc", 0},
        {"neg", -15, -15, -155.0, true, "  -15.5e1x", 0},
        {"zero", 0, 0, 0.0, false, "000", 0},
        {"flag", 0, 0, 0.0, true, "  +0Yes", 0},
        {"true", 0, 0, 0.0, true, "true", 0},
        {"overflow", std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max(), 1e20,
         true, "99999999999999999999", 0},
        {"list", 0, 0, 0.0, false, "", 0},
        {"dict", 0, 0, 0.0, false, "", 0},
        {"empty", 0, 0, 0.0, false, "", 0},
    };
    const QJsonObject json = jsonDict();
    const QVariantMap map = QJsonDocument::fromJson(kJson).toVariant().toMap();
    for (const ReaderCase& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(intValueForKey(json, key), c.intValue);
        EXPECT_EQ(intValueForKey(map, key), c.intValue);
        EXPECT_EQ(integerValueForKey(json, key), c.longlongValue);
        EXPECT_EQ(longlongValueForKey(map, key), c.longlongValue);
        EXPECT_DOUBLE_EQ(doubleValueForKey(json, key), c.doubleValue);
        EXPECT_DOUBLE_EQ(timeIntervalValueForKey(map, key), c.doubleValue);
        EXPECT_FLOAT_EQ(floatValueForKey(json, key), float(c.doubleValue));
        EXPECT_EQ(boolValueForKey(json, key), c.boolValue);
        EXPECT_EQ(boolValueForKey(map, key), c.boolValue);
        EXPECT_EQ(stringValueForKey(json, key), QString::fromLatin1(c.stringValue));
        EXPECT_EQ(stringValueForKey(map, key), QString::fromLatin1(c.stringValue));
        EXPECT_EQ(shortValueForKey(json, key), c.shortValue);
        EXPECT_EQ(shortValueForKey(map, key), c.shortValue);
        EXPECT_EQ(charValueForKey(map, key), qint8(qBound(qint16(-128), c.shortValue, qint16(127))));
        EXPECT_EQ(longValueForKey(json, key) == 0, c.shortValue == 0);
    }
}

TEST(QEVSafeDictionaryTest, ContainerReadersGiveEmptyContainersForOtherKinds)
{
    const QJsonObject json = jsonDict();
    const QVariantMap map = QJsonDocument::fromJson(kJson).toVariant().toMap();
    EXPECT_EQ(arrayValueForKey(json, QStringLiteral("list")).size(), 2);
    EXPECT_EQ(arrayValueForKey(map, QStringLiteral("list")).size(), 2);
    EXPECT_EQ(dictValueForKey(json, QStringLiteral("dict")).value("k").toString(), "v");
    EXPECT_EQ(dictValueForKey(map, QStringLiteral("dict")).value("k").toString(), "v");
    for (const char* key : {"dict", "null", "missing", "twelve", "abc"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(arrayValueForKey(json, QString::fromLatin1(key)).isEmpty());
        EXPECT_TRUE(arrayValueForKey(map, QString::fromLatin1(key)).isEmpty());
    }
    for (const char* key : {"list", "null", "missing", "twelve", "abc"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(dictValueForKey(json, QString::fromLatin1(key)).isEmpty());
        EXPECT_TRUE(dictValueForKey(map, QString::fromLatin1(key)).isEmpty());
    }
}

} // namespace
