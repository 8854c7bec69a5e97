/*
 * Keeps a conversation's loaded messages sorted newest first and tells whom a message in it
 * reaches. Adding and reordering share one binary search, so the list must already be in order
 * when either runs. Group conversations store no members: they ask a process-wide pair of
 * callbacks, while the multi-receiver kinds carry their own id lists.
 */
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
    // With loaded times 50, 40, 20 and a message of 30, the test holds for the first two, giving
    // index 2.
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
    // Finds the same shared object, not one with an equal server id.
    const qsizetype from = message ? mMsgs.indexOf(message) : -1;
    if (from < 0)
        return false;
    // Taken out before the search, since its changed time or id may break the order the search
    // relies on; `to` then compares directly with `from`.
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
struct MemberLookups {
    QEVTopicGroup::MemberLookup members;
    QEVTopicGroup::MemberCount count;
};

MemberLookups& memberLookups() {
    static MemberLookups lookups;
    return lookups;
}
} // namespace

QList<qint64> QEVTopicGroup::getContactIds() const {
    const MemberLookup& lookup = memberLookups().members;
    return lookup ? lookup(mReceiverId, mReceiverType) : QList<qint64>();
}

qsizetype QEVTopicGroup::memberCount() const {
    const MemberCount& count = memberLookups().count;
    // Without a count callback the members are read and counted.
    return count ? count(mReceiverId, mReceiverType) : getContactIds().size();
}

void QEVTopicGroup::setMemberLookup(MemberLookup lookup, MemberCount count) {
    memberLookups() = {std::move(lookup), std::move(count)};
}

// In the initialiser, `std::move(receivers)` takes the parameter, which hides the field of that
// name.
QEVTopicMulti::QEVTopicMulti(qint64 receiverId, QList<qint64> receivers)
    : QEVTopic(receiverId, TopicReceiverType::MultiContact)
    , receivers(std::move(receivers)) {}

QEVTopicMultiGroup::QEVTopicMultiGroup(qint64 receiverId, QList<qint64> receivers)
    : QEVTopic(receiverId, TopicReceiverType::MultiGroup)
    , receivers(std::move(receivers)) {}
