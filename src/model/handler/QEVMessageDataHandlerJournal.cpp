// What the parent sent or marked while the store could not take it, kept in the account's
// journal beside the store until the store (and, for a message, the server) has it: taken up
// again at the next start or sign-in of the account, stored and sent once by its key.
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessageSend.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "entity/QEVTopicMultiGroup.h"
#include "foundation/QEVLog.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

using namespace messagedata;

namespace {

// The layout of an entry's body; a body of another layout is left for the build that wrote it.
constexpr quint8 kBodyLayout = 1;

void startBody(QDataStream& out) {
    out.setVersion(QDataStream::Qt_6_0);
    out << kBodyLayout;
}

//! False when the body's layout is not this build's.
bool startReading(QDataStream& in) {
    in.setVersion(QDataStream::Qt_6_0);
    quint8 layout = 0;
    in >> layout;
    return layout == kBodyLayout;
}

QEVTopicPtr makeTopic(qint64 receiverId, qint16 type, const QList<qint64>& receivers) {
    switch (type) {
    case TopicReceiverType::ClassGroup:
    case TopicReceiverType::CustomGroup:
        return std::make_shared<QEVTopicGroup>(receiverId, type);
    case TopicReceiverType::MultiContact:
        return std::make_shared<QEVTopicMulti>(receiverId, receivers);
    case TopicReceiverType::MultiGroup:
        return std::make_shared<QEVTopicMultiGroup>(receiverId, receivers);
    default:
        return std::make_shared<QEVTopic>(receiverId, type);
    }
}

} // namespace

// ---- Entries

QByteArray QEVMessageDataHandler::encodeSend(const HeldSend& held) {
    const QEVMessage& m = *held.message;
    const QEVTopic& t = *held.topic;
    QList<qint64> receivers;
    for (const QEVMessageRecevier& receiver : m.mReceivers)
        receivers << receiver.receiverId;
    const QList<qint64> topicReceivers = t.receiverList() ? *t.receiverList() : QList<qint64>();
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    startBody(out);
    // A held message was never stored: its content is the whole text.
    out << m.mSenderId << m.mType << m.mContent << m.mRecvTime << m.length << m.msgtype
        << m.sessionType << m.webPData << m.sentAfter << receivers;
    out << t.mTopicId << t.mReceiverId << t.mReceiverType << t.mTopicTilte << t.mCreateTime
        << t.mLatestRecTime << topicReceivers;
    out << held.sendTo << held.sendType;
    return body;
}

std::optional<QEVMessageDataHandler::HeldSend>
QEVMessageDataHandler::decodeSend(const QByteArray& body) {
    QDataStream in(body);
    if (!startReading(in))
        return std::nullopt;
    auto message = std::make_shared<QEVMessage>();
    QList<qint64> receivers;
    in >> message->mSenderId >> message->mType >> message->mContent >> message->mRecvTime >>
        message->length >> message->msgtype >> message->sessionType >> message->webPData >>
        message->sentAfter >> receivers;
    qint64 topicId = -1;
    qint64 receiverId = 0;
    qint16 receiverType = 0;
    QString title;
    QDateTime created;
    QDateTime latest;
    QList<qint64> topicReceivers;
    in >> topicId >> receiverId >> receiverType >> title >> created >> latest >> topicReceivers;
    HeldSend held;
    in >> held.sendTo >> held.sendType;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    for (const qint64 receiver : std::as_const(receivers))
        message->mReceivers.append({0, 0, receiver, MessageState::Sending});
    message->mTopicId = topicId;
    held.topic = makeTopic(receiverId, receiverType, topicReceivers);
    held.topic->mTopicId = topicId;
    held.topic->mTopicTilte = title;
    held.topic->mCreateTime = created;
    held.topic->mLatestRecTime = latest;
    held.message = message;
    return held;
}

QByteArray QEVMessageDataHandler::encodeReply(qint64 msgId, const QString& text) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    startBody(out);
    out << msgId << text;
    return body;
}

QByteArray QEVMessageDataHandler::encodeAcceptance(const SendAcknowledgement& reply,
                                                   const AcceptedAs& accepted) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    startBody(out);
    out << reply.clientMessageID << reply.originateMessageID << reply.recvTime
                  << reply.content << reply.terminateMessageIDs << accepted.time
                  << accepted.content;
    return body;
}

// ---- The journal of the signed-in account

QEVStoreJournal* QEVMessageDataHandler::journal() {
    takeUpJournal();
    return m_journal.get();
}

QByteArray QEVMessageDataHandler::journalEntry(JournalKind kind, const QByteArray& body) {
    QEVStoreJournal* entries = journal();
    if (!entries)
        return {};
    const QEVStoreJournal::Entry entry{QEVStoreJournal::newKey(), quint8(kind), body};
    if (!entries->append(entry)) {
        qCWarning(lcFalen) << "journal: not written either; what was sent is kept in memory only";
        QEVStoreWatch::instance()->journalFailed(entries->lastError());
        return {};
    }
    return entry.key;
}

void QEVMessageDataHandler::retireJournalEntry(const QByteArray& key) {
    if (!key.isEmpty() && m_journal)
        m_journal->retire(key);
}

void QEVMessageDataHandler::settleJournalSend(qint64 msgId) {
    m_awaitingConnection.removeIf(
        [msgId](const HeldSend& held) { return held.message->msgId == msgId; });
    retireJournalEntry(m_journalSends.take(msgId));
}

void QEVMessageDataHandler::takeUpJournal() {
    const qint64 account = QEVSetting::sharedSetting()->userId();
    if (account <= 0 || account == m_journalAccount)
        return;
    m_journalAccount = account;
    m_journal = std::make_unique<QEVStoreJournal>(QEVStoreJournal::pathFor(account));
    const QList<QEVStoreJournal::Entry> entries = m_journal->read();
    if (entries.isEmpty())
        return;
    qCInfo(lcFalen) << "journal:" << entries.size()
                    << "messages or marks kept from before go to the store";
    for (const QEVStoreJournal::Entry& entry : entries) {
        switch (JournalKind(entry.kind)) {
        case JournalKind::Send:
            takeUpSend(entry.key, entry.body);
            break;
        case JournalKind::Reply: {
            QDataStream in(entry.body);
            qint64 msgId = 0;
            QString text;
            if (startReading(in))
                in >> msgId >> text;
            if (in.status() == QDataStream::Ok && msgId != 0)
                holdReplyMark(msgId, text, entry.key);
            break;
        }
        case JournalKind::Acceptance: {
            QDataStream in(entry.body);
            SendAcknowledgement reply;
            AcceptedAs accepted;
            if (startReading(in))
                in >> reply.clientMessageID >> reply.originateMessageID >> reply.recvTime >>
                    reply.content >> reply.terminateMessageIDs >> accepted.time >>
                    accepted.content;
            if (in.status() == QDataStream::Ok && reply.clientMessageID != 0)
                holdAcceptance(reply, accepted, entry.key);
            break;
        }
        }
    }
    // Written on a turn of its own: the caller may be reading the store this moment.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (heldCount() > 0)
                writeHeld();
        },
        Qt::QueuedConnection);
}

void QEVMessageDataHandler::takeUpSend(const QByteArray& key, const QByteArray& body) {
    std::optional<HeldSend> held = decodeSend(body);
    if (!held)
        return;
    held->key = key;
    held->resume = true;
    if (const std::optional<qint64> taken = store().queryMessageIdWithJournalKey(key)) {
        // Stored before the client ended: sent again, the same request the server knows as a
        // repeat, unless it was accepted or deleted since.
        const QEVMessagePtr stored =
            *taken > 0 ? store().queryMessageWithMsgId(*taken).value(0) : QEVMessagePtr();
        if (!stored || stored->mOriginateMessageID() != 0) {
            retireJournalEntry(key);
            return;
        }
        stored->mReceivers = store().queryMessageStateWithMsgId(stored->msgId);
        stored->setAllReceiverStates(MessageState::Sending);
        stored->msgtype = held->message->msgtype;
        stored->sessionType = held->message->sessionType;
        stored->webPData = held->message->webPData;
        held->message = stored;
        // The one object the conversation shows, the acceptance finds and the watchdog watches.
        m_pendingSends.insert(stored->msgId, stored);
        stored->startWaitForCheckStatus();
        sendWritten(*held);
        return;
    }
    if (held->topic->mTopicId == -1) {
        // Messages of one new conversation show in one conversation again.
        const auto same = std::find_if(
            m_heldSends.cbegin(), m_heldSends.cend(), [&held](const HeldSend& other) {
                return other.topic->mTopicId == -1 &&
                       other.topic->mReceiverType == held->topic->mReceiverType &&
                       other.topic->mReceiverId == held->topic->mReceiverId;
            });
        if (same != m_heldSends.cend())
            held->topic = same->topic;
    }
    m_heldSends.append(*held);
    if (const QEVTopicPtr loaded = m_topicCache.value(held->topic->mTopicId)) {
        showHeldSends(loaded);
        postMessageUpdate(loaded);
    }
    // A new conversation is listed with it; it is stored with its first message.
    if (held->topic->mTopicId == -1) {
        listHeldTopics();
        postMessageUpdate(nullptr);
    }
    held->message->startWaitForCheckStatus();
}

void QEVMessageDataHandler::connectionSignedIn() {
    m_signedIn = true;
    takeUpJournal();
    // Read from the journal before there was a connection, and shown as not sent then: they go
    // once the store takes them, so they show as sending now.
    for (const HeldSend& held : std::as_const(m_heldSends)) {
        if (held.resume && !held.message->isWaitingForCheckStatus()) {
            held.message->setAllReceiverStates(MessageState::Sending);
            held.message->startWaitForCheckStatus();
        }
    }
    // Stored ones first: the journal took them before anything still held.
    const QList<HeldSend> waiting = std::exchange(m_awaitingConnection, {});
    for (const HeldSend& held : waiting)
        sendWritten(held);
    if (heldCount() > 0)
        writeHeld();
}

// ---- Marks held

void QEVMessageDataHandler::holdWrite(const HeldWrite& write) {
    m_heldWrites.append(write);
    if (write.key.isEmpty())
        noteUnsaved();
    retryHeldSoon();
}

void QEVMessageDataHandler::holdReplyMark(qint64 msgId, const QString& text, QByteArray key) {
    m_heldReplies.insert(msgId, text);
    if (const QEVMessagePtr loaded = m_messageCahe.value(msgId))
        showHeldMarks(*loaded);
    holdWrite({std::move(key),
               [msgId, text] {
                   return store().updateMessageWithReplyState(qint32(MessageReplyState::Replied),
                                                              text, msgId);
               },
               [this, msgId] { m_heldReplies.remove(msgId); }});
}

void QEVMessageDataHandler::holdAcceptance(const SendAcknowledgement& reply,
                                           const AcceptedAs& accepted, QByteArray key) {
    const qint64 msgId = reply.clientMessageID;
    m_heldAcceptances.insert(msgId, {reply, accepted});
    // Taken up from the journal: what is shown of the message shows it delivered.
    for (const QEVMessagePtr& loaded : {m_pendingSends.value(msgId), m_messageCahe.value(msgId)}) {
        if (loaded && loaded->mOriginateMessageID() == 0) {
            showHeldMarks(*loaded);
            postMessageUpdate(getTopicWithTopicId(loaded->mTopicId));
        }
    }
    holdWrite({std::move(key),
               [this, reply, accepted] {
                   const Kept kept = storeAcceptance(reply, accepted, nullptr);
                   if (kept == Kept::Stored)
                       settleJournalSend(reply.clientMessageID);
                   return kept != Kept::Refused;
               },
               [this, msgId] { m_heldAcceptances.remove(msgId); }});
}

void QEVMessageDataHandler::showHeldMarks(QEVMessage& message) const {
    if (const auto reply = m_heldReplies.constFind(message.msgId); reply != m_heldReplies.cend()) {
        message.reply = MessageReplyState::Replied;
        message.replyContent = *reply;
    }
    const auto accepted = m_heldAcceptances.constFind(message.msgId);
    if (accepted != m_heldAcceptances.cend() && message.mOriginateMessageID() == 0 &&
        message.mSenderId == QEVSetting::sharedSetting()->userId())
        applyAcceptance(message, accepted->first, accepted->second);
}

// ---- Kept in memory only

qsizetype QEVMessageDataHandler::unsavedCount() const {
    const auto sends = std::count_if(m_heldSends.cbegin(), m_heldSends.cend(),
                                     [](const HeldSend& held) { return held.key.isEmpty(); });
    const auto writes = std::count_if(m_heldWrites.cbegin(), m_heldWrites.cend(),
                                      [](const HeldWrite& held) { return held.key.isEmpty(); });
    return sends + writes;
}

void QEVMessageDataHandler::noteUnsaved() {
    const qsizetype count = unsavedCount();
    if (count == m_unsavedShown)
        return;
    m_unsavedShown = count;
    QEVStoreWatch::instance()->setUnsaved(count);
    Q_EMIT unsavedChanged(count);
}
