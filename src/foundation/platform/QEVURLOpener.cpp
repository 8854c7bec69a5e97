#include "foundation/platform/QEVURLOpener.h"

#include "foundation/QEVLog.h"

#include <QDesktopServices>

namespace {

class DesktopURLOpener final : public QEVURLOpener {
public:
    bool canOpenURL(const QUrl& url) const override
    {
        static const QStringList known = {QStringLiteral("http"), QStringLiteral("https"),
                                          QStringLiteral("mailto"), QStringLiteral("tel")};
        return url.isValid() && known.contains(url.scheme().toLower());
    }
    bool openURL(const QUrl& url) override
    {
        if (!canOpenURL(url)) {
            qCInfo(lcFalen) << "url: no handler for scheme" << url.scheme();
            return false;
        }
        return QDesktopServices::openUrl(url);
    }
};

} // namespace

std::shared_ptr<QEVURLOpener> QEVURLOpener::createDefault()
{
    return std::make_shared<DesktopURLOpener>();
}
