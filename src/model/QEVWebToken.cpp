/*
 * Decides which web addresses belong to the service and puts the signed-in user's token on those
 * alone. The accepted bases come from configuration and from the portal addresses in the settings
 * record. urlWithUserToken() checks an address against them first, and only on a match gathers the
 * user fields and the key.
 */
#include "model/QEVWebToken.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVUserToken.h"
#include "model/QEVSetting.h"

namespace {

// Bases of the service's own web pages. The photo-question partner's base is another company's
// and never gets the token.
constexpr const char* kServiceBaseKeys[] = {
    "web/portalBase",
    "server/httpBase",
    "server/pointsBase",
    "service/passwordResetBase",
};

QString tokenKey()
{
    return FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
}

} // namespace

QString QEVWebToken::portalBase()
{
    return FalenConfig::instance().string(QStringLiteral("web/portalBase"));
}

QList<QUrl> QEVWebToken::serviceBases()
{
    QList<QUrl> bases;
    for (const char* key : kServiceBaseKeys) {
        const QString base = FalenConfig::instance().string(QString::fromLatin1(key));
        // A key with no configured value adds no base, so an empty QUrl never reaches the origin
        // check.
        if (!base.isEmpty())
            bases << QUrl(base);
    }
    const QEVSetting* setting = QEVSetting::sharedSetting();
    // Read afresh on each call, so portal addresses set after start-up count from the next check
    // on.
    for (const QString& portal : {setting->appURL(), setting->pxURL()}) {
        if (!portal.isEmpty())
            bases << QUrl(portal);
    }
    return bases;
}

bool QEVWebToken::isServiceAddress(const QUrl& url)
{
    return QEVUserToken::isOnOriginOf(url, serviceBases());
}

QEVUserTokenFields QEVWebToken::signedInUserFields()
{
    const QEVSetting* setting = QEVSetting::sharedSetting();
    QEVUserTokenFields fields;
    fields.province = setting->province();
    fields.mobile = setting->phoneNumber();
    fields.uid = setting->userId();
    fields.avatarURL = setting->avatarURL();
    return fields;
}

QUrl QEVWebToken::urlWithUserToken(const QUrl& url)
{
    // This check must come before the token is built: a foreign address goes back exactly as it
    // came.
    if (!isServiceAddress(url))
        return url;
    return QUrl(QEVUserToken::addressWithUserToken(url.toString(QUrl::FullyEncoded),
                                                   signedInUserFields(), tokenKey()));
}
