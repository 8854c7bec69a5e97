#include "entity/QEVTopic.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "entity/QEVTopicMultiGroup.h"
#include "foundation/QEVEnvironment.h"

#include <algorithm>

QEVTopic::QEVTopic(qint64 receiverId, qint16 receiverType)
    : mReceiverId(receiverId)
    , mReceiverType(receiverType)
    , mCreateTime(QEVClock::now()) {}

QEVTopic::~QEVTopic() = default;

namespace {
//! Where `message` goes in a newest-first list: after every message that comes after it.
qsizetype placeOf(const QList<QEVMessagePtr>& newestFirst, const QEVMessage& message) {
    const auto at = std::partition_point(
        newestFirst.cbegin(), newestFirst.cend(),
        [&message](const QEVMessagePtr& loaded) { return message.isBefore(*loaded); });
    return at - newestFirst.cbegin();
}
} // namespace

void QEVTopic::addMsg(const QEVMessagePtr& message, bool unread) {
    if (!message)
        return;
    mMsgs.insert(placeOf(mMsgs, *message), message);
    message->mTopicId = mTopicId;
    if (!mLatestRecTime.isValid() || message->mRecvTime > mLatestRecTime)
        mLatestRecTime = message->mRecvTime;
    if (unread)
        setUnReadMsg(m_unReadMsg + 1);
}

bool QEVTopic::reorderMsg(const QEVMessagePtr& message) {
    const qsizetype from = message ? mMsgs.indexOf(message) : -1;
    if (from < 0)
        return false;
    mMsgs.removeAt(from);
    const qsizetype to = placeOf(mMsgs, *message);
    mMsgs.insert(to, message);
    if (!mLatestRecTime.isValid() || message->mRecvTime > mLatestRecTime)
        mLatestRecTime = message->mRecvTime;
    return to != from;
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
