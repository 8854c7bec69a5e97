/*
 * Derives identifiers, digests, signatures and AES-CBC text encryption for the rest of the
 * program. Text goes in as UTF-8 and comes out as hex or Base64; a decrypt runs the same steps
 * backwards and ends with a strict UTF-8 check. The key and IV arrive as hex text, are turned into
 * 16 bytes each, and go to a cipher whose functions are looked up at run time. Failures travel
 * back as an empty optional, so a caller can tell them from an empty text. The two request
 * signatures read the same configured key but use it differently.
 */
#include "foundation/FalenConfig.h"
#include "foundation/QEVBase64.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVSharedLibrary.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/Utils.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringDecoder>
#include <QUuid>

#include <openssl/evp.h>

#include <memory>

namespace {

// The signing key of requests, also the frame key of the connection (same row, same value).
const QString kSigningKeyName = QStringLiteral("crypto/frameKey");

// Cuts at the first NUL, so "ab", NUL, "cd" is hashed as "ab", just as a C string would be.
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

// Counts digits and passes over other characters, as getPtr does, so separators in a key do not
// change the count.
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
    // getPtr alone would accept a shorter text and leave the rest zero, so the exact count is
    // checked first.
    return hexDigitCount(text) == 32 && Utils::getPtr(out, text);
}

// The crypto library's cipher, loaded with the first use: the program does not link the library,
// whose loading and relocation a start would otherwise pay for before its first screen.
struct CipherLibrary {
    EVP_CIPHER_CTX* (*contextNew)() = nullptr;
    void (*contextFree)(EVP_CIPHER_CTX*) = nullptr;
    const EVP_CIPHER* (*aes128Cbc)() = nullptr;
    int (*init)(EVP_CIPHER_CTX*, const EVP_CIPHER*, ENGINE*, const unsigned char*,
                const unsigned char*, int) = nullptr;
    int (*update)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int) = nullptr;
    int (*final)(EVP_CIPHER_CTX*, unsigned char*, int*) = nullptr;

    // One pointer can speak for all of them, because cipherLibrary() hands out either a full set
    // or an empty one.
    bool isLoaded() const { return final != nullptr; }
};

using QEVSharedLibrary::resolve;

// Loaded once, by whichever thread asks first; nothing is set unless every function is found.
const CipherLibrary& cipherLibrary()
{
    // A failed load is kept as well: later calls get the same empty set without another attempt or
    // another warning.
    static const CipherLibrary loaded = [] {
        // Destroying a QLibrary does not unload the library, so the pointers outlive this local
        // object.
        QLibrary library(QStringLiteral(FALEN_CRYPTO_LIBRARY));
        CipherLibrary l;
        if (library.load() && resolve(library, "EVP_CIPHER_CTX_new", l.contextNew)
            && resolve(library, "EVP_CIPHER_CTX_free", l.contextFree)
            && resolve(library, "EVP_aes_128_cbc", l.aes128Cbc)
            && resolve(library, "EVP_CipherInit_ex", l.init)
            && resolve(library, "EVP_CipherUpdate", l.update)
            && resolve(library, "EVP_CipherFinal_ex", l.final))
            return l;
        qCWarning(lcFalen) << "no cipher: the crypto library cannot be loaded:"
                           << library.errorString();
        return CipherLibrary();
    }();
    return loaded;
}

// unique_ptr skips the deleter for null, and a context exists only once the library is loaded, so
// contextFree is set whenever this runs.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { cipherLibrary().contextFree(ctx); }
};

// Turns the hex texts into bytes for Utils::AES128CBC. Nothing comes back if either text is not
// exactly 32 hex digits or the cipher fails.
std::optional<QByteArray> aes128Cbc(bool encrypt, const QByteArray& input, const QString& ivText,
                                    const QString& keyText)
{
    std::array<quint8, 16> iv{};
    std::array<quint8, 16> key{};
    if (!formKey(iv, ivText) || !formKey(key, keyText))
        return std::nullopt;
    // The order changes here: the text functions take the IV before the key, AES128CBC takes the
    // key first.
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
    // The flags must agree with those the decrypting functions pass to their decoders: false for
    // web-safe text, true for the standard alphabet.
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
    // Stateless makes a sequence cut off at the end an error, instead of being held back for a
    // next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to a QString; with auto here, hasError()
    // would be asked before anything was decoded.
    QString text = decoder.decode(*plain);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Returns the stored identifier, or makes one on the first call and stores it, so later calls
// repeat it. It is an MD5 in upper-case hex, 32 characters without hyphens.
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

// The digits are upper case, unlike those of sha256Hex; whoever compares or stores them must keep
// to one case.
QString Utils::md5(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(utf8UpToNul(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString Utils::sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An HMAC-SHA1 of the text up to its first NUL, given as Base64 of the 20 raw bytes rather than of
// their hex digits.
QString Utils::stringWithQPHEncrypt(const QString& text)
{
    // The key is the constant's first 16 bytes (it is 16 characters long).
    const QByteArray key = FalenConfig::instance().bytes(kSigningKeyName).left(16);
    return QEVBase64::stringByEncodingData(QMessageAuthenticationCode::hash(
        utf8UpToNul(text), key, QCryptographicHash::Sha1));
}

// A plain SHA-256 over the parameters followed by the whole key, not cut to 16 bytes as above. The
// order of the two is part of the signature, and so is the order of the parameters within the
// text.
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

// Runs one whole message through AES-128-CBC with the library's default padding; the other
// encrypting and decrypting functions end here.
std::optional<QByteArray> Utils::AES128CBC(bool encrypt, const QByteArray& input,
                                           const QByteArray& key, const QByteArray& iv)
{
    const CipherLibrary& cipher = cipherLibrary();
    // The library reads 16 bytes from each pointer without knowing its length, so the sizes are
    // checked first. The function pointers are null unless the library is loaded.
    if (key.size() != 16 || iv.size() != 16 || !cipher.isLoaded())
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(cipher.contextNew());
    if (!ctx
        || cipher.init(ctx.get(), cipher.aes128Cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0)
            != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting: 20 bytes become 32, and 16 become 32 too. The
    // extra block gives room for that.
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    // The final step writes behind what update wrote, and when decrypting it also checks the
    // padding, so a damaged text or a wrong key mostly fails here.
    if (cipher.update(ctx.get(), dest, &written,
                      reinterpret_cast<const unsigned char*>(input.constData()),
                      static_cast<int>(input.size()))
            != 1
        || cipher.final(ctx.get(), dest + written, &last) != 1)
        return std::nullopt;
    // Decrypting drops the padding, so the real length is known only now; the bytes beyond it were
    // never initialized.
    out.truncate(written + last);
    return out;
}

// Reads hex digits in pairs, skipping other characters. Fewer than 32 digits fill the front and
// leave zeros behind: "abc" gives ab, c0, then zeros.
bool Utils::getPtr(std::array<quint8, 16>& destination, const QString& hexText)
{
    destination.fill(0);
    // A 33rd digit would be written past the end of the 16 bytes.
    if (hexDigitCount(hexText) > 32)
        return false;
    int digits = 0;
    for (const QChar c : hexText) {
        const int v = hexValue(c);
        if (v < 0)
            continue;
        quint8& byte = destination[digits / 2];
        // The first digit of a pair sets the high half, the second is added below it: "7f" gives
        // 0x70, then 0x7f.
        byte = (digits % 2 == 0) ? quint8(v << 4) : quint8(byte | v);
        ++digits;
    }
    return true;
}
