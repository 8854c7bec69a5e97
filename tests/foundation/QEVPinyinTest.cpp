#include "foundation/QEVPinyin.h"

#include <gtest/gtest.h>

namespace {

TEST(QEVPinyinTest, FixedRowsOfTheReadingTable)
{
    struct Row {
        char16_t hanzi;
        int number;
        const char* syllable;
    };
    const Row rows[] = {
        {u'一', 348, "yi"},   {u'丁', 66, "ding"},  {u'中', 376, "zhong"}, {u'张', 370, "zhang"},
        {u'李', 164, "li"},   {u'王', 324, "wang"}, {u'乐', 161, "le"},    {u'行', 108, "hang"},
        {u'长', 370, "zhang"}, {u'女', 405, "nv"},   {u'略', 177, "lue"},   {u'龙', 173, "long"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(QEVPinyin::syllableNumber(r.hanzi), r.number) << r.syllable;
        EXPECT_EQ(QEVPinyin::syllable(r.number), QLatin1String(r.syllable));
    }
    // Readings outside the syllable table fall back to another reading inside it.
    EXPECT_EQ(QEVPinyin::pinyinWithHanzi(QStringLiteral("给谁俩")), QStringLiteral("jishuilia"));
    EXPECT_EQ(QEVPinyin::syllableNumber(0x4E06), 0);
    EXPECT_EQ(QEVPinyin::syllable(0), QLatin1String());
    EXPECT_EQ(QEVPinyin::syllable(407), QLatin1String());
    EXPECT_EQ(QEVPinyin::syllable(406), QLatin1String("fo"));
}

TEST(QEVPinyinTest, ConvertsMixedTexts)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("张三"), QStringLiteral("zhangsan")},
        {QStringLiteral("Tom 李"), QStringLiteral("Tom li")},
        {QStringLiteral("王2班!"), QStringLiteral("wang2ban!")},
        // A character without a reading stays between its neighbours' letters.
        {QStringLiteral("一") + QChar(0x4E06) + QStringLiteral("丁"),
         QStringLiteral("yi") + QChar(0x4E06) + QStringLiteral("ding")},
        // Fullwidth letters become lower-case ASCII; fullwidth digits and punctuation stay.
        {QStringLiteral("ＡＢＣ"), QStringLiteral("abc")},
        {QStringLiteral("ｘＹ"), QStringLiteral("xy")},
        {QStringLiteral("１２！"), QStringLiteral("１２！")},
        // Outside U+4E00..U+9FFF: extension A and a surrogate pair stay unchanged.
        {QStringLiteral("\u3400中"), QStringLiteral("\u3400zhong")},
        {QString::fromUtf8("\xF0\xA0\x80\x80女"), QString::fromUtf8("\xF0\xA0\x80\x80nv")},
        {QStringLiteral("略行长"), QStringLiteral("luehangzhang")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEVPinyin::pinyinWithHanzi(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(qevPinyin(QStringLiteral("龙")), QStringLiteral("long"));
}

TEST(QEVPinyinTest, LongTextsAreConvertedWhole)
{
    const QString in = QString(300, QChar(u'张'));
    const QString out = QEVPinyin::pinyinWithHanzi(in);
    EXPECT_EQ(out.size(), 300 * 5);
    EXPECT_TRUE(out.endsWith(QStringLiteral("zhangzhang")));
}

} // namespace
