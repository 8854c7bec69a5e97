#include "foundation/FalenConfig.h"
#include "foundation/QEVBase64.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/Utils.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace {

// The signing key of requests, also the frame key of the connection (same row, same value).
const QString kSigningKeyName = QStringLiteral("crypto/frameKey");

QByteArray utf8UpToNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return (nul < 0 ? text : text.left(nul)).toUtf8();
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int hexDigitCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text)
        n += hexValue(c) >= 0 ? 1 : 0;
    return n;
}

// Every caller passes 32 hex digits; anything else would be a key other than the one meant.
bool formKey(std::array<quint8, 16>& out, const QString& text)
{
    return hexDigitCount(text) == 32 && Utils::getPtr(out, text);
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<QByteArray> aes128Cbc(bool encrypt, const QByteArray& input, const QString& ivText,
                                    const QString& keyText)
{
    std::array<quint8, 16> iv{};
    std::array<quint8, 16> key{};
    if (!formKey(iv, ivText) || !formKey(key, keyText))
        return std::nullopt;
    return Utils::AES128CBC(encrypt, input,
                            QByteArray(reinterpret_cast<const char*>(key.data()), 16),
                            QByteArray(reinterpret_cast<const char*>(iv.data()), 16));
}

std::optional<QString> encryptText(const QString& plainText, const QString& iv,
                                   const QString& key, bool webSafe)
{
    const auto cipher = aes128Cbc(true, plainText.toUtf8(), iv, key);
    if (!cipher)
        return std::nullopt;
    return webSafe ? QEVBase64::stringByWebSafeEncodingData(*cipher, false)
                   : QEVBase64::stringByEncodingData(*cipher, true);
}

std::optional<QString> decryptText(const std::optional<QByteArray>& cipher, const QString& iv,
                                   const QString& key)
{
    // Text that is not Base64 is refused outright rather than deciphered as nothing.
    if (!cipher)
        return std::nullopt;
    const auto plain = aes128Cbc(false, *cipher, iv, key);
    if (!plain)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*plain);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString Utils::UUID()
{
    QEVUserDefaults& defaults = QEVUserDefaults::standardUserDefaults();
    const QString stored = defaults.stringForKey(QEVUserDefaults::kUUIDKey);
    if (!stored.isEmpty())
        return stored;
    const QString made = md5(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    defaults.setObject(made, QEVUserDefaults::kUUIDKey);
    return made;
}

QString Utils::md5(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(utf8UpToNul(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString Utils::sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString Utils::stringWithQPHEncrypt(const QString& text)
{
    // The key is the constant's first 16 bytes (it is 16 characters long).
    const QByteArray key = FalenConfig::instance().bytes(kSigningKeyName).left(16);
    const QByteArray data = utf8UpToNul(text);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.constData(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), mac,
              &length))
        return {};
    return QEVBase64::stringByEncodingData(
        QByteArray(reinterpret_cast<const char*>(mac), static_cast<int>(length)));
}

QString Utils::signForGetAppUnreadParaString(const QString& parameters)
{
    return sha256Hex(parameters.toUtf8() + FalenConfig::instance().bytes(kSigningKeyName));
}

std::optional<QString> Utils::AES256EncryptWithPlainText(const QString& plainText,
                                                         const QString& iv, const QString& key)
{
    return encryptText(plainText, iv, key, false);
}

std::optional<QString> Utils::AES256DecryptWithCiphertext(const QString& cipherText,
                                                          const QString& iv, const QString& key)
{
    return decryptText(QEVBase64::decodeString(cipherText, true), iv, key);
}

std::optional<QString> Utils::webSafeAES256EncryptWithPlainText(const QString& plainText,
                                                                const QString& iv,
                                                                const QString& key)
{
    return encryptText(plainText, iv, key, true);
}

std::optional<QString> Utils::webSafeAES256DecryptWithCipherText(const QString& cipherText,
                                                                 const QString& iv,
                                                                 const QString& key)
{
    return decryptText(QEVBase64::webSafeDecodeString(cipherText, false), iv, key);
}

std::optional<QByteArray> Utils::AES128CBC(bool encrypt, const QByteArray& input,
                                           const QByteArray& key, const QByteArray& iv)
{
    if (key.size() != 16 || iv.size() != 16)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx
        || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                             reinterpret_cast<const unsigned char*>(key.constData()),
                             reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0)
            != 1)
        return std::nullopt;
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dest, &written,
                         reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size()))
            != 1
        || EVP_CipherFinal_ex(ctx.get(), dest + written, &last) != 1)
        return std::nullopt;
    out.truncate(written + last);
    return out;
}

bool Utils::getPtr(std::array<quint8, 16>& destination, const QString& hexText)
{
    destination.fill(0);
    if (hexDigitCount(hexText) > 32)
        return false;
    int digits = 0;
    for (const QChar c : hexText) {
        const int v = hexValue(c);
        if (v < 0)
            continue;
        quint8& byte = destination[digits / 2];
        byte = (digits % 2 == 0) ? quint8(v << 4) : quint8(byte | v);
        ++digits;
    }
    return true;
}
