#pragma once

#include <QMap>
#include <QString>

class QDateTime;
struct QEVWeChatPayRequest;

//! Starts WeChat app payments: builds the pay request for a prepay order the merchant created,
//! signs it with the merchant's API key and hands it to WeChat. The result comes back later as
//! "QEVWXPayStateNotify". One shared, stateless instance.
class QEVWXHandler {
public:
    //! What the pay request's package says.
    static constexpr char kPackage[] = "Sign=WXPay";
    static constexpr int kNonceLength = 32;

    static QEVWXHandler& handler();

    //! Builds, signs and sends the pay request for the prepay id now; returns the empty text.
    QString appOrderWithPrePayId(const QString& prepayId);
    //! The signed pay request at `now` (seconds since 1970, fractions cut off), with a new nonce
    //! and the configured WeChat app id, merchant partner id and API key.
    static QEVWeChatPayRequest payRequestWithPrePayId(const QString& prepayId,
                                                      const QDateTime& now);
    //! 32 characters of [0-9a-z] from the system's secure random source.
    static QString generate32BitRandomString();
    //! name=value& for every parameter in ascending name order, then "key=" and the key; the MD5
    //! of that text as 32 upper-case hex digits. Values go in as they are, unescaped.
    static QString generateSignWithDictionary(const QMap<QString, QString>& parameters,
                                              const QString& appKey);

private:
    QEVWXHandler() = default;
};
