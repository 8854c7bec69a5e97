#include "foundation/Utils.h"

#include <gtest/gtest.h>

namespace {

TEST(UtilsTextTest, Checks)
{
    struct Case {
        const char* text;
        bool phone;
        bool number;
        bool name;
    };
    const Case cases[] = {
        {"13800000000", true, true, true},
        {"18912345678", true, true, true},
        {"12800000000", false, true, true},  // second digit must be 3-8
        {"19912345678", false, true, true},
        {"1388800000000", true, false, true}, // a run of 3-8 before the nine digits
        {"1380000000", false, true, true},   // ten digits
        {"138000000001", true, false, true}, // [3-8]+ takes the extra digit
        {"23800000000", false, true, true},
        {"", false, false, false},
        {"张三_1", false, false, true},
        {"张 三", false, false, false},
        {"😀", false, false, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Utils::validatePhone(text), c.phone) << c.text;
        EXPECT_EQ(Utils::validateNumber(text), c.number) << c.text;
        EXPECT_EQ(Utils::validateName(text), c.name) << c.text;
    }
    EXPECT_EQ(Utils::trim(QStringLiteral(" \t 你好 \n")), QStringLiteral("你好"));

    for (const char16_t ok : {u'\0', u'\t', u'\n', u'\r', u' ', u'中', char16_t(0xD7FF),
                              char16_t(0xFF00), char16_t(0xFFFD)})
        EXPECT_TRUE(Utils::isSupportUChar(ok)) << int(ok);
    for (const char16_t bad : {char16_t(0x01), char16_t(0x1F), char16_t(0xD83D), char16_t(0xDE00),
                               char16_t(0xE000), char16_t(0xFE0F), char16_t(0xFEFF),
                               char16_t(0xFFFE), char16_t(0xFFFF)})
        EXPECT_FALSE(Utils::isSupportUChar(bad)) << int(bad);
}

TEST(UtilsTextTest, FindsLinksAndLeadingNumbers)
{
    EXPECT_EQ(Utils::regexHttpFromText(QStringLiteral(
                  "看 http://a.example.com/x?y=1&z=2 和 https://b.org/p_q-r.html 吧")),
              (QStringList{QStringLiteral("http://a.example.com/x?y=1&z=2"),
                           QStringLiteral("https://b.org/p_q-r.html")}));
    EXPECT_TRUE(Utils::regexHttpFromText(QStringLiteral("no links here, www.a.com")).isEmpty());

    EXPECT_EQ(Utils::regexPhoneNumberFromText(QStringLiteral("13800000000 是我的电话")),
              QStringList{QStringLiteral("13800000000")});
    EXPECT_TRUE(Utils::regexPhoneNumberFromText(QStringLiteral("我的电话 13800000000")).isEmpty());
}

TEST(UtilsTextTest, MarksLinksWithoutLettingTypedMarkupThrough)
{
    const QString marked = Utils::markedLinkText(
        QStringLiteral("13800000000 <b>看</b> http://a.cn/1 和 http://b.cn"));
    EXPECT_EQ(marked, QStringLiteral("<a href=TEL:13800000000>13800000000</a> ")
                          + Utils::escapeStringWithString(QStringLiteral("<b>看</b>"))
                          + QStringLiteral(" <a href=URL:http://a.cn/1>http://a.cn/1</a> 和 "
                                           "<a href=URL:http://b.cn>http://b.cn</a>"));
    // Typed tags carry no "<" or ">" any more, and the inverse gives them back as typed.
    const QString escaped = Utils::escapeStringWithString(QStringLiteral("<b>x</b>"));
    EXPECT_FALSE(escaped.contains(QLatin1Char('<')));
    EXPECT_FALSE(escaped.contains(QLatin1Char('>')));
    EXPECT_EQ(Utils::stringWithEscapeString(escaped), QStringLiteral("<b>x</b>"));
    // Latin letters such as þ and ï are not placeholders.
    EXPECT_EQ(Utils::stringWithEscapeString(QStringLiteral("þï")), QStringLiteral("þï"));

    // A phone number not at the start is not marked; a link first keeps a number after it plain.
    EXPECT_EQ(Utils::markedLinkText(QStringLiteral("http://a.cn 13800000000")),
              QStringLiteral("<a href=URL:http://a.cn>http://a.cn</a> 13800000000"));
}

TEST(UtilsTextTest, ReplacesFoundStringsInOrder)
{
    const QString format = QStringLiteral("[%@|%@]");
    EXPECT_EQ(Utils::stringFromText(QStringLiteral("a x b x c"), format,
                                    {QStringLiteral("x"), QStringLiteral("x")}),
              QStringLiteral("a [x|x] b [x|x] c"));
    // A string that does not occur after the previous one is skipped.
    EXPECT_EQ(Utils::stringFromText(QStringLiteral("ab"), format,
                                    {QStringLiteral("b"), QStringLiteral("a"), QString()}),
              QStringLiteral("a[b|b]"));
    // A found string that itself holds "%@" is not filled in again.
    EXPECT_EQ(Utils::stringFromText(QStringLiteral("1%@2"), format, {QStringLiteral("%@")}),
              QStringLiteral("1[%@|%@]2"));
    EXPECT_EQ(Utils::stringFromText(QString(), format, {}), QString());
}

TEST(UtilsTextTest, RelationTitles)
{
    const char* titles[] = {"家长", "爸爸", "妈妈", "爷爷", "奶奶", "姥爷", "姥姥", "家长"};
    for (int code = 0; code <= 7; ++code)
        EXPECT_EQ(Utils::stringWithRelation(qint8(code)), QString::fromUtf8(titles[code]));
    EXPECT_EQ(Utils::stringWithRelation(-1), QStringLiteral("家长"));
}

TEST(UtilsTextTest, AvatarAddressForms)
{
    struct Case {
        const char* field;
        const char* small;
        const char* big;
    };
    const Case cases[] = {
        {"http://h/big.jpg#http://h/small.jpg", "http://h/small.jpg", "http://h/big.jpg"},
        {"http://h/one.jpg", "http://h/one.jpg", "http://h/one.jpg"},
        {"a#b#c", "b", "a"},
        {"", "", ""},
        {"http://h/big.jpg#", "", "http://h/big.jpg"},
        {"http://h/a b.jpg", "", ""}, // not a valid address
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::smallAvatarURLFromURLString(QString::fromUtf8(c.field)).toString(),
                  QString::fromUtf8(c.small))
            << c.field;
        EXPECT_EQ(Utils::bigAvatarURLFromURLString(QString::fromUtf8(c.field)).toString(),
                  QString::fromUtf8(c.big))
            << c.field;
    }
}

} // namespace
