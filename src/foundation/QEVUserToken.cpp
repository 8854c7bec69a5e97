/*
 * Turns user fields into an encrypted token, appends it to page addresses and reads it back.
 * Building goes from fields to JSON to cipher text, and read takes the same steps backwards with
 * the same key. Masking a token and comparing origins work on the address alone and need no key.
 */
#include "foundation/QEVUserToken.h"

#include "foundation/Utils.h"

#include <QJsonDocument>

namespace {

// Shared by addressWithToken and redacted, so what the one appends the other finds.
constexpr char kMarker[] = "/sid/";

// The scheme's port is only the fallback: an https address without a port gives 443 and so equals
// one that spells out 443.
int effectivePort(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QByteArray QEVUserToken::json(const QEVUserTokenFields& fields)
{
    // The service parses the text as JSON: member order and whitespace carry no meaning.
    const QJsonObject object{
        {QStringLiteral("province"), fields.province},
        {QStringLiteral("role"), 2},
        {QStringLiteral("platform"), QStringLiteral("ios")},
        {QStringLiteral("mobile"), fields.mobile},
        {QStringLiteral("uid"), fields.uid},
        {QStringLiteral("avatarurl"), fields.avatarURL},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QString> QEVUserToken::make(const QEVUserTokenFields& fields, const QString& keyHex)
{
    return Utils::webSafeAES256EncryptWithPlainText(QString::fromUtf8(json(fields)), keyHex,
                                                    keyHex);
}

std::optional<QJsonObject> QEVUserToken::read(const QString& token, const QString& keyHex)
{
    const std::optional<QString> text =
        Utils::webSafeAES256DecryptWithCipherText(token, keyHex, keyHex);
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString QEVUserToken::addressWithToken(const QString& address, const QString& token)
{
    if (address.isEmpty())
        return address;
    return address + QLatin1String(kMarker) + token;
}

QString QEVUserToken::addressWithUserToken(const QString& address,
                                           const QEVUserTokenFields& fields, const QString& keyHex)
{
    // When no token can be made, the address still gets the marker and ends in "/sid/".
    return addressWithToken(address, make(fields, keyHex).value_or(QString()));
}

QString QEVUserToken::redacted(const QString& address)
{
    QString out = address;
    qsizetype from = 0;
    while ((from = out.indexOf(QLatin1String(kMarker), from)) >= 0) {
        // sizeof counts the closing NUL, so 6 - 1 gives the marker's 5 characters.
        const qsizetype start = from + qsizetype(sizeof(kMarker)) - 1;
        qsizetype end = start;
        while (end < out.size() && out.at(end) != QLatin1Char('?') && out.at(end) != QLatin1Char('#'))
            ++end;
        if (end > start)
            out.replace(start, end - start, QStringLiteral("***"));
        // Going on behind this marker moves the search forward each round, so the loop ends, and a
        // further marker in the query or fragment is masked too.
        from = start;
    }
    return out;
}

bool QEVUserToken::isOnOriginOf(const QUrl& url, const QList<QUrl>& bases)
{
    // A service link never carries a user name or password; one that does is made to look like
    // a service address.
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    for (const QUrl& base : bases) {
        // Hosts are compared whole, so a subdomain of a base does not match. An empty list of
        // bases matches nothing.
        if (base.host().isEmpty()
            || base.scheme().compare(url.scheme(), Qt::CaseInsensitive) != 0
            || base.host().compare(url.host(), Qt::CaseInsensitive) != 0
            || effectivePort(base) != effectivePort(url))
            continue;
        return true;
    }
    return false;
}
