/*
 * Pins the two Base64 alphabets and how strict their decoders are. The standard encoder pads
 * unless told not to, the web-safe one when told to. The decoders likewise take a second argument
 * that demands padding, and return nullopt for bad text, so a failure can't be taken for empty
 * bytes.
 */
#include "foundation/QEVBase64.h"

#include <gtest/gtest.h>

namespace {

TEST(QEVBase64Test, EncodesBothAlphabetsWithAndWithoutPadding)
{
    EXPECT_TRUE(QEVBase64::stringByEncodingData({}).isEmpty());
    EXPECT_EQ(QEVBase64::stringByEncodingData("A"), QStringLiteral("QQ=="));
    EXPECT_EQ(QEVBase64::stringByEncodingData("A", false), QStringLiteral("QQ"));
    EXPECT_EQ(QEVBase64::stringByWebSafeEncodingData("A"), QStringLiteral("QQ"));
    EXPECT_EQ(QEVBase64::stringByWebSafeEncodingData("A", true), QStringLiteral("QQ=="));
    // These 24 bits split into the sextets 62, 63, 62, 63, the two values on which the alphabets
    // differ.
    const QByteArray bytes("\xfb\xff\xbf", 3);
    EXPECT_EQ(QEVBase64::stringByEncodingData(bytes), QStringLiteral("+/+/"));
    EXPECT_EQ(QEVBase64::stringByWebSafeEncodingData(bytes), QStringLiteral("-_-_"));
    EXPECT_EQ(QEVBase64::stringByEncodingData("hello"), QStringLiteral("aGVsbG8="));
}

TEST(QEVBase64Test, StandardDecoderIsStrict)
{
    struct Case {
        const char* text;
        std::optional<QByteArray> bytes;
    };
    // Blanks, tabs and line feeds are skipped, even between padding signs. In QR== the R is 17,
    // binary 010001, and its last four bits belong to no byte, so they must be zero. Text of
    // blanks alone is refused like the empty one.
    const Case cases[] = {
        {"QQ==", QByteArray("A")},
        {"QQ= =", QByteArray("A")},
        {" Q Q = = \n", QByteArray("A")},
        {"aGVsbG8=", QByteArray("hello")},
        {"aGVs\tbG8=", QByteArray("hello")},
        {"QQ", std::nullopt},     // padding required
        {"QR==", std::nullopt},   // bits beyond the last byte
        {"QQ=", std::nullopt},    // lone padding after two characters
        {"Q", std::nullopt},      // one character left over
        {"Q===", std::nullopt},
        {"QQ==QQ==", std::nullopt}, // data after padding
        {"QQ===", std::nullopt},
        {"aGVsbG8==", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"-_-_", std::nullopt},
        {"QQ\xc3\xa9=", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEVBase64::decodeString(QString::fromUtf8(c.text)), c.bytes) << c.text;
    EXPECT_EQ(QEVBase64::decodeString(QStringLiteral("QQ"), false), QByteArray("A"));
}

TEST(QEVBase64Test, WebSafeDecoderTakesOptionalPadding)
{
    EXPECT_EQ(QEVBase64::webSafeDecodeString(QStringLiteral("QQ")), QByteArray("A"));
    EXPECT_EQ(QEVBase64::webSafeDecodeString(QStringLiteral("QQ==")), QByteArray("A"));
    EXPECT_EQ(QEVBase64::webSafeDecodeString(QStringLiteral("-_-_")), QByteArray("\xfb\xff\xbf"));
    // Plus and slash are refused here: the web-safe decoder does not accept both alphabets.
    EXPECT_EQ(QEVBase64::webSafeDecodeString(QStringLiteral("+/+/")), std::nullopt);
    EXPECT_EQ(QEVBase64::webSafeDecodeString(QStringLiteral("Q")), std::nullopt);
    EXPECT_EQ(QEVBase64::webSafeDecodeString(QStringLiteral("QQ"), true), std::nullopt);
}

TEST(QEVBase64Test, RoundTripsEveryLength)
{
    QByteArray data;
    // Starts at 1 because no bytes encode to empty text, which the standard decoder refuses. The
    // 39 lengths cover each remainder by 3, and so each amount of padding; from n = 7 the product
    // passes 255 and wraps, 259 becoming 3.
    for (int n = 1; n < 40; ++n) {
        data.append(char(n * 37));
        EXPECT_EQ(QEVBase64::decodeString(QEVBase64::stringByEncodingData(data)), data);
        EXPECT_EQ(QEVBase64::webSafeDecodeString(QEVBase64::stringByWebSafeEncodingData(data)),
                  data);
    }
}

} // namespace
