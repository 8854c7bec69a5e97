#include "screens/web/QEVHandOffWebViewController.h"

#include "foundation/QEVUserToken.h"
#include "model/QEVSetting.h"
#include "model/QEVWebToken.h"
#include "ui/QEVWebView.h"

#include <QMetaObject>

bool QEVHandOffWebViewController::shouldStartLoad(const QEVWebNavigation& navigation)
{
    const QString address = navigation.url.toString(QUrl::FullyEncoded);
    // Only the portal itself can say the password changed: any other page ending so would sign
    // the user out at will.
    if (address.endsWith(QLatin1String(kPasswordChangedMarker))
        && QEVUserToken::isOnOriginOf(navigation.url, {QUrl(QEVWebToken::portalBase())})) {
        // Out of the view's decision first: signing out replaces the window's root.
        QMetaObject::invokeMethod(this, &QEVHandOffWebViewController::passwordChanged,
                                  Qt::QueuedConnection);
        return false;
    }
    // The user's token is random text that may hold the marker by chance; it is no link.
    if (QEVUserToken::redacted(address).contains(QLatin1String(kAndroidOnlyMarker))) {
        showErrorMessage(QStringLiteral("此应用目前仅支持安卓系统"));
        return false;
    }
    return true;
}

void QEVHandOffWebViewController::passwordChanged()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setPassword(QString());
    goBack();
    // As the settings screen signs out: the connection closes and the user's store with it, so
    // nothing of the account stays behind the sign-in screen.
    setting->logout();
}
