#pragma once

// The chat handler over a fresh account: messages of the signed-in parent and of contacts as the
// server delivers them, and the store's view of them.
#include "entity/QEVChatTypes.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "model/CoreDataFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteHandler.h"

namespace falen::test {

inline QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

inline QEVMessageDataHandler* chats() {
    return QEVMessageDataHandler::handler();
}

//! A message of the signed-in user unless another sender is given.
inline QEVMessagePtr textMessage(const QString& text, qint64 sender = 0) {
    auto message = std::make_shared<QEVMessage>();
    message->mSenderId = sender != 0 ? sender : QEVSetting::sharedSetting()->userId();
    message->mType = MessageContentType::Text;
    message->mContent = text;
    message->msgtype = 2;
    message->mRecvTime = QEVClock::now();
    return message;
}

inline QEVMessagePtr receivedMessage(qint64 serverId, qint64 sender, const QString& text) {
    auto message = textMessage(text, sender);
    message->setMOriginateMessageID(serverId);
    message->sessionType = SessionType::Person;
    return message;
}

inline QList<qint64> serverIds(const QList<QEVMessagePtr>& messages) {
    QList<qint64> ids;
    for (const QEVMessagePtr& m : messages)
        ids << m->mOriginateMessageID();
    return ids;
}

//! The server accepts a message the user sent to contact 10 under `serverId` at `time`.
inline void acceptSent(const QEVMessagePtr& sent, qint64 serverId, const QDateTime& time) {
    QEVMessageDataHandler::SendAcknowledgement ack;
    ack.clientMessageID = sent->msgId;
    ack.originateMessageID = serverId;
    ack.recvTime = time;
    ack.terminateMessageIDs = {{10, 8000 + serverId}};
    chats()->processSendMessageProtocol(ack);
}

inline QList<qint64> storedStates(qint64 msgId) {
    QList<qint64> states;
    for (const QEVMessageRecevier& receiver : store().queryMessageStateWithMsgId(msgId))
        states.append(receiver.msgState);
    return states;
}


class QEVMessageDataHandlerTest : public CoreDataFixture {
protected:
    //! A one-contact conversation with contact 10 opened for sending.
    QEVTopicPtr openContactTopic(qint64 contactId = 10) {
        auto topic = std::make_shared<QEVTopic>(contactId, TopicReceiverType::Contact);
        topic->mTopicTilte = QStringLiteral("王老师");
        topic->mLatestRecTime = QEVClock::now();
        chats()->setTopic(topic);
        return topic;
    }
    //! Conversations with teachers 10, 11, ... (`count` of them), each with one received message a
    //! minute after the one before; then the handler forgets them, as a new start would.
    void storeConversations(QEVManualTimeline& timeline, qint64 count) {
        for (qint64 contact = 10; contact < 10 + count; ++contact) {
            storeContact(contact, QStringLiteral("老师%1").arg(contact));
            reloadContacts();
            timeline.advance(60'000);
            chats()->processReceiverMessages(
                {receivedMessage(contact, contact, QStringLiteral("来自%1").arg(contact))});
        }
        QEVMessageDataHandler::resetForTesting();
    }
};

} // namespace falen::test
