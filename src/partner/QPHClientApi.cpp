#include "partner/QPHClientApi.h"

#include <QUrlQuery>

bool QPHClientApi::handleOpenURL(const QUrl& url, QPHClientApiDelegate* delegate)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    const QString sid = QUrlQuery(url).queryItemValue(QStringLiteral("sid"), QUrl::FullyDecoded);
    if (sid.isEmpty())
        return false;
    if (delegate)
        delegate->onRequest(QPHRequest{sid});
    return true;
}
