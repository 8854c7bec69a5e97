#include "model/entity/QEVTopic.h"

#include "foundation/QEVEnvironment.h"
#include "model/entity/QEVChatTypes.h"
#include "model/entity/QEVTopicGroup.h"
#include "model/entity/QEVTopicMulti.h"
#include "model/entity/QEVTopicMultiGroup.h"
#include "model/handler/QEVContactDataHandler.h"
#include "store/QEVSQLiteHandler.h"

QEVTopic::QEVTopic(qint64 receiverId, qint16 receiverType)
    : mReceiverId(receiverId)
    , mReceiverType(receiverType)
    , mCreateTime(QEVClock::now()) {}

QEVTopic::~QEVTopic() = default;

void QEVTopic::setUnReadMsg(qint32 count) {
    if (count == m_unReadMsg)
        return;
    m_unReadMsg = count;
    if (mTopicId != -1)
        QEVSQLiteHandler::handler().updateTopicWithUnReadCount(count, mTopicId);
}

void QEVTopic::addMsg(const QEVMessagePtr& message, bool unread, bool later) {
    if (!message)
        return;
    if (later)
        mMsgs.prepend(message);
    else
        mMsgs.append(message);
    message->mTopicId = mTopicId;
    if (!mLatestRecTime.isValid() || message->mRecvTime > mLatestRecTime)
        mLatestRecTime = message->mRecvTime;
    if (unread)
        setUnReadMsg(m_unReadMsg + 1);
}

QList<qint64> QEVTopic::getContactIds() const {
    return {mReceiverId};
}

QList<qint64> QEVTopicGroup::getContactIds() const {
    QList<qint64> ids;
    if (const QEVContactGroupPtr group =
            QEVContactDataHandler::handler()->getGroup(mReceiverId, mReceiverType)) {
        for (const QEVContactUserPtr& member : std::as_const(group->users))
            ids.append(member->contactID);
    }
    return ids;
}

QEVTopicMulti::QEVTopicMulti(qint64 receiverId, QList<qint64> receivers)
    : QEVTopic(receiverId, TopicReceiverType::MultiContact)
    , receivers(std::move(receivers)) {}

QEVTopicMultiGroup::QEVTopicMultiGroup(qint64 receiverId, QList<qint64> receivers)
    : QEVTopic(receiverId, TopicReceiverType::MultiGroup)
    , receivers(std::move(receivers)) {}
