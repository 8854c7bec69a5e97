/*
 * Offers an address to the desktop's opener first and, when that is missing, declines or fails,
 * shows an http(s) page in a browser screen inside the client; other schemes then simply return
 * false.
 */
#include "app/QEVClientURLOpener.h"

#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

namespace {

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QEVClientURLOpener::QEVClientURLOpener(std::shared_ptr<QEVURLOpener> desktop)
    : m_desktop(std::move(desktop))
{
}

bool QEVClientURLOpener::canOpenURL(const QUrl& url) const
{
    return isWebPage(url) || (m_desktop && m_desktop->canOpenURL(url));
}

bool QEVClientURLOpener::openURL(const QUrl& url)
{
    if (m_desktop && m_desktop->canOpenURL(url) && m_desktop->openURL(url))
        return true;
    return isWebPage(url) && showInClientBrowser(url);
}

bool QEVClientURLOpener::showInClientBrowser(const QUrl& url)
{
    QEVViewController* top = UtilsUI::currentViewController();
    if (!top)
        return false;
    // Goes to the end of the presentation chain, so that the page does not open beneath a screen
    // already presented over the current one.
    while (top->presentedViewController())
        top = top->presentedViewController();
    auto* page = new QEVWebViewController(url, false);
    page->setShowActionButton(true);
    QEVNavigationViewController* stack = qobject_cast<QEVNavigationViewController*>(top);
    // The shared stack is used only when its own top screen is the one showing; a presented screen
    // fails this test and gets the page presented over it.
    if (!stack && UtilsUI::navigationController()
        && UtilsUI::navigationController()->topViewController() == top)
        stack = UtilsUI::navigationController();
    if (stack) {
        page->setHidesBottomBarWhenPushed(true);
        stack->pushViewController(page, true);
        return true;
    }
    top->presentViewController(new QEVNavigationViewController(page), true);
    return true;
}
