#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessageSend.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace messagedata;

namespace {

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

} // namespace

// ---- Sending

bool QEVMessageDataHandler::sendMessage(const QEVMessagePtr& message, bool isReSend) {
    const QEVTopicPtr topic = m_topic;
    if (!topic || !message)
        return false;
    // Accepted meanwhile (a late acceptance): sent again, it would reach everyone twice.
    if (isReSend && message->mOriginateMessageID() != 0)
        return false;
    if (isReSend && isHeld(message)) {
        // Failed before the store took it: it goes once the store does, as if new.
        message->setAllReceiverStates(MessageState::Sending);
        message->startWaitForCheckStatus();
        writeHeld();
        return true;
    }
    const auto awaiting =
        std::find_if(m_awaitingConnection.begin(), m_awaitingConnection.end(),
                     [&message](const HeldSend& held) { return held.message->msgId == message->msgId; });
    if (isReSend && message->msgId != 0 && awaiting != m_awaitingConnection.end()) {
        // Already waiting for the sign-in to go: it goes then, once.
        awaiting->resume = true;
        message->setAllReceiverStates(MessageState::Sending);
        postMessageUpdate(topic);
        return true;
    }
    // A voice goes with its recording's bytes, kept with its send: the file may be gone by the
    // time it is sent again.
    if (!isReSend && message->mType == MessageContentType::Voice && !readVoice(*message)) {
        Q_EMIT sendProblem(QString::fromUtf8(kMediaUnreadableText));
        return false;
    }
    // A new conversation is stored with its first message; a store that cannot take it yet
    // holds both.
    const bool topicStored = topic->mTopicId != -1 || isReSend || saveTopic(topic) != -1;

    message->mReceivers.clear();
    QList<qint64> sendTo;
    const auto addReceiver = [&message](qint64 receiverId) {
        message->mReceivers.append({message->msgId, 0, receiverId, MessageState::Sending});
    };
    qint8 sendType = SendReceiverType::Person;
    switch (topic->mReceiverType) {
    case TopicReceiverType::ClassGroup:
    case TopicReceiverType::CustomGroup: {
        message->mTopicId = topic->mTopicId;
        const QEVContactGroupPtr group =
            QEVContactDataHandler::handler()->getGroup(topic->mReceiverId, topic->mReceiverType);
        if (group) {
            for (const QEVContactUserPtr& member : std::as_const(group->users))
                addReceiver(member->contactID);
        }
        sendTo = {topic->mReceiverId};
        sendType = topic->mReceiverType == TopicReceiverType::ClassGroup ? SendReceiverType::Class
                                                                         : SendReceiverType::Group;
        break;
    }
    case TopicReceiverType::MultiContact:
    case TopicReceiverType::MultiGroup:
        message->mTopicId = topic->mTopicId;
        for (const qint64 id : *topic->receiverList())
            addReceiver(id);
        sendTo = *topic->receiverList();
        break;
    case TopicReceiverType::Contact:
        message->mTopicId = topic->mTopicId;
        addReceiver(topic->mReceiverId);
        sendTo = {topic->mReceiverId};
        break;
    default:
        break;
    }
    if (isReSend)
        restoreSend(message, &sendTo, &sendType);

    // The connection sends the whole text, also of a message whose start alone is loaded.
    const QString whole = wholeContent(*message);
    // The newest message shown that the service has taken: it takes this one after it. An own
    // message still waiting carries this machine's time, which tells nothing of that order.
    const auto newest =
        std::find_if(topic->mMsgs.cbegin(), topic->mMsgs.cend(), [&message](const QEVMessagePtr& m) {
            return m != message && m->mOriginateMessageID() != 0;
        });
    message->sentAfter = newest != topic->mMsgs.cend() ? (*newest)->mRecvTime : QDateTime();
    if (!isReSend) {
        // A message sent now comes after everything the conversation shows, also when this
        // machine's clock lags behind the server's; the server's time replaces it on acceptance.
        if (message->sentAfter.isValid() && !(message->sentAfter < message->mRecvTime))
            message->mRecvTime = message->sentAfter.addMSecs(1);
        // Messages held before it go first: the server gets them in the order they were sent.
        const bool tried = topicStored && m_heldSends.isEmpty();
        const HeldSend sent{message, topic, sendTo, sendType, {}, false};
        if (tried && storeSent(sent))
            fileStoredMessage(message, topic, false);
        if (message->msgId == 0) {
            if (tried || !topicStored)
                QEVStoreWatch::instance()->writeFailed();
            hold(sent);
            return true;
        }
        setMessageArray(topic->mMsgs);
        if (!m_awaitingConnection.isEmpty()) {
            // Behind what waits for the connection to sign in: the server gets them in the order
            // she sent them.
            m_pendingSends.insert(message->msgId, message);
            message->startWaitForCheckStatus();
            m_awaitingConnection.append(HeldSend{message, topic, sendTo, sendType, {}, false});
            return true;
        }
    }
    sendStored(message, sendTo, sendType, whole);
    return true;
}

void QEVMessageDataHandler::sendStored(const QEVMessagePtr& message, const QList<qint64>& sendTo,
                                       qint8 sendType, const QString& whole) {
    for (QEVMessageRecevier& receiver : message->mReceivers)
        receiver.msgId = message->msgId;
    m_pendingSends.insert(message->msgId, message);
    if (message->mType == MessageContentType::Voice && !readVoice(*message)) {
        failUnsendable(message);
        return;
    }
    if (message->isContentCut())
        message->setWholeText(whole);
    QEVChatConnection::current()->sendMessage(message, sendTo, sendType);
    message->holdStartOfText();
    message->startWaitForCheckStatus();
}

// ---- Held until the store takes them

bool QEVMessageDataHandler::isHeld(const QEVMessagePtr& message) const {
    return std::any_of(m_heldSends.cbegin(), m_heldSends.cend(),
                       [&message](const HeldSend& held) { return held.message == message; });
}

void QEVMessageDataHandler::hold(const HeldSend& sent) {
    if (m_heldSends.isEmpty() && m_heldWrites.isEmpty())
        qCWarning(lcFalen) << "store: a sent message is held until the store takes it";
    HeldSend held = sent;
    const QEVMessagePtr& message = held.message;
    message->msgId = 0;
    for (QEVMessageRecevier& receiver : message->mReceivers)
        receiver.msgId = 0;
    // On disk before the input clears: in the journal while the store cannot take it.
    held.key = journalEntry(JournalKind::Send, encodeSend(held));
    m_heldSends.append(held);
    if (!held.topic->mMsgs.contains(message))
        held.topic->addMsg(message, false);
    if (held.topic == m_topic)
        setMessageArray(held.topic->mMsgs);
    // Shown as sending (or, without a connection, as failed at once), with its watchdog.
    message->startWaitForCheckStatus();
    listHeldTopics();
    postMessageUpdate(held.topic);
    if (held.key.isEmpty())
        noteUnsaved();
    retryHeldSoon();
}

bool QEVMessageDataHandler::writeHeldSend(HeldSend& held) {
    QEVTopicPtr& topic = held.topic;
    if (topic->mTopicId == -1) {
        // A conversation with the same receiver stored meanwhile (a message received from
        // them) takes the message: one conversation per receiver.
        const QEVTopicPtr stored = topic->mReceiverType == TopicReceiverType::Contact ||
                                           topic->mReceiverType == TopicReceiverType::ClassGroup ||
                                           topic->mReceiverType == TopicReceiverType::CustomGroup
                                       ? getTopicWithContactId(topic->mReceiverId,
                                                               topic->mReceiverType)
                                       : QEVTopicPtr();
        if (stored && stored != topic) {
            topic->mMsgs.removeOne(held.message);
            stored->addMsg(held.message, false);
            if (m_topic == topic) {
                setTopic(stored);
                setMessageArray(stored->mMsgs);
            }
            topic = stored;
        } else if (topic->mTopicId == -1 && saveTopic(topic) == -1) {
            return false;
        }
    }
    held.message->mTopicId = topic->mTopicId;
    return storeSent(held);
}

QEVMessageSend QEVMessageDataHandler::sendOf(const HeldSend& held) {
    const QEVMessage& message = *held.message;
    QEVMessageSend send;
    send.receiverType = held.sendType;
    send.receiverIds = held.sendTo;
    send.msgtype = qint32(message.msgtype);
    send.sessionType = message.sessionType;
    send.clientId = message.sentAs;
    if (message.mType == MessageContentType::Picture)
        send.media = message.webPData;
    else if (message.mType == MessageContentType::Voice)
        send.media = message.voiceData;
    return send;
}

bool QEVMessageDataHandler::storeSent(const HeldSend& held) {
    const QEVMessageSend send = sendOf(held);
    const bool stored = storeMessageRow(held.message, [&](qint64 id) {
        // Accepted already, it needs no request kept for sending it again.
        return (held.accepted || store().insertMessageSend(id, send))
               && (held.key.isEmpty() || store().insertJournalKey(held.key, id));
    });
    if (!stored)
        return false;
    const QEVTopicPtr& topic = held.topic;
    completeTopics();
    if (!m_topics.contains(topic)) {
        m_topics.append(topic);
        m_topicCache.insert(topic->mTopicId, topic);
        addTopicToIndex(topic);
    }
    return true;
}

void QEVMessageDataHandler::restoreSend(const QEVMessagePtr& message, QList<qint64>* sendTo,
                                        qint8* sendType) {
    const std::optional<QEVMessageSend> first = store().queryMessageSendWithMsgId(message->msgId);
    if (!first) {
        // Stored before sends were kept: a chat message was always sent with type 2.
        if (message->msgtype == 0)
            message->msgtype = kChatMessageType;
        return;
    }
    *sendTo = first->receiverIds;
    *sendType = first->receiverType;
    message->msgtype = quint64(first->msgtype);
    message->sessionType = first->sessionType;
    message->sentAs = first->clientId;
    if (message->mType == MessageContentType::Picture && message->webPData.isEmpty())
        message->webPData = first->media;
    if (message->mType == MessageContentType::Voice && message->voiceData.isEmpty())
        message->voiceData = first->media;
}

bool QEVMessageDataHandler::readVoice(QEVMessage& message) {
    const QString path = Utils::cachePathForMedia(Utils::fileNameByPath(message.mContent));
    if (!message.voiceData.isEmpty()) {
        // The bubble plays the file: put back when it is gone (a new version cleared the cache).
        if (!QFile::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(message.voiceData);
        }
        return true;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        message.voiceData = file.readAll();
    return !message.voiceData.isEmpty();
}

void QEVMessageDataHandler::failUnsendable(const QEVMessagePtr& message) {
    qCWarning(lcFalen) << "voice of message" << message->msgId << "cannot be read; not sent";
    message->cancelWaitForCheckStatus();
    message->setAllReceiverStates(MessageState::TimedOut);
    message->updateSQLMsgStateWithMessageState(MessageState::TimedOut);
    settleJournalSend(message->msgId);
    postMessageUpdate(getTopicWithTopicId(message->mTopicId));
    Q_EMIT sendProblem(QString::fromUtf8(kMediaUnreadableText));
}

void QEVMessageDataHandler::retryHeldSoon() {
    if (!m_heldTimer) {
        m_heldTimer = std::make_unique<QEVTimer>();
        m_heldTimer->setSingleShot(true);
        connect(m_heldTimer.get(), &QEVTimer::timeout, this, [this] { writeHeld(); });
    }
    if (!m_heldTimer->isActive())
        m_heldTimer->start(kHeldRetryMs);
}

void QEVMessageDataHandler::writeHeld() {
    if (m_heldTimer)
        m_heldTimer->stop();
    // Nothing tried, nothing learnt of the store.
    if (m_heldSends.isEmpty() && m_heldWrites.isEmpty())
        return;
    QEVStoreWatch* watch = QEVStoreWatch::instance();
    while (!m_heldSends.isEmpty()) {
        HeldSend& first = m_heldSends.first();
        if (first.unresolved) {
            // Read from the journal while the store could not say whether it took it: asked
            // again here, in its turn, before anything after it.
            bool failed = false;
            const std::optional<qint64> taken =
                store().queryMessageIdWithJournalKey(first.key, &failed);
            HeldSend adopted = first;
            if (!failed && taken && adoptStored(adopted, *taken)) {
                m_heldSends.removeFirst();
                continue;
            }
            if (failed || taken) {
                watch->writeFailed();
                retryHeldSoon();
                return;
            }
            first.unresolved = false;
            placeHeld(first);
        }
        if (first.accepted && store().holdsMessage(first.message->mOriginateMessageID(),
                                                   first.message->mSenderId)) {
            // Accepted before, and the server's copy is stored already (its history came
            // first): nothing is left to keep.
            const HeldSend held = m_heldSends.takeFirst();
            held.topic->mMsgs.removeOne(held.message);
            retireJournalEntry(held.key);
            listHeldTopics();
            postMessageUpdate(held.topic);
            continue;
        }
        if (!writeHeldSend(m_heldSends.first())) {
            watch->writeFailed();
            retryHeldSoon();
            noteUnsaved();
            return;
        }
        const HeldSend held = m_heldSends.takeFirst();
        postMessageUpdate(held.topic);
        sendWritten(held);
    }
    while (!m_heldWrites.isEmpty()) {
        if (!m_heldWrites.first().write()) {
            watch->writeFailed();
            retryHeldSoon();
            noteUnsaved();
            return;
        }
        const HeldWrite done = m_heldWrites.takeFirst();
        if (done.written)
            done.written();
        retireJournalEntry(done.key);
    }
    noteUnsaved();
    qCInfo(lcFalen) << "store: what was held is written";
    watch->writeSucceeded();
}

void QEVMessageDataHandler::sendWritten(const HeldSend& held) {
    // A message whose watchdog ran out meanwhile is kept as failed: sent again by hand. One the
    // server accepted before the store took it is not sent again at all.
    if (held.accepted || (!held.resume && !held.message->isWaitingForCheckStatus())) {
        retireJournalEntry(held.key);
        return;
    }
    if (!held.key.isEmpty()) {
        m_journalSends.insert(held.message->msgId, held.key);
        // Should the store be made anew before the server has it, it still goes under this id.
        noteStoredAs(held);
    }
    // What a new start read from the journal goes once the account is signed in again; what the
    // store took while the connection was down goes once it is back, before anything sent then.
    // Anything already waiting goes first: the server gets them in the order she sent them.
    const bool connected = QEVChatConnection::current()->isConnected();
    if ((held.resume ? !(m_signedIn && connected) : !connected) || !m_awaitingConnection.isEmpty()) {
        m_awaitingConnection.append(held);
        return;
    }
    if (held.resume)
        held.message->setAllReceiverStates(MessageState::Sending);
    sendStored(held.message, held.sendTo, held.sendType, wholeContent(*held.message));
}

void QEVMessageDataHandler::showHeldSends(const QEVTopicPtr& topic) {
    for (HeldSend& held : m_heldSends) {
        if (held.unresolved)
            continue;
        if (held.topic->mTopicId == topic->mTopicId && !topic->mMsgs.contains(held.message)) {
            topic->addMsg(held.message, false);
            // The conversation read again is the one the retries and the chat refer to now.
            held.topic = topic;
        }
    }
}

void QEVMessageDataHandler::listHeldTopics() {
    const auto holds = [this](const QEVTopicPtr& topic) {
        return std::any_of(m_heldSends.cbegin(), m_heldSends.cend(),
                           [&topic](const HeldSend& held) { return held.topic == topic; });
    };
    bool changed = m_topics.removeIf([&](const QEVTopicPtr& topic) {
        return topic->mTopicId == -1 && !holds(topic);
    }) > 0;
    for (const HeldSend& held : std::as_const(m_heldSends)) {
        if (held.unresolved || held.topic->mTopicId != -1)
            continue;
        if (!held.topic->mMsgs.contains(held.message))
            held.topic->addMsg(held.message, false);
        if (!m_topics.contains(held.topic)) {
            m_topics.append(held.topic);
            changed = true;
        }
    }
    if (changed)
        rebuildTopicIndex();
}

void QEVMessageDataHandler::dropHeld(const QEVMessagePtr& message) {
    m_heldSends.removeIf([&](const HeldSend& held) {
        if (held.message != message)
            return false;
        retireJournalEntry(held.key);
        return true;
    });
    message->cancelWaitForCheckStatus();
    listHeldTopics();
    noteUnsaved();
}

bool QEVMessageDataHandler::isWaitingForAcceptance(qint64 msgId) const {
    const QEVMessagePtr pending = m_pendingSends.value(msgId);
    if (!pending || pending->mOriginateMessageID() != 0)
        return false;
    return pending->isWaitingForCheckStatus() ||
           std::any_of(m_awaitingConnection.cbegin(), m_awaitingConnection.cend(),
                       [msgId](const HeldSend& held) { return held.message->msgId == msgId; });
}

void QEVMessageDataHandler::processSendMessageProtocol(const QEVSendMessageProtocol& reply) {
    SendAcknowledgement ack;
    ack.clientMessageID = reply.clientMessageID;
    ack.originateMessageID = reply.originateMessageID;
    ack.recvTime = reply.recvTime;
    ack.content = reply.content;
    if (reply.terminateMessageIDs) {
        for (auto it = reply.terminateMessageIDs->cbegin(); it != reply.terminateMessageIDs->cend();
             ++it)
            ack.terminateMessageIDs.insert(it.key(), it.value());
    }
    processSendMessageProtocol(ack);
}

void QEVMessageDataHandler::processSendMessageProtocol(const SendAcknowledgement& reply) {
    // An acceptance belongs to a message the user sent that still waits for its server id. The
    // local id alone is not enough: after the sent message was deleted, a received message may
    // have been stored under the same id.
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    const auto isPendingSend = [userId](const QEVMessagePtr& message) {
        return message && message->mOriginateMessageID() == 0 && message->mSenderId == userId;
    };
    QEVMessagePtr target = m_pendingSends.take(reply.clientMessageID);
    if (!isPendingSend(target))
        target = getMessageWithMessageId(reply.clientMessageID);
    if (!isPendingSend(target))
        target.reset();
    // Not loaded (a restart came between): the stored row takes it when it is still the user's
    // message waiting for acceptance.
    const QEVMessagePtr subject =
        target ? target : store().queryMessageWithMsgId(reply.clientMessageID).value(0);
    if (!isPendingSend(subject))
        return;

    // A reply cut before its time keeps the time the message was sent with. The server took
    // the message after every message it had taken that was shown then, within the same
    // millisecond maybe.
    AcceptedAs accepted;
    accepted.time = reply.recvTime.isValid() ? reply.recvTime : subject->mRecvTime;
    if (target && target->sentAfter.isValid() && !(target->sentAfter < accepted.time))
        accepted.time = target->sentAfter.addMSecs(1);
    const bool isMedia = subject->mType == MessageContentType::Picture ||
                         subject->mType == MessageContentType::Voice;
    // Only a picture or voice changes its content, to the address it is kept at; a text's row
    // keeps the whole text (the message may hold its start alone).
    if (isMedia && !reply.content.isEmpty())
        accepted.content = QString::fromUtf8(reply.content);
    switch (storeAcceptance(reply, accepted, target)) {
    case Kept::Ignored:
        return;
    case Kept::Refused:
        // Delivered all the same: shown so at once, and stored once the store takes it.
        QEVStoreWatch::instance()->writeFailed();
        holdAcceptance(reply, accepted,
                       journalEntry(JournalKind::Acceptance,
                                    encodeAcceptance(reply, accepted,
                                                     m_journalSends.value(reply.clientMessageID))));
        break;
    case Kept::Stored:
        settleJournalSend(reply.clientMessageID);
        break;
    }
    // A copy read from the store meanwhile is what the chat may show: it takes it on too, or it
    // stays red though delivered.
    if (const QEVMessagePtr shown = m_messageCahe.value(reply.clientMessageID);
        shown && shown != target && isPendingSend(shown)) {
        applyAcceptance(*shown, reply, accepted);
        postMessageUpdate(getTopicWithTopicId(shown->mTopicId));
    }
    if (!target)
        return;
    // With the server's time and id the message may belong elsewhere among the others.
    const bool changed = applyAcceptance(*target, reply, accepted);
    const QEVTopicPtr topic = getTopicWithTopicId(target->mTopicId);
    if (topic && (topic->reorderMsg(target) || changed))
        postMessageUpdate(topic);
}

QEVMessageDataHandler::Kept
QEVMessageDataHandler::storeAcceptance(const SendAcknowledgement& reply,
                                       const AcceptedAs& accepted, const QEVMessagePtr& target) {
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    QEVSQLiteHandler::Transaction transaction(store());
    const int updated = store().updateSentMessageWithMsgId(
        reply.clientMessageID, userId, reply.originateMessageID, accepted.content, accepted.time);
    if (updated == 0)
        return Kept::Ignored;
    if (updated < 0)
        return Kept::Refused;
    const QList<QEVMessageRecevier> receivers =
        target ? target->mReceivers : store().queryMessageStateWithMsgId(reply.clientMessageID);
    for (const QEVMessageRecevier& receiver : receivers) {
        store().updateMessageWithMsgState(qint32(MessageState::Accepted),
                                          reply.terminateMessageIDs.value(receiver.receiverId, 0),
                                          reply.clientMessageID, receiver.receiverId);
    }
    // The server has it: a send of it again would be refused as a repeat anyway.
    store().deleteMessageSendWithMsgId(reply.clientMessageID);
    return transaction.commit() ? Kept::Stored : Kept::Refused;
}

bool QEVMessageDataHandler::applyAcceptance(QEVMessage& target, const SendAcknowledgement& reply,
                                            const AcceptedAs& accepted) {
    // Memory follows what was stored. A picture or voice now named by its address is shown from
    // there, so the chat is told even when the message keeps its place.
    const bool contentChanged = !accepted.content.isNull() && target.mContent != accepted.content;
    // Its watchdog ran out first: the chat shows it as not sent until it is told.
    const bool late = !target.isWaitingForCheckStatus();
    target.mRecvTime = accepted.time;
    if (contentChanged)
        target.mContent = accepted.content;
    for (QEVMessageRecevier& receiver : target.mReceivers) {
        receiver.sessionID = reply.terminateMessageIDs.value(receiver.receiverId, 0);
        receiver.msgState = MessageState::Accepted;
    }
    target.setMOriginateMessageID(reply.originateMessageID);
    return contentChanged || late;
}

// ---- Receiving

QString QEVMessageDataHandler::wholeContent(const QEVMessage& message) const {
    if (!message.isContentCut())
        return message.mContent;
    // Gone from the store meanwhile: the start is all there is.
    return store().queryMessageContentWithMsgId(message.msgId).value_or(message.mContent);
}

bool QEVMessageDataHandler::containsMessage(const QEVMessagePtr& message) const {
    // Server ids are the sender's: another sender's message may carry the same one. Id 0 is a
    // message the server has not accepted yet and names none.
    if (!message || message->mOriginateMessageID() == 0)
        return false;
    for (const QEVMessagePtr& loaded : m_messageCahe) {
        if (loaded->isEqual(*message) && loaded->mSenderId == message->mSenderId)
            return true;
    }
    return false;
}

bool QEVMessageDataHandler::processReceiverMessage(const QEVMessagePtr& message) {
    return receiveOne(message) == Received::Added;
}

QEVMessageDataHandler::Received QEVMessageDataHandler::receiveOne(const QEVMessagePtr& message) {
    QEVTopicPtr topic;
    const Received prepared = prepareReceived(message, &topic);
    if (prepared != Received::Added)
        return prepared;
    addMessage(message, topic, true);
    if (message->msgId != 0)
        return Received::Added;
    // Another client of this folder may have stored it meanwhile: the insert leaves it alone.
    return store().holdsMessage(message->mOriginateMessageID(), message->mSenderId)
               ? Received::Held
               : Received::Failed;
}

QEVMessageDataHandler::Received QEVMessageDataHandler::prepareReceived(const QEVMessagePtr& message,
                                                                      QEVTopicPtr* out) {
    if (!message)
        return Received::Dropped;
    // Without its store the address book is empty: nobody would be known.
    if (!store().db())
        return Received::Failed;
    const QEVContactUserPtr sender =
        QEVContactDataHandler::handler()->getContact(message->mSenderId);
    if (!sender)
        return Received::Dropped;
    // A copy the server delivers again (a lost acknowledgement) is stored once.
    if (store().holdsMessage(message->mOriginateMessageID(), message->mSenderId))
        return Received::Held;
    QEVTopicPtr topic = getTopicWithContactId(sender->contactID, TopicReceiverType::Contact);
    if (!topic) {
        topic = std::make_shared<QEVTopic>(sender->contactID, TopicReceiverType::Contact);
        topic->mTopicTilte = titleForContact(*sender);
        topic->mLatestRecTime = message->mRecvTime;
        if (saveTopic(topic) == -1)
            return Received::Failed;
    }
    // The message keeps the service's time, to the millisecond: pushed, pulled or paged, now or
    // after a restart, a conversation shows its messages in the order the service took them in.
    message->mTopicId = topic->mTopicId;
    *out = topic;
    return Received::Added;
}

void QEVMessageDataHandler::processReceiverMessageInBackground(
    const QEVMessagePtr& message, QObject* context, std::function<void(ReceiveResult)> done) {
    ReceiveResult result;
    if (!message || containsMessage(message)) {
        done(result);
        return;
    }
    QEVTopicPtr topic;
    const Received prepared = prepareReceived(message, &topic);
    if (prepared != Received::Added) {
        if (prepared == Received::Failed)
            result.failed.append(message);
        done(result);
        return;
    }
    QPointer<QEVMessageDataHandler> self(this);
    QPointer<QObject> guard(context);
    store().insertMessageInBackground(
        message, this, [self, guard, message, topic, done](std::optional<qint64> id, bool held) {
            ReceiveResult result;
            if (held) {
                // Stored meanwhile by another client of this folder.
            } else if (id) {
                message->msgId = *id;
                self->m_messageCahe.insert(*id, message);
                self->completeTopics();
                if (!self->m_topics.contains(topic)) {
                    self->m_topics.append(topic);
                    self->m_topicCache.insert(topic->mTopicId, topic);
                    self->addTopicToIndex(topic);
                }
                self->fileStoredMessage(message, topic, true);
                result.added.append(message);
            } else {
                result.failed.append(message);
            }
            if (guard)
                done(result);
        });
}

QEVMessageDataHandler::ReceiveResult
QEVMessageDataHandler::processReceiverMessages(const QList<QEVMessagePtr>& messages) {
    ReceiveResult result;
    UpdateBatch batch(this);
    QSet<QPair<qint64, qint64>> seen;
    for (const QEVMessagePtr& message : messages) {
        if (!message)
            continue;
        const qint64 serverId = message->mOriginateMessageID();
        const QPair<qint64, qint64> key{serverId, message->mSenderId};
        if (serverId != 0 && seen.contains(key))
            continue;
        seen.insert(key);
        if (containsMessage(message))
            continue;
        switch (receiveOne(message)) {
        case Received::Added:
            result.added.append(message);
            break;
        case Received::Failed:
            result.failed.append(message);
            break;
        case Received::Held:
        case Received::Dropped:
            break;
        }
    }
    // Rolled back: nothing of the batch was kept.
    if (!batch.commit()) {
        result.failed += result.added;
        result.added.clear();
    }
    return result;
}

void QEVMessageDataHandler::setMessageState(qint64 terminateId, qint32 state) {
    // Every receiver row not yet acknowledged has terminate id 0: a report naming 0 names none.
    if (terminateId == 0)
        return;
    store().updateMessageWithMsgState(state, terminateId);
}

// ---- Adding messages

void QEVMessageDataHandler::insertMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic,
                                          bool isUnRead) {
    // Older than every message the conversation holds in memory, a message of history stays in
    // the store until the chat pages back to it: in memory it would come right before the
    // oldest one held, above the stored messages between them.
    if (message && topic && !topic->mMsgs.isEmpty() && topic->mMsgs.last()
        && message->isBefore(*topic->mMsgs.last())) {
        message->mTopicId = topic->mTopicId;
        if (insertMessage(message))
            postMessageUpdate(topic);
        return;
    }
    addMessage(message, topic, isUnRead);
}

void QEVMessageDataHandler::addMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic,
                                       bool isUnRead) {
    if (!message || !topic)
        return;
    completeTopics();
    if (!m_topics.contains(topic)) {
        m_topics.append(topic);
        m_topicCache.insert(topic->mTopicId, topic);
        addTopicToIndex(topic);
    }
    if (!insertMessage(message))
        return;
    fileStoredMessage(message, topic, isUnRead);
}

void QEVMessageDataHandler::fileStoredMessage(const QEVMessagePtr& message,
                                              const QEVTopicPtr& topic, bool isUnRead) {
    // Its row holds the whole text now; memory keeps what rows show of it.
    message->holdStartOfText();
    // Anything but a class-wide text of the history shows the conversation (the history sets it
    // again for those).
    topic->awaitsOwnHistory = false;
    if (m_batchDepth > 0)
        m_batchChangedMemory = true;
    if (isUnRead)
        setUnReadMessageCount(m_unReadMessageCount + 1);
    topic->addMsg(message, isUnRead);
    if (isUnRead)
        storeUnReadCount(*topic);
    postMessageUpdate(topic);
}

bool QEVMessageDataHandler::insertMessage(const QEVMessagePtr& message) {
    return storeMessageRow(message, {});
}

bool QEVMessageDataHandler::storeMessageRow(const QEVMessagePtr& message,
                                            const std::function<bool(qint64 id)>& alsoWrite) {
    if (!message)
        return false;
    if (!message->mRecvTime.isValid())
        message->mRecvTime = QEVClock::now();
    QEVSQLiteHandler::Transaction transaction(store());
    const std::optional<qint64> id = store().insertMessageWithMessage(*message);
    if (!id)
        return false;
    for (QEVMessageRecevier& receiver : message->mReceivers) {
        receiver.msgId = *id;
        store().insertMessageStateWithMsgId(*id, receiver.sessionID, receiver.receiverId,
                                            qint32(receiver.msgState));
    }
    if ((alsoWrite && !alsoWrite(*id)) || !transaction.commit())
        return false;
    message->msgId = *id;
    m_messageCahe.insert(*id, message);
    return true;
}

// ---- Deleting and replying

bool QEVMessageDataHandler::deleteMessage(const QEVMessagePtr& shown, const QEVTopicPtr& topic) {
    if (!shown || !topic)
        return true;
    qsizetype index = topic->mMsgs.indexOf(shown); // this object, not an equal one
    if (index < 0 && shown->msgId > 0) {
        // The conversation was read again since the row was shown (after a change of the address
        // book): the stored message is there under another object.
        const auto stored =
            std::find_if(topic->mMsgs.cbegin(), topic->mMsgs.cend(),
                         [id = shown->msgId](const QEVMessagePtr& m) { return m->msgId == id; });
        if (stored != topic->mMsgs.cend())
            index = stored - topic->mMsgs.cbegin();
    }
    if (index < 0)
        return true;
    const QEVMessagePtr message = topic->mMsgs.at(index);
    if (isHeld(message)) {
        // Nothing of it was stored or sent; a picture's file goes with it.
        dropHeld(message);
        topic->mMsgs.removeAt(index);
        deleteMessageContent(message);
        postMessageUpdate(topic);
        return true;
    }
    QEVSQLiteHandler::Transaction transaction(store());
    store().deleteMessageWithMsgId(message->msgId);
    store().deleteMessageStateWithMsgId(message->msgId);
    if (!transaction.commit()) {
        qCWarning(lcFalen) << "message not deleted in the store";
        return false;
    }
    deleteMessageContent(message);
    topic->mMsgs.removeAt(index);
    if (m_messageCahe.value(message->msgId) == message)
        m_messageCahe.remove(message->msgId);
    // Its watchdog must not write under an id a later message may get.
    message->cancelWaitForCheckStatus();
    shown->cancelWaitForCheckStatus();
    m_pendingSends.remove(message->msgId);
    settleJournalSend(message->msgId);
    // A message the server never accepted is nothing the server could delete.
    if (message->mOriginateMessageID() != 0)
        QEVChatConnection::current()->deleteMessage(message);
    postMessageUpdate(topic);
    return true;
}

void QEVMessageDataHandler::deleteNoteMessages() {
    for (const QEVMessagePtr& message : std::as_const(m_messageArray)) {
        if (message->mType != MessageContentType::LocalNote)
            continue;
        if (m_topic)
            m_topic->mMsgs.removeOne(message);
        m_messageCahe.remove(message->msgId);
        store().deleteMessageWithMsgId(message->msgId);
        store().deleteMessageStateWithMsgId(message->msgId);
    }
    if (m_topic)
        setMessageArray(m_topic->mMsgs);
    postMessageUpdate(nullptr);
}

QString QEVMessageDataHandler::mediaFileOfMessage(const QEVMessage& message) {
    // Only pictures and voices own a file; a text names nothing, whatever it says.
    if (message.mType != MessageContentType::Picture && message.mType != MessageContentType::Voice)
        return {};
    if (message.mType == MessageContentType::Voice && !QUrl(message.mContent).scheme().isEmpty())
        return Utils::cachePathForVoice(message.mContent);
    const QString name = message.mContent.mid(message.mContent.lastIndexOf(QLatin1Char('/')) + 1);
    if (!isPlainFileName(name))
        return {};
    const QDir cache(QEVEnvironment::cacheDirectory());
    const QString path = cache.absoluteFilePath(name);
    if (QFileInfo(path).absolutePath() != cache.absolutePath())
        return {};
    return path;
}

void QEVMessageDataHandler::deleteMessageContent(const QEVMessagePtr& message) {
    if (!message)
        return;
    const QString path = mediaFileOfMessage(*message);
    if (path.isEmpty())
        return;
    // Another stored message with the same server id (a resent copy) still shows the file.
    if (message->mOriginateMessageID() != 0 &&
        !store().queryMessageWithOriginateId(message->mOriginateMessageID()).isEmpty())
        return;
    QFile::remove(path);
}

void QEVMessageDataHandler::quickReply(const QEVMessagePtr& message, const QString& text) {
    if (!message)
        return;
    // Without a connection the reply is not sent (the connection tells the user so); the
    // message must not show as answered.
    QEVChatConnection* connection = QEVChatConnection::current();
    const bool sent = connection->isConnected();
    const QString previous = std::exchange(message->replyContent, text);
    connection->quickReplyMessage(message);
    if (!sent) {
        message->replyContent = previous;
        return;
    }
    message->reply = MessageReplyState::Replied;
    // Behind what is held already: a mark of a message still held waits for its row.
    if (m_heldSends.isEmpty() && m_heldWrites.isEmpty()
        && store().updateMessageWithReplyState(qint32(MessageReplyState::Replied), text,
                                               message->msgId))
        return;
    if (m_heldSends.isEmpty() && m_heldWrites.isEmpty()) {
        qCWarning(lcFalen) << "store: a quick reply's mark is held until the store takes it";
        QEVStoreWatch::instance()->writeFailed();
    }
    holdReplyMark(message->msgId, text,
                  journalEntry(JournalKind::Reply, encodeReply(message->msgId, text)));
}

void QEVMessageDataHandler::processSendMessageInvalidReciver(qint64 msgId) {
    const QEVMessagePtr message = getMessageWithMessageId(msgId);
    const QEVTopicPtr topic = getTopicWithMessageId(msgId);
    if (!message || !topic)
        return;
    auto note = std::make_shared<QEVMessage>();
    note->mType = MessageContentType::LocalNote;
    note->mContent = QLatin1String("");
    note->mRecvTime = QEVClock::now();
    note->mSenderId = message->mSenderId;
    note->mReceivers = message->mReceivers;
    note->mTopicId = topic->mTopicId;
    addMessage(note, topic, false);
}
