#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/handler/QEVSharedInstance.h"

#include "foundation/QEVNotificationCenter.h"

#include <memory>

QEVAppMsgDataHandler::QEVAppMsgDataHandler() {
    QEVNotificationCenter::defaultCenter()->observe(QEVDidPushAppMessageNotification, this,
                                                    [this](const QVariant&) { pullAppMsgCount(); });
}

QEVAppMsgDataHandler* QEVAppMsgDataHandler::handler() {
    return QEVSharedInstance<QEVAppMsgDataHandler>::get([] { return new QEVAppMsgDataHandler(); });
}

void QEVAppMsgDataHandler::resetForTesting() {
    QEVSharedInstance<QEVAppMsgDataHandler>::reset();
}

void QEVAppMsgDataHandler::setUnreadStudyAppMsgCount(qint64 count) {
    if (count == m_unreadStudyAppMsgCount)
        return;
    m_unreadStudyAppMsgCount = count;
    Q_EMIT unreadStudyAppMsgCountChanged(count);
}

void QEVAppMsgDataHandler::setUnreadFindAppMsgCount(qint64 count) {
    if (count == m_unreadFindAppMsgCount)
        return;
    m_unreadFindAppMsgCount = count;
    Q_EMIT unreadFindAppMsgCountChanged(count);
}

void QEVAppMsgDataHandler::logout() {
    setUnreadStudyAppMsgCount(0);
    setUnreadFindAppMsgCount(0);
}
