#include "entity/QEVTopic.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "entity/QEVTopicMultiGroup.h"
#include "foundation/QEVEnvironment.h"

QEVTopic::QEVTopic(qint64 receiverId, qint16 receiverType)
    : mReceiverId(receiverId)
    , mReceiverType(receiverType)
    , mCreateTime(QEVClock::now()) {}

QEVTopic::~QEVTopic() = default;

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

namespace {
QEVTopicGroup::MemberLookup& memberLookup() {
    static QEVTopicGroup::MemberLookup lookup;
    return lookup;
}
} // namespace

QList<qint64> QEVTopicGroup::getContactIds() const {
    const MemberLookup& lookup = memberLookup();
    return lookup ? lookup(mReceiverId, mReceiverType) : QList<qint64>();
}

void QEVTopicGroup::setMemberLookup(MemberLookup lookup) {
    memberLookup() = std::move(lookup);
}

QEVTopicMulti::QEVTopicMulti(qint64 receiverId, QList<qint64> receivers)
    : QEVTopic(receiverId, TopicReceiverType::MultiContact)
    , receivers(std::move(receivers)) {}

QEVTopicMultiGroup::QEVTopicMultiGroup(qint64 receiverId, QList<qint64> receivers)
    : QEVTopic(receiverId, TopicReceiverType::MultiGroup)
    , receivers(std::move(receivers)) {}
