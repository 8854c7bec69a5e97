#include "screens/web/QEVStudyViewController.h"

#include "model/handler/QEVAppMsgDataHandler.h"

QEVStudyViewController::QEVStudyViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("学习"));
}

void QEVStudyViewController::didSelectTabBar()
{
    QEVAppMsgDataHandler::handler()->setUnreadStudyAppMsgCount(0);
}
