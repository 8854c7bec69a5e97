#include "foundation/QEVUserToken.h"
#include "foundation/Utils.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("000102030405060708090a0b0c0d0e0f");

QEVUserTokenFields parent()
{
    return {QStringLiteral("奥维亚"), QStringLiteral("13800000000"), 9007199254740993LL,
            QStringLiteral("http://img/b.png#http://img/s.png")};
}

} // namespace

TEST(QEVUserTokenTest, CipherAndTokenReadBack)
{
    // From `openssl enc -aes-128-cbc` with the key as IV, then URL-safe Base64 without padding.
    EXPECT_EQ(Utils::webSafeAES256EncryptWithPlainText(QStringLiteral("hello"), kKey, kKey),
              QStringLiteral("Hf6DbfcOiTEKlwox-jNR_Q"));

    const std::optional<QString> token = QEVUserToken::make(parent(), kKey);
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->contains(QLatin1Char('=')));
    EXPECT_FALSE(token->contains(QLatin1Char('+')) || token->contains(QLatin1Char('/')));
    const std::optional<QJsonObject> read = QEVUserToken::read(*token, kKey);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 6);
    EXPECT_EQ(read->value(QStringLiteral("province")).toString(), QStringLiteral("奥维亚"));
    EXPECT_EQ(read->value(QStringLiteral("role")).toInt(), 2);
    EXPECT_EQ(read->value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
    EXPECT_EQ(read->value(QStringLiteral("mobile")).toString(), QStringLiteral("13800000000"));
    // A 64-bit id past double precision survives as a JSON number.
    EXPECT_TRUE(read->value(QStringLiteral("uid")).isDouble());
    EXPECT_EQ(read->value(QStringLiteral("uid")).toInteger(), 9007199254740993LL);
    EXPECT_EQ(read->value(QStringLiteral("avatarurl")).toString(), parent().avatarURL);
    // Pretty-printed: one member a line.
    EXPECT_GE(QEVUserToken::json(parent()).count('\n'), 7);

    // A guest's empty texts stay texts.
    const std::optional<QJsonObject> guest =
        QEVUserToken::read(QEVUserToken::make({}, kKey).value(), kKey);
    ASSERT_TRUE(guest.has_value());
    EXPECT_TRUE(guest->value(QStringLiteral("province")).isString());
    EXPECT_EQ(guest->value(QStringLiteral("uid")).toInteger(), 0);

    EXPECT_FALSE(QEVUserToken::make(parent(), QStringLiteral("not a key")).has_value());
    EXPECT_FALSE(QEVUserToken::read(QStringLiteral("Hf6DbfcOiTEKlwox-jNR_Q"), kKey).has_value());
    EXPECT_FALSE(QEVUserToken::read(QStringLiteral("%%%"), kKey).has_value());
}

TEST(QEVUserTokenTest, AddressesKeepTheirTextBeforeTheToken)
{
    struct Case {
        QString address;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("http://h/p"), QStringLiteral("http://h/p/sid/T")},
        {QStringLiteral("http://h/p/"), QStringLiteral("http://h/p//sid/T")},
        {QStringLiteral("http://h/p?a=1&b=2"), QStringLiteral("http://h/p?a=1&b=2/sid/T")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEVUserToken::addressWithToken(c.address, QStringLiteral("T")), c.expected)
            << c.address.toStdString();
    // A token that cannot be built leaves "/sid/" with nothing after it.
    EXPECT_EQ(QEVUserToken::addressWithUserToken(QStringLiteral("http://h/p"), parent(),
                                                 QStringLiteral("bad")),
              QStringLiteral("http://h/p/sid/"));
}

TEST(QEVUserTokenTest, LogLinesNeverHoldTheToken)
{
    const QString token = QEVUserToken::make(parent(), kKey).value();
    const QString line = QEVUserToken::redacted(
        QEVUserToken::addressWithToken(QStringLiteral("http://h/p?a=1"), token));
    EXPECT_FALSE(line.contains(token));
    EXPECT_EQ(line, QStringLiteral("http://h/p?a=1/sid/***"));
    EXPECT_EQ(QEVUserToken::redacted(QStringLiteral("http://h/a/sid/") + token
                                     + QStringLiteral("#top")),
              QStringLiteral("http://h/a/sid/***#top"));
    EXPECT_EQ(QEVUserToken::redacted(QStringLiteral("http://h/plain")),
              QStringLiteral("http://h/plain"));
}

TEST(QEVUserTokenTest, OnlyTheExactSchemeHostAndPortOfABaseGetTheToken)
{
    const QList<QUrl> bases = {QUrl(QStringLiteral("http://portal.falen.test")),
                               QUrl(QStringLiteral("http://127.0.0.1:18080")),
                               QUrl(QStringLiteral("https://secure.falen.test/apps"))};
    struct Case {
        const char* url;
        bool onService;
    };
    const Case cases[] = {
        {"http://portal.falen.test/apps/index", true},
        {"http://PORTAL.falen.test:80/x", true},
        {"https://secure.falen.test/other/path?q=1", true},
        {"https://secure.falen.test:443/x", true},
        {"http://127.0.0.1:18080/web/share", true},
        // Another scheme: the token would travel in clear text, or to another server.
        {"https://portal.falen.test/x", false},
        {"http://secure.falen.test/x", false},
        {"ftp://portal.falen.test/x", false},
        // Another port, also where the base names none.
        {"http://portal.falen.test:8080/x", false},
        {"http://127.0.0.1:18081/partner", false},
        {"http://127.0.0.1/x", false},
        {"https://secure.falen.test:8443/x", false},
        // Other hosts that look alike.
        {"http://www.portal.falen.test/x", false},
        {"http://falen.test/x", false},
        {"http://portal.falen.test.evil/x", false},
        {"http://evil.example/?portal.falen.test", false},
        // A user name or password in the link.
        {"http://portal.falen.test@evil.example/x", false},
        {"http://user:secret@portal.falen.test/x", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEVUserToken::isOnOriginOf(QUrl(QString::fromLatin1(c.url)), bases), c.onService)
            << c.url;
}
