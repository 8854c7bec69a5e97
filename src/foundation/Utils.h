#pragma once

#include "foundation/QEVThreadCpuDeadline.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class QColor;
class QFont;
class QImage;
class QSize;

//! What a tapped link of the link markup asks for: a web address, a phone number or a user.
struct QEVLinkTarget {
    enum class Kind { None, Url, Tel, User };
    Kind kind = Kind::None;
    //! The text after the kind's ":" (the address or the number; the user id as written).
    QString value;
    //! The user of a USER link.
    qint64 userId = 0;
    bool operator==(const QEVLinkTarget& other) const = default;
};

//! Stateless helpers of the whole client: the documents folders and media file names, device
//! identity, digests, request signing, the AES text cipher, text checks, links in message texts,
//! dates and relative times, WebP encoding and avatar addresses.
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
    //! Path inside documents/"Cache" of what was downloaded from an address: "<kind>-" and the
    //! SHA-1 of the whole address in hex, so files of the same name on two hosts stay apart.
    static QString cachePathForAddress(const QString& kind, const QByteArray& address);
    //! The cache file of a voice: a bare file name (a recording of the user's own) as it is, a
    //! downloaded voice by its whole address (cachePathForAddress), so that two hosts'
    //! ".../1.amr" do not share one file.
    static QString cachePathForVoice(const QString& nameOrAddress);
    //! Whether the path names a regular file inside documents/"Cache" once links and ".." are
    //! resolved: the files the client wrote itself.
    static bool isMediaCacheFile(const QString& path);
    //! Writes the bytes whole or not at all (a reader never finds half a file), readable by the
    //! user alone (0600) whatever the process's file mask. False, logged, when that failed.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);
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

    // Device identity --------------------------------------------------------------------------

    //! The device identifier: 32 upper-case hex digits, made once (MD5 of a random UUID's text)
    //! and kept in the user defaults under "UUID".
    static QString UUID();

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
    //! AES-128-CBC with PKCS#7 padding under a raw 16-byte key and IV; nothing on a cipher error
    //! (a bad padding, a length that is no multiple of 16) or a key or IV of another length.
    static std::optional<QByteArray> AES128CBC(bool encrypt, const QByteArray& input,
                                               const QByteArray& key, const QByteArray& iv);
    //! Hex text to 16 bytes: digit pairs fill bytes in order, other characters are skipped, bytes
    //! past the digits stay zero. False (and all zero) when the digits would not fit in 16 bytes.
    static bool getPtr(std::array<quint8, 16>& destination, const QString& hexText);

    // Alert sound --------------------------------------------------------------------------------

    //! Plays the alert sound the settings record names (notifySoundId).
    static void playSoundeffect();
    //! Where playSoundeffect() reads the chosen sound: the settings record lives above this layer
    //! and installs it when it starts; until then the first sound plays.
    static void setNotifySoundIdSource(std::function<qint64()> source);
    //! Plays alert sound number soundId of the sound settings screen's list (0 is the first).
    static void playSoundeffectWithSoundId(qint64 soundId);

    // Text ---------------------------------------------------------------------------------------

    //! The text without leading and trailing white space and line breaks.
    static QString trim(const QString& text);
    //! The last position at or before `position` that lies between two whole characters (a pair
    //! of code units, a letter with its marks and an emoji sequence are each one character).
    //! Only the text around the position is looked at, so a long text costs no more.
    static qsizetype characterBoundaryAtOrBefore(const QString& text, qsizetype position);
    //! The text when it has at most `length` code units, else its start up to a character
    //! boundary within `length` followed by "…".
    static QString textCutToLength(const QString& text, qsizetype length);
    //! True when the whole text is a mobile number ("^[1][3-8]+\d{9}").
    static bool validatePhone(const QString& text);
    //! True for one to eleven digits.
    static bool validateNumber(const QString& text);
    //! True for one or more word characters or ideographs U+4E00..U+9FA5.
    static bool validateName(const QString& text);
    //! True for a code unit the signature editor accepts: NUL, tab, line feed, carriage return,
    //! U+0020..U+D7FF and U+FF00..U+FFFD.
    static bool isSupportUChar(char16_t unit);
    //! The web links of the text, in order.
    static QStringList regexHttpFromText(const QString& text);
    //! The mobile numbers of the text; the pattern is anchored, so only one at the very start.
    static QStringList regexPhoneNumberFromText(const QString& text);
    //! The text with each found string, in order, replaced by the format (two "%@") filled with
    //! it twice. A string that does not occur after the previous one is skipped.
    static QString stringFromText(const QString& text, const QString& replaceFormat,
                                  const QStringList& strings);
    //! Every "<" and ">" replaced by a placeholder character, so typed text never becomes markup.
    static QString escapeStringWithString(const QString& text);
    //! The exact inverse of escapeStringWithString (used on text taken from between tags).
    static QString stringWithEscapeString(const QString& text);
    //! A message text made ready for the rich label: escaped, each web link wrapped in
    //! "<a href=URL:%@>%@</a>", then a leading mobile number in "<a href=TEL:%@>%@</a>".
    static QString markedLinkText(const QString& text);
    //! A name as a link to its user, "<a href=USER:<id>>name</a>"; the name is escaped first, so
    //! a name that looks like markup shows as typed and links nowhere else.
    static QString markedUserLinkText(qint64 userId, const QString& name);
    //! The likes line: each liker as markedUserLinkText, joined by "，".
    static QString markedLikesText(const QList<QPair<qint64, QString>>& likers);
    //! A comment row: "<writer>:<body>", or "<writer>回复<answered>:<body>" when `answered` is
    //! given; the names as markedUserLinkText, the body as markedLinkText.
    static QString markedCommentText(qint64 writerId, const QString& writerName,
                                     const std::optional<QPair<qint64, QString>>& answered,
                                     const QString& body);
    //! The one rule every host applies to a tapped link text: "KIND:value" with KIND one of URL,
    //! TEL or USER (a signed 64-bit decimal id). Texts of 4 characters or fewer, texts without
    //! ":", other kinds and user ids that are no number name nothing (Kind::None).
    static QEVLinkTarget linkTargetFromText(const QString& linkText);
    //! The parent title of a relation code ("爸爸" for 1 ... "姥姥" for 6, else "家长").
    static QString stringWithRelation(qint8 relation);

    // Dates --------------------------------------------------------------------------------------

    //! The date in a date-format pattern ("yyyy-MM-dd HH:mm:ss"), local time zone; "" for an
    //! invalid date.
    static QString stringFromDate(const QDateTime& date, const QString& format);
    //! The date a text gives in the pattern; nothing for an empty text or one that does not parse.
    static std::optional<QDateTime> dateFromString(const QString& text, const QString& format);
    //! Milliseconds since 1970 to a date.
    static QDateTime dateFromMS(qint64 milliseconds);
    //! A date to milliseconds since 1970.
    static qint64 date2MS(const QDateTime& date);
    //! Days (with fraction) from today's local midnight to the date: [0, 1) today, [-1, 0)
    //! yesterday.
    static double dayIntervalSinceToday(const QDateTime& date);
    static double dayIntervalSinceToday(const QDateTime& date, const QDateTime& now);
    //! The text a time label shows when its date is set: relative within 4.5 hours, "HH:mm",
    //! "昨天 HH:mm", "前天 HH:mm", "MM-dd HH:mm", "yyyy-MM-dd", or "MM-dd" for a future date.
    static QString timeLabelText(const QDateTime& date, const QDateTime& now);
    //! The refreshed text of a time label: "刚刚", "%d分钟前", "%d小时前" within 4.5 hours of the
    //! date either way; nothing (keep the shown text) beyond.
    static std::optional<QString> relativeTimeText(const QDateTime& date, const QDateTime& now);

    // Text width ---------------------------------------------------------------------------------

    //! True when the text on one line in the font is wider than the maximum.
    static bool isStringOutOfMaxLength(const QString& text, const QFont& font, float maxLength);
    //! 0 when the text fits, otherwise the overflow in steps of 15 points, rounded up.
    static int getIndentWithOriginString(const QString& text, const QFont& font, float maxLength);
    //! The same from a measured width.
    static int indentForWidth(qreal width, float maxLength);

    // Images and addresses -----------------------------------------------------------------------

    static QColor buttonColor();
    static QColor buttonRedColor();
    //! A 1 x 1 image filled with the colour.
    static QImage imageWithColor(const QColor& color);
    static QImage buttonColorImage();
    static QImage buttonRedColorImage();
    //! Lossy WebP at quality 75; nothing for a null or empty image or an encoder failure.
    static std::optional<QByteArray> dataInWebPWithImage(const QImage& image);
    //! What the scans of a progressive JPEG may cost before the rest is left unread.
    static constexpr std::chrono::milliseconds kJpegRefinementBudget{150};
    //! The picture the bytes hold, its format told by the bytes themselves (WebP, PNG, JPEG, GIF,
    //! BMP), never by a name or a server's word; nothing for anything else, for a damaged
    //! container or one whose work is out of proportion to its size (QEVPictureHeader), for a
    //! size beyond isDecodableSize and for bytes that do not decode. With `fitSide` above 0 a
    //! larger picture is read scaled down to fit a square of that side, decoded at about that
    //! size where the format allows (JPEG at a reduced scale, WebP scaled while decoding, a GIF's
    //! first frame averaged down as it decompresses), so neither its time nor its memory is that
    //! of the whole picture. A decode whose thread has run past `deadline` gives nothing: a
    //! JPEG's stops there, another format's is dropped when it ends.
    //! A progressive JPEG reads no further scans once its decode has used `refinementBudget` of
    //! the processor (its first scan is always read whole): it shows as far as it was refined.
    static std::optional<QImage> imageWithData(
        const QByteArray& data, int fitSide = 0, const QEVThreadCpuDeadline& deadline = {},
        std::chrono::milliseconds refinementBudget = kJpegRefinementBudget);
    static constexpr int kMaxImageSide = 6000;
    //! A camera's 24-megapixel picture: what one decode may take is bounded by this.
    static constexpr qint64 kMaxImagePixels = 6000 * 4000;
    //! Not empty, at most kMaxImageSide on a side and kMaxImagePixels in all.
    static bool isDecodableSize(const QSize& size);
    //! The small picture of an avatar field ("large#small" or one address); empty when the
    //! chosen text is not a valid address.
    static QUrl smallAvatarURLFromURLString(const QString& field);
    //! The large picture of an avatar field.
    static QUrl bigAvatarURLFromURLString(const QString& field);
};
