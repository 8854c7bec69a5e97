#include "screens/web/QEVFindViewController.h"

#include "model/handler/QEVAppMsgDataHandler.h"

QEVFindViewController::QEVFindViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("发现"));
}

void QEVFindViewController::didSelectTabBar()
{
    QEVAppMsgDataHandler::handler()->setUnreadFindAppMsgCount(0);
}
