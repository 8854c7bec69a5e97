#include "foundation/FalenConfig.h"
#include "foundation/Utils.h"

#include <gtest/gtest.h>

namespace {

// Expected values below come from `openssl enc -aes-128-cbc`, `openssl dgst` and Python's
// hashlib/base64, not from this code.
const QString kKey = QStringLiteral("fc75518cdf489814190497ac36fce675");
const QString kIv = QStringLiteral("00112233445566778899aabbccddeeff");

class UtilsCryptoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        FalenConfig::instance().set(QStringLiteral("crypto/frameKey"),
                                    QStringLiteral("A8fPxHMcgHSYA6BS"));
    }
    void TearDown() override { FalenConfig::resetForTesting(); }
};

TEST_F(UtilsCryptoTest, AesKnownAnswersInBothForms)
{
    struct Case {
        QString plain;
        QString standard;
        QString webSafe;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("OSzfF6s+JyCShlPf3t2HHA=="),
         QStringLiteral("OSzfF6s-JyCShlPf3t2HHA")},
        {QStringLiteral("hello"), QStringLiteral("/oVGw+R5yOSkI3UbrRySLg=="),
         QStringLiteral("_oVGw-R5yOSkI3UbrRySLg")},
        // 16 bytes gain a whole block of padding.
        {QStringLiteral("0123456789abcdef"),
         QStringLiteral("wL7OQXTLetk/xzBE1QKczxnClIX+BNwFAS64QuJR2J0="),
         QStringLiteral("wL7OQXTLetk_xzBE1QKczxnClIX-BNwFAS64QuJR2J0")},
        {QStringLiteral("家长密码123"), QStringLiteral("v9dqoKSBVck6U4uS2MgUzg=="), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::AES256EncryptWithPlainText(c.plain, kIv, kKey), c.standard) << c.plain.toStdString();
        EXPECT_EQ(Utils::AES256DecryptWithCiphertext(c.standard, kIv, kKey), c.plain);
        if (c.webSafe.isEmpty())
            continue;
        EXPECT_EQ(Utils::webSafeAES256EncryptWithPlainText(c.plain, kIv, kKey), c.webSafe);
        EXPECT_EQ(Utils::webSafeAES256DecryptWithCipherText(c.webSafe, kIv, kKey), c.plain);
    }
    EXPECT_EQ(Utils::AES256EncryptWithPlainText(QString(), kIv, kKey)->size(), 24);

    // The HTTP API's form: IV and key are the lower-case MD5 of the two seeds.
    const QString iv = Utils::md5(QStringLiteral("4e6a1389374ebacd483651a2b709deced7753cb7")).toLower();
    const QString key = Utils::md5(QStringLiteral("c6e6d8b9c809c2642e8cc53d5c4112a5")).toLower();
    EXPECT_EQ(iv, QStringLiteral("898d9fa7b2c1704b5655287a5c5e9fa4"));
    EXPECT_EQ(Utils::AES256EncryptWithPlainText(QStringLiteral("13800000000"), iv, key),
              QStringLiteral("iQtUpVMTYNFy/pTnFXQ9Jw=="));
    // The web-app token: one key text as key and IV.
    EXPECT_EQ(Utils::webSafeAES256EncryptWithPlainText(
                  QStringLiteral(R"({"uid":"42","mobile":"13800000000"})"), kKey, kKey),
              QStringLiteral("rEsBWHiKxnBcBxDklAVnqR9JX_SysRnD_wk8eH5-7PmcTmaaS4bz5_Lo3iYryHno"));
}

TEST_F(UtilsCryptoTest, DecryptionRefusesWhatItCannotRead)
{
    const QString cipher = *Utils::AES256EncryptWithPlainText(QStringLiteral("secret"), kIv, kKey);
    const QString otherKey = QStringLiteral("00000000000000000000000000000000");
    EXPECT_EQ(Utils::AES256DecryptWithCiphertext(cipher, kIv, otherKey), std::nullopt);
    EXPECT_EQ(Utils::AES256DecryptWithCiphertext(QStringLiteral("not base64!"), kIv, kKey),
              std::nullopt);
    EXPECT_EQ(Utils::AES256DecryptWithCiphertext(QStringLiteral("QUJD"), kIv, kKey), std::nullopt);
    // Web-safe text is not standard Base64 and the other way round.
    const QString webSafe = QStringLiteral("_oVGw-R5yOSkI3UbrRySLg");
    EXPECT_EQ(Utils::AES256DecryptWithCiphertext(webSafe, kIv, kKey), std::nullopt);
    EXPECT_EQ(Utils::webSafeAES256DecryptWithCipherText(QStringLiteral("/oVGw+R5yOSkI3UbrRySLg=="),
                                                        kIv, kKey),
              std::nullopt);
    // Valid padding but bytes that are not UTF-8: 0xFF encrypted under the same key.
    const QString notUtf8 = QStringLiteral("FJ1HvCMpk3YelZ7Ri2y75Q==");
    EXPECT_EQ(Utils::AES256DecryptWithCiphertext(notUtf8, kIv, kKey), std::nullopt);
}

TEST_F(UtilsCryptoTest, HexKeyTexts)
{
    std::array<quint8, 16> bytes{};
    const std::array<quint8, 16> ab{0xAB};
    EXPECT_TRUE(Utils::getPtr(bytes, QStringLiteral("ab")));
    EXPECT_EQ(bytes, ab);
    EXPECT_TRUE(Utils::getPtr(bytes, QStringLiteral("a-b")));
    EXPECT_EQ(bytes, ab);
    EXPECT_TRUE(Utils::getPtr(bytes, kIv));
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[15], 0xFF);
    // More digits than 16 bytes hold: refused, never written past the end.
    EXPECT_FALSE(Utils::getPtr(bytes, kIv + QStringLiteral("00")));
    EXPECT_EQ(bytes, (std::array<quint8, 16>{}));
    EXPECT_FALSE(Utils::getPtr(bytes, QString(4096, QLatin1Char('f'))));

    // The ciphers take exactly 32 digits for key and IV.
    for (const QString& bad : {QStringLiteral("ab"), kKey.left(31), kKey + QStringLiteral("a"),
                               QString(), QString(200, QLatin1Char('7'))}) {
        EXPECT_EQ(Utils::AES256EncryptWithPlainText(QStringLiteral("x"), kIv, bad), std::nullopt);
        EXPECT_EQ(Utils::webSafeAES256EncryptWithPlainText(QStringLiteral("x"), bad, kKey),
                  std::nullopt);
    }
    // Upper case and separators still give the same key.
    EXPECT_EQ(Utils::AES256EncryptWithPlainText(QStringLiteral("hello"),
                                                QStringLiteral("00112233-44556677-8899AABB-CCDDEEFF"),
                                                kKey.toUpper()),
              QStringLiteral("/oVGw+R5yOSkI3UbrRySLg=="));
}

TEST_F(UtilsCryptoTest, DigestsAndSignatures)
{
    EXPECT_EQ(Utils::md5(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(Utils::md5(QStringLiteral("张三")), QStringLiteral("615DB57AA314529AAA0FBE95B3E95BD3"));
    // Hashing stops at the first NUL character.
    EXPECT_EQ(Utils::md5(QStringLiteral("张三") + QChar(0) + QStringLiteral("x")),
              QStringLiteral("615DB57AA314529AAA0FBE95B3E95BD3"));
    EXPECT_EQ(Utils::sha256Hex("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    // The signed text is the request's fields sorted by name, joined as a query.
    EXPECT_EQ(Utils::stringWithQPHEncrypt(
                  QStringLiteral("app_key=abc&mobile=13800000000&time=1700000000")),
              QStringLiteral("tOCBH4FAPk9epn9sNA543sxgwhE="));
    EXPECT_EQ(Utils::stringWithQPHEncrypt(QStringLiteral("phone=13800000000&time=1")),
              QStringLiteral("pdU0nKajdkf/L5omrfnVx/cgjrY="));
    EXPECT_EQ(Utils::signForGetAppUnreadParaString(QStringLiteral("uid=42")),
              QStringLiteral("5beccbfc14d96ea3e6da4dd033f8a78b68696f324deb6e8773ddfbe36888d069"));

    // The key is configuration: another key gives another signature.
    FalenConfig::instance().set(QStringLiteral("crypto/frameKey"), QStringLiteral("0000000000000000"));
    EXPECT_NE(Utils::stringWithQPHEncrypt(QStringLiteral("phone=13800000000&time=1")),
              QStringLiteral("pdU0nKajdkf/L5omrfnVx/cgjrY="));
}

} // namespace
