/*
 * Checks the text helpers of Utils with tables of input and expected result: validators, searches
 * for links and phone numbers, link markup, link targets, placeholder filling, relation titles and
 * avatar addresses. Several helpers share one format. The marking functions write anchors whose
 * targets begin with URL:, TEL: or USER:, and linkTargetFromText reads those same prefixes back,
 * so a change to a prefix touches both sides. Where typed markup is expected in escaped form, the
 * expectation calls escapeStringWithString itself, so the placeholder characters are not fixed
 * here. The tests share no state and can run in any order.
 */
#include "foundation/Utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(UtilsTextTest, Checks)
{
    // One text goes through three validators, because their rules overlap without being the same:
    // a row shows where they part.
    struct Case {
        const char* text;
        bool phone;
        bool number;
        bool name;
    };
    // The phone rule reads as a 1, a run of digits from 3 to 8, then nine digits, and the run
    // gives digits back when too few remain. "13800000000" splits into 1, 3 and 800000000, while
    // "138000000001" splits into 1, 38 and 000000001. The number check takes ten and eleven digits
    // of any kind here but refuses twelve and thirteen. The name check takes digits, Chinese
    // characters and an underscore, and refuses a space, an emoji and the empty text.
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
        // The rows hold Chinese text and an emoji, so the bytes have to be decoded as UTF-8. A
        // Latin-1 conversion would turn each byte into a character of its own and change the
        // answers.
        const QString text = QString::fromUtf8(c.text);
        // EXPECT and not ASSERT, so one wrong row does not hide those after it; the streamed text
        // tells which row failed.
        EXPECT_EQ(Utils::validatePhone(text), c.phone) << c.text;
        EXPECT_EQ(Utils::validateNumber(text), c.number) << c.text;
        EXPECT_EQ(Utils::validateName(text), c.name) << c.text;
    }
    // Tabs and line breaks go from both ends as well as spaces.
    EXPECT_EQ(Utils::trim(QStringLiteral(" \t 你好 \n")), QStringLiteral("你好"));

    // The check works on single UTF-16 units, and several values sit at the edge of a refused
    // range: 0xD7FF is the last unit before the surrogates, 0xFF00 follows the refused 0xFEFF, and
    // 0xFFFD comes just before the refused 0xFFFE. NUL passes although 0x01 does not.
    for (const char16_t ok : {u'\0', u'\t', u'\n', u'\r', u' ', u'中', char16_t(0xD7FF),
                              char16_t(0xFF00), char16_t(0xFFFD)})
        EXPECT_TRUE(Utils::isSupportUChar(ok)) << int(ok);
    // 0xD83D and 0xDE00 are the two halves of the emoji U+1F600, so such a character is refused
    // whichever half is looked at. 0xE000 opens the private use area, 0xFE0F is a variation
    // selector and 0xFEFF the byte order mark. The cast to int prints the code as a number.
    for (const char16_t bad : {char16_t(0x01), char16_t(0x1F), char16_t(0xD83D), char16_t(0xDE00),
                               char16_t(0xE000), char16_t(0xFE0F), char16_t(0xFEFF),
                               char16_t(0xFFFE), char16_t(0xFFFF)})
        EXPECT_FALSE(Utils::isSupportUChar(bad)) << int(bad);
}

TEST(UtilsTextTest, FindsLinksAndLeadingNumbers)
{
    // Links come back in the order of the text, without the words between them; here a space ends
    // each one.
    EXPECT_EQ(Utils::regexHttpFromText(QStringLiteral(
                  "看 http://a.example.com/x?y=1&z=2 和 https://b.org/p_q-r.html 吧")),
              (QStringList{QStringLiteral("http://a.example.com/x?y=1&z=2"),
                           QStringLiteral("https://b.org/p_q-r.html")}));
    EXPECT_TRUE(Utils::regexHttpFromText(QStringLiteral("no links here, www.a.com")).isEmpty());

    // A link is the whole address: port, path, query and fragment; text after it is not.
    const struct {
        // Brackets round an IPv6 host, a tilde and a query straight after the host stay in the
        // link. The full-width marks 。 and ， and ） end it even with no space before them, and a
        // Chinese character may stand directly in front of the scheme.
        const char* text;
        const char* link;
    } whole[] = {
        {"打开 http://127.0.0.1:37843/chat/a.jpg 看", "http://127.0.0.1:37843/chat/a.jpg"},
        {"http://school-portal.example.cn:8080", "http://school-portal.example.cn:8080"},
        {"https://[::1]:8443/x?y=1", "https://[::1]:8443/x?y=1"},
        {"http://[2001:db8::7]/", "http://[2001:db8::7]/"},
        {"http://a.cn?id=3&k=v", "http://a.cn?id=3&k=v"},
        {"http://a.cn/p/~me/#part-2", "http://a.cn/p/~me/#part-2"},
        {"见http://a.cn:81/q?x=1。", "http://a.cn:81/q?x=1"},
        {"http://a.cn/x，明天", "http://a.cn/x"},
        {"（http://a.cn:9/）", "http://a.cn:9/"},
    };
    for (const auto& c : whole) {
        // Comparing with a list of one entry also catches an address that is split into two
        // matches.
        EXPECT_EQ(Utils::regexHttpFromText(QString::fromUtf8(c.text)),
                  QStringList{QString::fromUtf8(c.link)})
            << c.text;
    }

    // The number counts only at the very start of the text: the same digits after a few words give
    // an empty list.
    EXPECT_EQ(Utils::regexPhoneNumberFromText(QStringLiteral("13800000000 是我的电话")),
              QStringList{QStringLiteral("13800000000")});
    EXPECT_TRUE(Utils::regexPhoneNumberFromText(QStringLiteral("我的电话 13800000000")).isEmpty());
}

TEST(UtilsTextTest, MarksLinksWithoutLettingTypedMarkupThrough)
{
    // One input mixes a number at the start, typed tags and two links, so escaping and linking
    // have to work together. Typed brackets must be replaced while the brackets of the added
    // anchors stay; escaping the finished markup would destroy those anchors too.
    const QString marked = Utils::markedLinkText(
        QStringLiteral("13800000000 <b>看</b> http://a.cn/1 和 http://b.cn"));
    EXPECT_EQ(marked, QStringLiteral("<a href=TEL:13800000000>13800000000</a> ")
                          + Utils::escapeStringWithString(QStringLiteral("<b>看</b>"))
                          + QStringLiteral(" <a href=URL:http://a.cn/1>http://a.cn/1</a> 和 "
                                           "<a href=URL:http://b.cn>http://b.cn</a>"));
    // Typed tags carry no "<" or ">" any more, and the inverse gives them back as typed.
    const QString escaped = Utils::escapeStringWithString(QStringLiteral("<b>x</b>"));
    // With neither bracket left, a view that renders the result as rich text finds no tag in what
    // the user typed.
    EXPECT_FALSE(escaped.contains(QLatin1Char('<')));
    EXPECT_FALSE(escaped.contains(QLatin1Char('>')));
    EXPECT_EQ(Utils::stringWithEscapeString(escaped), QStringLiteral("<b>x</b>"));
    // Latin letters such as þ and ï are not placeholders.
    EXPECT_EQ(Utils::stringWithEscapeString(QStringLiteral("þï")), QStringLiteral("þï"));

    // A phone number not at the start is not marked; a link first keeps a number after it plain.
    EXPECT_EQ(Utils::markedLinkText(QStringLiteral("http://a.cn 13800000000")),
              QStringLiteral("<a href=URL:http://a.cn>http://a.cn</a> 13800000000"));
}

TEST(UtilsTextTest, TopicTextMarkup)
{
    // QString::arg replaces both %1 marks with its one argument, so the address is the target as
    // well as the visible label.
    const auto url = [](const char* address) {
        return QStringLiteral("<a href=URL:%1>%1</a>").arg(QString::fromUtf8(address));
    };
    // The same form for a number, under the prefix that linkTargetFromText reads as a call.
    const auto tel = [](const char* number) {
        return QStringLiteral("<a href=TEL:%1>%1</a>").arg(QString::fromUtf8(number));
    };
    const struct {
        // Held as QString because many expectations are put together from url() and tel(). The
        // whole output is compared, so the plain text between the links is checked too.
        QString text;
        QString marked;
    } cases[] = {
        {QStringLiteral("<b>加粗</b>"),
         Utils::escapeStringWithString(QStringLiteral("<b>加粗</b>"))},
        // A mobile number links only where it opens the text, and only with a second digit of
        // 3 to 8.
        {QStringLiteral("13812345678 或 13812345678"),
         tel("13812345678") + QStringLiteral(" 或 13812345678")},
        {QStringLiteral("18812345678"), tel("18812345678")},
        {QStringLiteral("10812345678"), QStringLiteral("10812345678")},
        {QStringLiteral("11812345678"), QStringLiteral("11812345678")},
        {QStringLiteral("12812345678"), QStringLiteral("12812345678")},
        {QStringLiteral("19812345678"), QStringLiteral("19812345678")},
        // Without a scheme, or with another scheme, no link.
        {QStringLiteral("www.school.cn ftp://school.cn"),
         QStringLiteral("www.school.cn ftp://school.cn")},
        {QStringLiteral("见https://school.cn/a"), QStringLiteral("见") + url("https://school.cn/a")},
        // A query is part of the link.
        {QStringLiteral("http://a.cn/p?x=1&y=%E4=2 好"),
         url("http://a.cn/p?x=1&y=%E4=2") + QStringLiteral(" 好")},
        // The port, a fragment and hyphens in the host are part of the address.
        {QStringLiteral("http://a.cn/p#top"), url("http://a.cn/p#top")},
        {QStringLiteral("http://a.cn:8080/x"), url("http://a.cn:8080/x")},
        {QStringLiteral("http://www.my-school.cn/x"), url("http://www.my-school.cn/x")},
        {QStringLiteral("http://my-school.cn/x"), url("http://my-school.cn/x")},
        // The same address twice is two links; a number and an address together.
        {QStringLiteral("http://a.cn 和 http://a.cn"),
         url("http://a.cn") + QStringLiteral(" 和 ") + url("http://a.cn")},
        {QStringLiteral("13512345678看http://a.cn"), tel("13512345678") + QStringLiteral("看") +
                                                          url("http://a.cn")},
        {QString(), QString()},
    };
    // QString has no output operator for standard streams; toStdString gives UTF-8 for the failure
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(Utils::markedLinkText(c.text), c.marked) << c.text.toStdString();
}

TEST(UtilsTextTest, NamesInUserLinksAreEscaped)
{
    // A name that is itself an anchor, to user 666. It has to appear as plain text inside the
    // anchor of user -7 and must not become a second link.
    const QString hostile = QStringLiteral("<a href=USER:666>老师</a>");
    // The three people cover an ordinary id, a negative id with markup in the name, and an id
    // without a name.
    const QString likes = Utils::markedLikesText(
        {{2001, QStringLiteral("李老师")}, {-7, hostile}, {2002, QString()}});
    // The full-width comma stands between anchors and not after the last. A person without a name
    // still gets an anchor, with an empty label, so nobody drops out of the list.
    EXPECT_EQ(likes, QStringLiteral("<a href=USER:2001>李老师</a>，<a href=USER:-7>")
                         + Utils::escapeStringWithString(hostile)
                         + QStringLiteral("</a>，<a href=USER:2002></a>"));
    // Qt treats a null and an empty QString as equal, so this asks for no text and not for a null
    // string.
    EXPECT_EQ(Utils::markedLikesText({}), QString());
    // Only the link markup itself carries angle brackets: two for each of the three anchors.
    EXPECT_EQ(likes.count(QLatin1Char('<')), 6);

    // Without a person replied to, the line is the author, a colon and the text. The phone rule
    // counts from the start of the comment's own text: the number is linked although the author's
    // name stands before it.
    EXPECT_EQ(Utils::markedCommentText(2001, QStringLiteral("</a>"), std::nullopt,
                                       QStringLiteral("13812345678 <i>好</i>")),
              QStringLiteral("<a href=USER:2001>") + Utils::escapeStringWithString(QStringLiteral("</a>"))
                  + QStringLiteral("</a>:<a href=TEL:13812345678>13812345678</a> ")
                  + Utils::escapeStringWithString(QStringLiteral("<i>好</i>")));
    // With a second person, 回复 joins the two anchors, and the colon comes after the second one.
    EXPECT_EQ(Utils::markedCommentText(2001, QStringLiteral("王"),
                                       QPair<qint64, QString>(3002, QStringLiteral("张")),
                                       QStringLiteral("见 http://a.cn")),
              QStringLiteral("<a href=USER:2001>王</a>回复<a href=USER:3002>张</a>:见 "
                             "<a href=URL:http://a.cn>http://a.cn</a>"));
}

TEST(UtilsTextTest, LinkDispatchRule)
{
    using Kind = QEVLinkTarget::Kind;
    // A target holds the kind, the text after the prefix and a user id, which stays 0 for the
    // kinds that are not users. An empty pair of braces is a default target, the answer to an
    // ignored link.
    const struct {
        QString link;
        QEVLinkTarget target;
    } cases[] = {
        {QStringLiteral("URL:http://a.cn/p?x=1"), {Kind::Url, QStringLiteral("http://a.cn/p?x=1"), 0}},
        {QStringLiteral("URL:a:b"), {Kind::Url, QStringLiteral("a:b"), 0}},
        {QStringLiteral("TEL:13812345678"), {Kind::Tel, QStringLiteral("13812345678"), 0}},
        {QStringLiteral("TEL:1"), {Kind::Tel, QStringLiteral("1"), 0}},
        {QStringLiteral("USER:2001"), {Kind::User, QStringLiteral("2001"), 2001}},
        {QStringLiteral("USER:-5"), {Kind::User, QStringLiteral("-5"), -5}},
        {QStringLiteral("USER:9223372036854775807"),
         {Kind::User, QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max()}},
        // Ignored: four characters or fewer, no ":", another kind, a user id that is no number.
        {QStringLiteral("URL:"), {}},
        {QStringLiteral("TEL"), {}},
        {QString(), {}},
        {QStringLiteral("USER2001"), {}},
        {QStringLiteral("FTP:a.cn"), {}},
        {QStringLiteral("url:http://a.cn"), {}},
        {QStringLiteral("USER:"), {}},
        {QStringLiteral("USER:12ab"), {}},
        {QStringLiteral("USER:9223372036854775808"), {}},
    };
    // The first colon ends the prefix, so "URL:a:b" keeps "a:b". Prefixes are case-sensitive:
    // "url:" is ignored. "TEL:1" has five characters, just enough, and "USER:" has five as well
    // but fails for want of a number. An id of 9223372036854775808 is one above the largest
    // qint64, so it is refused and not wrapped round.
    for (const auto& c : cases)
        EXPECT_EQ(Utils::linkTargetFromText(c.link), c.target) << c.link.toStdString();
}

TEST(UtilsTextTest, ReplacesFoundStringsInOrder)
{
    // The format has two marks, and both receive the same found string.
    const QString format = QStringLiteral("[%@|%@]");
    // The search goes on behind the last match: the first x is found at index 2, the next at 6. In
    // the following case "b" is found at index 1 of "ab", so "a" at index 0 already lies behind
    // the search and is passed over, as is the empty string.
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
    // The index is the relation code. Codes 0 and 7 share the general title, which is also the
    // answer to a code outside the table.
    const char* titles[] = {"家长", "爸爸", "妈妈", "爷爷", "奶奶", "姥爷", "姥姥", "家长"};
    // The bound has to match the last index of titles; a new title needs both changed.
    for (int code = 0; code <= 7; ++code)
        EXPECT_EQ(Utils::stringWithRelation(qint8(code)), QString::fromUtf8(titles[code]));
    // Tested apart from the loop, since -1 cannot index the array.
    EXPECT_EQ(Utils::stringWithRelation(-1), QStringLiteral("家长"));
}

TEST(UtilsTextTest, AvatarAddressForms)
{
    // The field stores one address, or a big and a small one joined by "#", the big one first.
    struct Case {
        const char* field;
        const char* small;
        const char* big;
    };
    // With no "#" the one address serves both sizes, but a "#" with nothing after it leaves the
    // small one empty and does not fall back to the big one. In "a#b#c" the third part is ignored.
    const Case cases[] = {
        {"http://h/big.jpg#http://h/small.jpg", "http://h/small.jpg", "http://h/big.jpg"},
        {"http://h/one.jpg", "http://h/one.jpg", "http://h/one.jpg"},
        {"a#b#c", "b", "a"},
        {"", "", ""},
        {"http://h/big.jpg#", "", "http://h/big.jpg"},
        {"http://h/a b.jpg", "", ""}, // not a valid address
    };
    for (const Case& c : cases) {
        // An invalid QUrl turns into an empty string, so the row with a space in its address
        // compares like an empty field.
        EXPECT_EQ(Utils::smallAvatarURLFromURLString(QString::fromUtf8(c.field)).toString(),
                  QString::fromUtf8(c.small))
            << c.field;
        EXPECT_EQ(Utils::bigAvatarURLFromURLString(QString::fromUtf8(c.field)).toString(),
                  QString::fromUtf8(c.big))
            << c.field;
    }
}

} // namespace
