#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

//! Who is looking at one of the service's web pages, as the user token carries it.
struct QEVUserTokenFields {
    QString province;
    QString mobile;
    qint64 uid = 0;
    QString avatarURL;
};

//! The user token the service's web applications read after "/sid/" in a page address: the user's
//! fields as JSON, AES-128-CBC under one 32-hex-digit key that is also the IV, in URL-safe Base64
//! without padding. Pure functions; the browser and the two web tabs build it the same way.
class QEVUserToken {
public:
    QEVUserToken() = delete;

    //! The six members ("province", "role" 2, "platform" "ios", "mobile", "uid" as a number,
    //! "avatarurl") as pretty-printed UTF-8 JSON.
    static QByteArray json(const QEVUserTokenFields& fields);
    //! The token; nothing when the key is not 32 hex digits or the cipher fails.
    static std::optional<QString> make(const QEVUserTokenFields& fields, const QString& keyHex);
    //! The JSON object a token carries; nothing when it does not decrypt or is no JSON object.
    static std::optional<QJsonObject> read(const QString& token, const QString& keyHex);

    //! "%1/sid/%2": the address text exactly as given (a trailing "/" or a query stays where it
    //! is), then the token. An empty address stays empty.
    static QString addressWithToken(const QString& address, const QString& token);
    //! addressWithToken with the token built from the fields; a token that cannot be built is
    //! the empty text.
    static QString addressWithUserToken(const QString& address, const QEVUserTokenFields& fields,
                                        const QString& keyHex);

    //! The address safe for a log line: whatever follows "/sid/" up to the next "?" or "#" is
    //! replaced by "***".
    static QString redacted(const QString& address);
    //! Whether url is an http(s) address of the same origin as one of the bases: the same
    //! scheme, host and port (a port left out is the scheme's own, 80 or 443). An address with a
    //! user name or password is none.
    static bool isOnOriginOf(const QUrl& url, const QList<QUrl>& bases);
};
