#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

//! Stateless helpers of the whole client: the documents folders and media file names, device
//! identity, digests, request signing and the AES text cipher.
class Utils {
public:
    Utils() = delete;

    // Folders and files -------------------------------------------------------------------------

    //! Path of a file inside documents/"Users" (created when absent).
    static QString usersFilePath(const QString& fileName);
    //! Path inside documents/"Cache" of the argument's last "/" component. A component that could
    //! name the folder itself or leave it ("", ".", "..", a separator or NUL in it) is replaced by
    //! a name hashed from the whole argument, so the result is always a plain file in the cache.
    static QString cachePathForMedia(const QString& nameOrAddress);
    //! A new cache path "<seconds since 1970 with six decimals>.webp" (now).
    static QString createImagePathForWebP();
    //! A new cache path "<seconds since 1970 with six decimals>.jpg" (now).
    static QString createImagePathForJPG();
    //! The text after the last "/", or the whole text when it has none.
    static QString fileNameByPath(const QString& path);
    //! Path of a bundled resource "name.type", or an empty text when there is none.
    static QString resourceFilePath(const QString& name, const QString& type);
    //! Deletes documents/"Cache" with everything in it.
    static void clearMediaCache();
    //! Deletes documents/"Users" with every database in it.
    static void clearAllSqlite();

    // Digests and signatures --------------------------------------------------------------------

    //! MD5 of the UTF-8 bytes (up to the first NUL) as 32 upper-case hex digits.
    static QString md5(const QString& text);
    //! SHA-256 of the bytes as 64 lower-case hex digits.
    static QString sha256Hex(const QByteArray& bytes);
    //! HMAC-SHA1 of the UTF-8 bytes (up to the first NUL) under the signing key
    //! ("crypto/frameKey"), standard Base64 with padding (28 characters).
    static QString stringWithQPHEncrypt(const QString& text);
    //! SHA-256 of the parameter text followed by the signing key, 64 lower-case hex digits.
    static QString signForGetAppUnreadParaString(const QString& parameters);

    // AES-128-CBC with PKCS#7 padding; key and IV as texts of 32 hex digits -----------------------

    //! Standard Base64 with padding of the cipher text; nothing on a cipher error or a key or IV
    //! text that is not 32 hex digits.
    static std::optional<QString> AES256EncryptWithPlainText(const QString& plainText,
                                                             const QString& iv, const QString& key);
    //! The plain text of standard Base64 cipher text (padding required); nothing when it does not
    //! decode, decrypt or read as UTF-8.
    static std::optional<QString> AES256DecryptWithCiphertext(const QString& cipherText,
                                                              const QString& iv, const QString& key);
    //! URL-safe Base64 without padding of the cipher text.
    static std::optional<QString> webSafeAES256EncryptWithPlainText(const QString& plainText,
                                                                    const QString& iv,
                                                                    const QString& key);
    //! The plain text of URL-safe Base64 cipher text (padding optional).
    static std::optional<QString> webSafeAES256DecryptWithCipherText(const QString& cipherText,
                                                                     const QString& iv,
                                                                     const QString& key);
    //! Hex text to 16 bytes: digit pairs fill bytes in order, other characters are skipped, bytes
    //! past the digits stay zero. False (and all zero) when the digits would not fit in 16 bytes.
    static bool getPtr(std::array<quint8, 16>& destination, const QString& hexText);
};
