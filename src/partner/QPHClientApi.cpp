#include "partner/QPHClientApi.h"

#include "foundation/QEVLog.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVURLOpener.h"
#include "partner/QPHApiUtil.h"
#include "partner/QPHResponse.h"

#include <QRegularExpression>

namespace {

void refuse(const char* reason)
{
    qCWarning(lcFalen).noquote() << QStringLiteral("SendResponse Error: ") + QString::fromUtf8(reason);
}

} // namespace

QString QPHClientApi::apiVersion()
{
    return QPHApiUtil::apiVersion();
}

bool QPHClientApi::isPartnerScheme(const QString& appId)
{
    static const QRegularExpression plainScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    static const QStringList reserved = {
        QStringLiteral("http"), QStringLiteral("https"),  QStringLiteral("file"),
        QStringLiteral("tel"),  QStringLiteral("mailto"), QStringLiteral("data"),
        QStringLiteral("javascript")};
    return plainScheme.match(appId).hasMatch() && !reserved.contains(appId.toLower());
}

bool QPHClientApi::isAppInstalledWithAppID(const QString& appId)
{
    return isPartnerScheme(appId) && QEVPlatform::urlOpener()->canOpenURL(QUrl(appId + u':'));
}

bool QPHClientApi::sendResponse(const QPHResponse& response)
{
    const QString appId = response.appID.value_or(QString());
    if (appId.isEmpty()) {
        refuse("appID 不能为空");
        return false;
    }
    if (response.qphAppID.value_or(QString()).isEmpty()) {
        refuse("qphAppID 不能为空");
        return false;
    }
    if (response.type == 0) {
        refuse("type 没有指定");
        return false;
    }
    if (!isAppInstalledWithAppID(appId)) {
        refuse("接收方app不存在");
        return false;
    }
    return QEVPlatform::urlOpener()->openURL(QUrl(appId + QStringLiteral("://?sid=") + response.sid()));
}

bool QPHClientApi::handleOpenURL(const QUrl& url, QPHClientApiDelegate* delegate)
{
    if (url.isEmpty())
        return false;
    const QString sid = sidWithURL(url);
    if (sid.isEmpty())
        return false;
    QPHRequest request;
    request.setSid(sid);
    if (delegate)
        delegate->onRequest(request);
    return true;
}

QString QPHClientApi::sidWithURL(const QUrl& url)
{
    const QString query = url.query(QUrl::FullyEncoded);
    const qsizetype at = query.indexOf(QLatin1String("sid="));
    return at < 0 ? QString() : query.mid(at + 4);
}
