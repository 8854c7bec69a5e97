/*
 * Known-answer tests for RC4 with Base64 output, reached through Encrypt and through
 * MenlioThirdPart. The expected strings pin the padding, the use of only the low byte of each
 * UTF-16 unit, and the limit of 256 key units. A change in one of these rules changes the output,
 * so the other side of the exchange could no longer read it.
 */
#include "network/Encrypt.h"
#include "network/MenlioThirdPart.h"

#include <gtest/gtest.h>

namespace {

// Expected values computed with an independent RC4 in Python's standard library.
struct Rc4Case {
    const char* key;
    QString text;
    const char* base64;
};

const QString kPartnerKey = QStringLiteral("Pk7w2QeR9tXb4Lm1");

} // namespace

TEST(EncryptTest, KnownAnswersAndPadding)
{
    // Texts of one, two and three characters give the three Base64 endings: two, one and no
    // padding signs. Empty text gives an empty string.
    const Rc4Case cases[] = {
        {"Key", QStringLiteral("Plaintext"), "u/MW6NlArwrT"},
        {"Pk7w2QeR9tXb4Lm1", QStringLiteral("10001"), "BT4osHA="},
        {"Pk7w2QeR9tXb4Lm1", QStringLiteral("1"), "BQ=="},
        {"Pk7w2QeR9tXb4Lm1", QStringLiteral("12"), "BTw="},
        {"Pk7w2QeR9tXb4Lm1", QStringLiteral("123"), "BTwr"},
        {"Pk7w2QeR9tXb4Lm1", QString(), ""},
    };
    for (const Rc4Case& c : cases) {
        EXPECT_EQ(Encrypt::encryptionRC4(c.text, QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.base64))
            << c.key << " / " << qPrintable(c.text);
    }
    // The key stream restarts at every call.
    EXPECT_EQ(MenlioThirdPart::EncryptionRC4_(QStringLiteral("10001"), kPartnerKey),
              MenlioThirdPart::EncryptionRC4_(QStringLiteral("10001"), kPartnerKey));
}

TEST(EncryptTest, OneByteForEachUtf16UnitOfTextAndKey)
{
    // U+4E2D contributes 0x2D, the hyphen-minus, to the text.
    EXPECT_EQ(Encrypt::encryptionRC4(QStringLiteral("a\u4E2Db"), kPartnerKey),
              QStringLiteral("VSN6"));
    EXPECT_EQ(Encrypt::encryptionRC4(QStringLiteral("a-b"), kPartnerKey), QStringLiteral("VSN6"));
    // The same holds for the key: U+4B4B gives 'K'.
    EXPECT_EQ(Encrypt::encryptionRC4(QStringLiteral("Plaintext"), QStringLiteral("\u4B4Bey")),
              QStringLiteral("u/MW6NlArwrT"));
}

TEST(EncryptTest, KeyBeyond256UnitsIsCut)
{
    QString key;
    // As 7 is odd, the formula yields each value from 0 to 255 once. At i = 219 it gives 1536 %
    // 256 = 0, so a key read only up to its first null would fail here.
    for (int i = 0; i < 256; ++i)
        key.append(QChar(ushort((i * 7 + 3) % 256)));
    EXPECT_EQ(Encrypt::encryptionRC4(QStringLiteral("hello"), key), QStringLiteral("CZbkldY="));
    EXPECT_EQ(Encrypt::encryptionRC4(QStringLiteral("hello"), key + QStringLiteral("tail")),
              QStringLiteral("CZbkldY="));
}
