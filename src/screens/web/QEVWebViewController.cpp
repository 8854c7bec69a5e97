#include "screens/web/QEVWebViewController.h"

QEVWebViewController::QEVWebViewController(const QString& urlString, QWidget* parent)
    : QEVWebViewController(QUrl(urlString), false, parent)
{
}

QEVWebViewController::QEVWebViewController(const QUrl& url, bool hasUserInfo, QWidget* parent)
    : QEVViewController(parent)
    , m_url(url)
    , m_hasUserInfo(hasUserInfo)
{
}

void QEVWebViewController::setSpecifiedTitle(const QString& title)
{
    setTitle(title);
}
