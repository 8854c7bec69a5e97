#include "model/handler/QEVTipsUnReadHandler.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMasterMessage.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVSharedInstance.h"
#include "protocol/message/QEVPushMessageProtocol.h"

namespace {

// The screens whose tips do not count while they are in front.
constexpr char kHomeWorkScreen[] = "QEVHomeWorkViewController";
constexpr char kNoticeScreen[] = "QEVTeacherNoticeViewController";
constexpr char kPerformanceScreen[] = "QEVPerformanceViewController";
constexpr char kMasterNoticeComposer[] = "QEVMasterNoticeViewController";

// Setters notify only on change; each single step is one change.
template <typename Signal>
void store(QEVTipsUnReadHandler* handler, qint64& field, qint64 count, Signal changed)
{
    if (field == count)
        return;
    field = count;
    Q_EMIT(handler->*changed)(count);
}

} // namespace

QEVTipsUnReadHandler::QEVTipsUnReadHandler()
{
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVTipsReciveNotification), this,
                    [this](const QVariant& object) {
                        for (const QEVMessagePtr& tip : object.value<QList<QEVMessagePtr>>()) {
                            if (tip)
                                updateUnreadCountWithTip(*tip);
                        }
                    });
    // Pushed administrator notices are the ones that arrive unasked; a page the user asked for
    // holds notices already looked at.
    center->observe(QString::fromLatin1(QEVNoticeMessagePushedNotify), this,
                    [this](const QVariant& object) {
                        const auto push = object.value<std::shared_ptr<QEVPushMessageProtocol>>();
                        if (!push)
                            return;
                        for (const QEVMasterMessage& notice : push->masterMessages())
                            updateUnreadCountWithMasterTip(notice);
                    });
}

QEVTipsUnReadHandler* QEVTipsUnReadHandler::handler()
{
    return QEVSharedInstance<QEVTipsUnReadHandler>::get([] { return new QEVTipsUnReadHandler(); });
}

void QEVTipsUnReadHandler::resetForTesting()
{
    QEVSharedInstance<QEVTipsUnReadHandler>::reset();
}

void QEVTipsUnReadHandler::setUnReadNoticeCount(qint64 count)
{
    store(this, m_unReadNoticeCount, count, &QEVTipsUnReadHandler::unReadNoticeCountChanged);
}

void QEVTipsUnReadHandler::setUnReadHomeWorkCount(qint64 count)
{
    store(this, m_unReadHomeWorkCount, count, &QEVTipsUnReadHandler::unReadHomeWorkCountChanged);
}

void QEVTipsUnReadHandler::setUnReadPerformanceCount(qint64 count)
{
    store(this, m_unReadPerformanceCount, count,
          &QEVTipsUnReadHandler::unReadPerformanceCountChanged);
}

void QEVTipsUnReadHandler::setUnReadMasterNoticeCount(qint64 count)
{
    store(this, m_unReadMasterNoticeCount, count,
          &QEVTipsUnReadHandler::unReadMasterNoticeCountChanged);
}

void QEVTipsUnReadHandler::logout()
{
    setUnReadNoticeCount(0);
    setUnReadHomeWorkCount(0);
    setUnReadPerformanceCount(0);
    setUnReadMasterNoticeCount(0);
    m_metTips.clear();
}

bool QEVTipsUnReadHandler::isCurrentScreen(const char* screenClassName) const
{
    return m_currentScreen && m_currentScreen(screenClassName);
}

bool QEVTipsUnReadHandler::isRepeat(const QEVMessage& tip)
{
    if (tip.mOriginateMessageID() == 0)
        return false;
    const QPair<qint64, qint64> key{tip.mOriginateMessageID(), tip.mSenderId};
    if (m_metTips.contains(key))
        return true;
    m_metTips.insert(key);
    return false;
}

void QEVTipsUnReadHandler::updateUnreadCountWithTip(const QEVMessage& tip)
{
    if (isRepeat(tip))
        return;
    switch (tip.sessionType) {
    case SessionType::Homework:
        if (!isCurrentScreen(kHomeWorkScreen))
            setUnReadHomeWorkCount(m_unReadHomeWorkCount + 1);
        break;
    case SessionType::ClassNotice:
        if (!isCurrentScreen(kNoticeScreen))
            setUnReadNoticeCount(m_unReadNoticeCount + 1);
        break;
    case SessionType::RedFlower:
    case SessionType::GreenLeaf:
        if (!isCurrentScreen(kPerformanceScreen))
            setUnReadPerformanceCount(m_unReadPerformanceCount + 1);
        break;
    default:
        break; // performance type 30 and anything else
    }
}

void QEVTipsUnReadHandler::updateUnreadCountWithMasterTip(const QEVMasterMessage&)
{
    if (!isCurrentScreen(kMasterNoticeComposer))
        setUnReadMasterNoticeCount(m_unReadMasterNoticeCount + 1);
}
