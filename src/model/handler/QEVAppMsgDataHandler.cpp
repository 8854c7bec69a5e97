#include "model/handler/QEVAppMsgDataHandler.h"

#include "foundation/QEVNotificationCenter.h"

#include <memory>

namespace {
std::unique_ptr<QEVAppMsgDataHandler>& instanceStorage()
{
    static std::unique_ptr<QEVAppMsgDataHandler> instance;
    return instance;
}
} // namespace

QEVAppMsgDataHandler::QEVAppMsgDataHandler()
{
    QEVNotificationCenter::defaultCenter()->observe(QEVDidPushAppMessageNotification, this,
                                                    [this](const QVariant&) { pullAppMsgCount(); });
}

QEVAppMsgDataHandler* QEVAppMsgDataHandler::handler()
{
    auto& instance = instanceStorage();
    if (!instance)
        instance.reset(new QEVAppMsgDataHandler());
    return instance.get();
}

void QEVAppMsgDataHandler::resetForTesting()
{
    instanceStorage().reset();
}

void QEVAppMsgDataHandler::setUnreadStudyAppMsgCount(qint64 count)
{
    if (count == m_unreadStudyAppMsgCount)
        return;
    m_unreadStudyAppMsgCount = count;
    Q_EMIT unreadStudyAppMsgCountChanged(count);
}

void QEVAppMsgDataHandler::setUnreadFindAppMsgCount(qint64 count)
{
    if (count == m_unreadFindAppMsgCount)
        return;
    m_unreadFindAppMsgCount = count;
    Q_EMIT unreadFindAppMsgCountChanged(count);
}

void QEVAppMsgDataHandler::logout()
{
    setUnreadStudyAppMsgCount(0);
    setUnreadFindAppMsgCount(0);
}
