/*
 * Carries a chat message from decoding through the wait for its delivery. startWaitForCheckStatus
 * either starts a timer or, without a connection, marks the message Offline at once. A server id
 * arriving through setMOriginateMessageID ends the wait, while expiry with the id still 0 marks it
 * TimedOut. The connection probe and the state store are shared by all messages and have to be set
 * beforehand: without a probe each wait counts as offline, and without a store no state is saved.
 */
#include "entity/QEVMessage.h"

#include "entity/QEVChatTypes.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "network/QEVMessagePacket.h"

namespace {
std::function<bool()>& connectedProbe() {
    static std::function<bool()> probe;
    return probe;
}

QEVMessage::StateStore& stateStore() {
    static QEVMessage::StateStore store;
    return store;
}
} // namespace

void QEVMessage::setConnectedProbe(std::function<bool()> probe) {
    connectedProbe() = std::move(probe);
}

void QEVMessage::setStateStore(StateStore store) {
    stateStore() = std::move(store);
}

QEVMessage::QEVMessage() = default;
QEVMessage::~QEVMessage() = default;

void QEVMessage::setMOriginateMessageID(qint64 originateMessageID) {
    // A repeated acknowledgement with the same id changes nothing and posts nothing.
    if (originateMessageID == m_originateMessageID)
        return;
    m_originateMessageID = originateMessageID;
    // Also after the watchdog ran out: a late acceptance takes the failure mark away.
    if (m_checkTimer) {
        m_checkTimer->stop();
        m_checkTimer.reset();
        postStatusChanged();
    }
}

void QEVMessage::holdStartOfText() {
    // Only messages whose type is exactly Text are cut; a text of just kHeldTextLength stays
    // whole.
    if (mType != MessageContentType::Text || mContent.size() <= kHeldTextLength)
        return;
    mContent = mContent.left(Utils::characterBoundaryAtOrBefore(mContent, kHeldTextLength));
    // Records that mContent is now only the beginning, until setWholeText puts the full text in.
    m_contentCut = true;
}

void QEVMessage::setWholeText(const QString& text) {
    mContent = text;
    m_contentCut = false;
}

bool QEVMessage::isBefore(const QEVMessage& other) const {
    // Time decides first, then the server id, then msgId. With equal times, ids 0 and 9 put the 0
    // first, so a message not yet accepted precedes an accepted one.
    if (mRecvTime != other.mRecvTime)
        return mRecvTime < other.mRecvTime;
    if (m_originateMessageID != other.m_originateMessageID)
        return m_originateMessageID < other.m_originateMessageID;
    return msgId < other.msgId;
}

void QEVMessage::read(QEVMessagePacket& packet) {
    // Goes through the setter, so a changed id also ends a wait begun on this object.
    setMOriginateMessageID(packet.readLong());
    mSenderId = packet.readLong();
    sessionType = packet.readByte();
    sessionID = packet.readLong();
    // Widening through qint64 repeats the sign bit: -1 on the wire sets all 64 bits.
    mType = quint64(qint64(packet.readInt())); // sign-extended
    // Voice is tested as a bit, and the length field is in the packet only when it is set. Reading
    // it for other types would shift every later field.
    if (mType & MessageContentType::Voice)
        length = packet.readInt();
    mRecvTime = QDateTime::fromMSecsSinceEpoch(packet.readLong());
    const qint32 contentLength = packet.readInt();
    // A length below 1 reads no bytes. The content ends up empty but never null.
    mContent = contentLength < 1 ? QString() : QString::fromUtf8(packet.readData(contentLength));
    if (mContent.isNull())
        mContent = QLatin1String("");
    reply = MessageReplyState::fromWireByte(packet.readByte());
    silent = packet.readByte() != 0;
}

void QEVMessage::startWaitForCheckStatus() {
    const std::function<bool()>& connected = connectedProbe();
    if (connected && connected()) {
        if (!m_checkTimer) {
            // The timer belongs to the message, so its expiry never outlives it.
            m_checkTimer = std::make_unique<QEVTimer>();
            m_checkTimer->setSingleShot(true);
            QObject::connect(m_checkTimer.get(), &QEVTimer::timeout, m_checkTimer.get(),
                             [this] { doCheckMsgRecevierState(); });
        }
        // Starting again while a wait is running gives the message the full timeout anew.
        m_checkTimer->stop();
        m_checkTimer->start(FalenConfig::instance().integer(
            QStringLiteral("chat/deliveryTimeoutMs"), kDeliveryTimeoutMsecs));
    } else {
        // Receivers are updated before the store is called, so the store sees their new states in
        // the message it is handed.
        setAllReceiverStates(MessageState::Offline);
        updateSQLMsgStateWithMessageState(MessageState::Offline);
    }
    postStatusChanged();
}

void QEVMessage::doCheckMsgRecevierState() {
    // An acknowledgement that came first has already stopped the timer; a message that has a
    // server id is accepted and is never turned into a timed-out one.
    if (m_originateMessageID != 0)
        return;
    setAllReceiverStates(MessageState::TimedOut);
    updateSQLMsgStateWithMessageState(MessageState::TimedOut);
    postStatusChanged();
}

void QEVMessage::updateSQLMsgStateWithMessageState(qint64 state) {
    if (const StateStore& store = stateStore())
        store(*this, state);
}

void QEVMessage::cancelWaitForCheckStatus() {
    // Ends the wait silently, with no state changed and no notification. With the timer gone, an
    // id that arrives later posts nothing either.
    m_checkTimer.reset();
}

bool QEVMessage::isWaitingForCheckStatus() const {
    // After expiry the timer object still exists but is inactive, so its presence alone does not
    // mean a wait is running.
    return m_checkTimer && m_checkTimer->isActive();
}

void QEVMessage::setAllReceiverStates(qint64 state) {
    for (QEVMessageRecevier& receiver : mReceivers)
        receiver.msgState = state;
}

void QEVMessage::postStatusChanged() {
    // Locking the weak pointer gives null when no shared_ptr owns the message, where
    // shared_from_this would throw; observers then receive a null message.
    QEVNotificationCenter::defaultCenter()->postObject(QEVNotifySendMessageStatusChanged,
                                                       QEVMessagePtr(weak_from_this().lock()));
}
