#include "model/entity/QEVMessage.h"

#include "foundation/QEVNotificationCenter.h"
#include "model/entity/QEVChatTypes.h"
#include "model/entity/QEVOneShotTimer.h"
#include "model/handler/QEVChatConnection.h"

QEVMessage::QEVMessage() = default;
QEVMessage::~QEVMessage() = default;

void QEVMessage::setMOriginateMessageID(qint64 originateMessageID)
{
    if (originateMessageID == m_originateMessageID)
        return;
    m_originateMessageID = originateMessageID;
    if (m_checkTimer && m_checkTimer->isActive()) {
        m_checkTimer->stop();
        m_checkTimer.reset();
        postStatusChanged();
    }
}

void QEVMessage::startWaitForCheckStatus()
{
    if (QEVChatConnection::current()->isConnected()) {
        if (!m_checkTimer)
            m_checkTimer = QEVOneShotTimer::create();
        m_checkTimer->stop();
        // The timer belongs to the message, so its expiry never outlives it.
        m_checkTimer->start(kDeliveryTimeoutMsecs, [this] { doCheckMsgRecevierState(); });
    } else {
        setAllReceiverStates(MessageState::Offline);
        updateSQLMsgStateWithMessageState(MessageState::Offline);
    }
    postStatusChanged();
}

void QEVMessage::doCheckMsgRecevierState()
{
    // An acknowledgement that came first has already stopped the timer; a message that has a
    // server id is accepted and is never turned into a timed-out one.
    if (m_originateMessageID != 0)
        return;
    setAllReceiverStates(MessageState::TimedOut);
    updateSQLMsgStateWithMessageState(MessageState::TimedOut);
    postStatusChanged();
}

void QEVMessage::updateSQLMsgStateWithMessageState(qint64 state)
{
    Q_UNUSED(state);
}

bool QEVMessage::isWaitingForCheckStatus() const
{
    return m_checkTimer && m_checkTimer->isActive();
}

void QEVMessage::setAllReceiverStates(qint64 state)
{
    for (QEVMessageRecevier& receiver : mReceivers)
        receiver.msgState = state;
}

void QEVMessage::postStatusChanged()
{
    QEVNotificationCenter::defaultCenter()->postObject(QEVNotifySendMessageStatusChanged,
                                                       QEVMessagePtr(weak_from_this().lock()));
}
