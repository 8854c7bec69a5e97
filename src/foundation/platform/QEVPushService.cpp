/*
 * Stands in for push registration on the desktop: it derives a token from the machine's identity
 * and hands it to the handler through the event loop. The requested kinds are only logged and do
 * not affect the token.
 */
#include "foundation/platform/QEVPushService.h"

#include "foundation/QEVLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSysInfo>

namespace {

class DesktopPushService final : public QEVPushService {
public:
    void registerForRemoteNotifications(int kinds, TokenHandler tokenHandler) override
    {
        if (!tokenHandler)
            return;
        // There is no push service here; a token of this machine lets the server side see a
        // registration like the phone's.
        QByteArray seed = QSysInfo::machineUniqueId();
        // Where the system gives no machine id the host name is used, so there the token changes
        // when the machine is renamed.
        if (seed.isEmpty())
            seed = QSysInfo::machineHostName().toUtf8();
        const QByteArray token =
            QCryptographicHash::hash(seed + QByteArrayLiteral("/falen/push"), QCryptographicHash::Sha256);
        qCInfo(lcFalen) << "push: registered for kinds" << kinds;
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is nothing to queue the call on, so the handler runs
        // before this method returns.
        if (!app) {
            tokenHandler(token);
            return;
        }
        QMetaObject::invokeMethod(
            app, [tokenHandler, token] { tokenHandler(token); }, Qt::QueuedConnection);
    }
};

} // namespace

std::shared_ptr<QEVPushService> QEVPushService::createDefault()
{
    return std::make_shared<DesktopPushService>();
}
