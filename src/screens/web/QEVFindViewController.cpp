#include "screens/web/QEVFindViewController.h"

#include "model/QEVSetting.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "ui/QEVWebView.h"

#include <QMetaObject>

QEVFindViewController::QEVFindViewController(QWidget* parent)
    : QEVPortalViewController(QStringLiteral("发现"), parent)
{
}

QString QEVFindViewController::portalAddress()
{
    return QEVPortalViewController::portalAddress(QEVSetting::sharedSetting()->appURL(),
                                                  kDefaultPortalPath);
}

void QEVFindViewController::didSelectTabBar()
{
    QEVAppMsgDataHandler::handler()->setUnreadFindAppMsgCount(0);
}

bool QEVFindViewController::shouldStartLoad(const QEVWebNavigation& navigation)
{
    if (navigation.type != QEVWebNavigationType::LinkClicked || !isOnPortal(navigation))
        return true;
    // A paid item this device cannot pay for stays on the tab's page with the reason; a page of
    // its own would refuse the order check and stand blank.
    if (QEVWXPayWebViewController::isOrderCheck(navigation.url)) {
        if (const QString refusal = QEVWXPayWebViewController::payRefusal(); !refusal.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, refusal] { showErrorMessage(refusal); }, Qt::QueuedConnection);
            return false;
        }
    }
    // The tab keeps its page; the link opens on a page of its own, as it is (no token: the
    // link may lead anywhere).
    const QEVURLRequest request{navigation.url};
    QMetaObject::invokeMethod(
        this, [this, request] { pushWithBottomBarHidden(new QEVWXPayWebViewController(request)); },
        Qt::QueuedConnection);
    return false;
}
