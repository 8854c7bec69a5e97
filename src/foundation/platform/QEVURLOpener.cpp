/*
 * Hands an address to the desktop once an installed application is known for its scheme. Opening
 * repeats that check itself, so a caller need not ask first, and a desktop that then fails to open
 * the address still yields false.
 */
#include "foundation/platform/QEVURLOpener.h"

#include "foundation/QEVLog.h"
#include "foundation/platform/QEVSchemeRegistry.h"

#include <QDesktopServices>

namespace {

class DesktopURLOpener final : public QEVURLOpener {
public:
    bool canOpenURL(const QUrl& url) const override
    {
        return url.isValid() && !QEVSchemeRegistry().handlerForScheme(url.scheme()).isEmpty();
    }
    bool openURL(const QUrl& url) override
    {
        // Stops an unhandled or invalid address before the desktop is asked.
        if (!canOpenURL(url)) {
            qCInfo(lcFalen) << "url: no handler for scheme" << url.scheme();
            return false;
        }
        if (QDesktopServices::openUrl(url))
            return true;
        // Only the scheme: the address may carry a user token or a phone number.
        qCInfo(lcFalen) << "url: the desktop did not open a" << url.scheme() << "address";
        return false;
    }
};

} // namespace

std::shared_ptr<QEVURLOpener> QEVURLOpener::createDefault()
{
    return std::make_shared<DesktopURLOpener>();
}
