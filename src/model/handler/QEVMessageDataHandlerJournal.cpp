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
#include "store/QEVSQLiteResult.h"
#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

using namespace messagedata;

namespace {

// The layout of an entry's body; a body of another layout is left for the build that wrote it.
// Fields added later go at the end of a body, so a build that reads fewer of them still reads it.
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

//! A counted list of `itemBytes`-byte items: a count beyond what the body still holds is damage,
//! never an allocation of what it names.
bool countFits(QDataStream& in, quint32* count, qint64 itemBytes) {
    in >> *count;
    if (in.status() == QDataStream::Ok && qint64(*count) <= in.device()->bytesAvailable() / itemBytes)
        return true;
    in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

void readIds(QDataStream& in, QList<qint64>* ids) {
    ids->clear();
    quint32 count = 0;
    if (!countFits(in, &count, sizeof(qint64)))
        return;
    ids->reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint64 id = 0;
        in >> id;
        ids->append(id);
    }
}

void readIdPairs(QDataStream& in, QHash<qint64, qint64>* pairs) {
    pairs->clear();
    quint32 count = 0;
    if (!countFits(in, &count, 2 * sizeof(qint64)))
        return;
    for (quint32 i = 0; i < count; ++i) {
        qint64 key = 0;
        qint64 value = 0;
        in >> key >> value;
        pairs->insert(key, value);
    }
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

bool isMultiReceiver(qint16 type) {
    return type == TopicReceiverType::MultiContact || type == TopicReceiverType::MultiGroup;
}

QList<qint64> sortedReceivers(const QEVTopic& topic) {
    QList<qint64> receivers = topic.receiverList() ? *topic.receiverList() : QList<qint64>();
    std::sort(receivers.begin(), receivers.end());
    return receivers;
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
    // The conversation by its id in the store of the moment, and by whom it is for: a store made
    // anew numbers its conversations again.
    out << t.mTopicId << t.mReceiverId << t.mReceiverType << t.mTopicTilte << t.mCreateTime
        << t.mLatestRecTime << topicReceivers;
    out << held.sendTo << held.sendType;
    // A voice's recording goes with it: the file may be gone when it is sent.
    out << m.voiceData;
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
        message->sentAfter;
    readIds(in, &receivers);
    qint64 topicId = -1;
    qint64 receiverId = 0;
    qint16 receiverType = 0;
    QString title;
    QDateTime created;
    QDateTime latest;
    QList<qint64> topicReceivers;
    in >> topicId >> receiverId >> receiverType >> title >> created >> latest;
    readIds(in, &topicReceivers);
    HeldSend held;
    readIds(in, &held.sendTo);
    in >> held.sendType;
    if (in.status() == QDataStream::Ok && !in.atEnd())
        in >> message->voiceData;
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
                                                   const AcceptedAs& accepted,
                                                   const QByteArray& sendKey) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    startBody(out);
    out << reply.clientMessageID << reply.originateMessageID << reply.recvTime << reply.content
        << reply.terminateMessageIDs << accepted.time << accepted.content;
    // The journal entry of the send it accepts (empty for a send that never was one): the
    // acceptance finds its send whatever local id a store gives it.
    out << sendKey;
    return body;
}

namespace {

struct DecodedAcceptance {
    QEVMessageDataHandler::SendAcknowledgement reply;
    QDateTime time;
    QString content;
    QByteArray sendKey;
};

std::optional<DecodedAcceptance> decodeAcceptance(const QByteArray& body) {
    QDataStream in(body);
    DecodedAcceptance d;
    if (!startReading(in))
        return std::nullopt;
    in >> d.reply.clientMessageID >> d.reply.originateMessageID >> d.reply.recvTime >>
        d.reply.content;
    readIdPairs(in, &d.reply.terminateMessageIDs);
    in >> d.time >> d.content;
    if (in.status() == QDataStream::Ok && !in.atEnd())
        in >> d.sendKey;
    if (in.status() != QDataStream::Ok || d.reply.clientMessageID == 0)
        return std::nullopt;
    return d;
}

} // namespace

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
    if (key.isEmpty() || !m_journal)
        return;
    m_journal->retire(key);
    m_journal->retire(m_storedRecords.take(key));
}

void QEVMessageDataHandler::settleJournalSend(qint64 msgId) {
    m_awaitingConnection.removeIf(
        [msgId](const HeldSend& held) { return held.message->msgId == msgId; });
    retireJournalEntry(m_journalSends.take(msgId));
}

void QEVMessageDataHandler::noteStoredAs(const HeldSend& held) {
    if (held.key.isEmpty() || m_storedRecords.contains(held.key) || !m_journal)
        return;
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    startBody(out);
    out << held.key << held.message->msgId << held.message->clientMessageId();
    // Not synced: a kill keeps what the system was handed; the store has the key besides.
    const QEVStoreJournal::Entry entry{QEVStoreJournal::newKey(), quint8(JournalKind::Stored),
                                       body};
    if (m_journal->append(entry))
        m_storedRecords.insert(held.key, entry.key);
}

const std::pair<QEVMessageDataHandler::SendAcknowledgement, QEVMessageDataHandler::AcceptedAs>*
QEVMessageDataHandler::acceptanceOf(const JournalIndex& index, const QByteArray& key,
                                    qint64 storedId) {
    if (const auto found = index.acceptedByKey.constFind(key); found != index.acceptedByKey.cend())
        return &*found;
    if (storedId != 0) {
        if (const auto found = index.acceptedById.constFind(storedId);
            found != index.acceptedById.cend())
            return &*found;
    }
    return nullptr;
}

void QEVMessageDataHandler::takeUpJournal() {
    const qint64 account = QEVSetting::sharedSetting()->userId();
    if (account <= 0 || account == m_journalAccount)
        return;
    m_journalAccount = account;
    QEVStoreJournal::bringOverOlder();
    m_journal = std::make_unique<QEVStoreJournal>(QEVStoreJournal::pathFor(account));
    const QList<QEVStoreJournal::Entry> entries = m_journal->read();
    int unreadable = m_journal->damagedCount();

    // The whole journal is read before anything of it is taken up: a send the server accepted is
    // never sent again, whatever comes first in the file.
    JournalIndex index;
    QSet<QByteArray> sends;
    for (const QEVStoreJournal::Entry& entry : entries) {
        switch (JournalKind(entry.kind)) {
        case JournalKind::Send:
            sends.insert(entry.key);
            break;
        case JournalKind::Acceptance:
            if (const std::optional<DecodedAcceptance> d = decodeAcceptance(entry.body)) {
                const std::pair<SendAcknowledgement, AcceptedAs> accepted{d->reply,
                                                                         {d->time, d->content}};
                if (!d->sendKey.isEmpty())
                    index.acceptedByKey.insert(d->sendKey, accepted);
                index.acceptedById.insert(d->reply.clientMessageID, accepted);
            }
            break;
        case JournalKind::Stored: {
            QDataStream in(entry.body);
            QByteArray sendKey;
            qint64 localId = 0;
            qint64 clientId = 0;
            if (startReading(in))
                in >> sendKey >> localId >> clientId;
            if (in.status() != QDataStream::Ok || sendKey.isEmpty() ||
                index.storedAs.contains(sendKey)) {
                m_journal->retire(entry.key);
                break;
            }
            index.storedAs.insert(sendKey, {localId, clientId});
            index.storedRecord.insert(sendKey, entry.key);
            break;
        }
        default:
            break;
        }
    }
    for (auto it = index.storedRecord.cbegin(); it != index.storedRecord.cend(); ++it) {
        if (sends.contains(it.key()))
            m_storedRecords.insert(it.key(), it.value());
        else
            m_journal->retire(it.value());
    }
    if (!entries.isEmpty())
        qCInfo(lcFalen) << "journal:" << entries.size()
                        << "messages or marks kept from before go to the store";

    // What was stored and on its way went before anything the journal still holds unstored.
    takeUpSendsOnTheirWay(index);
    for (const QEVStoreJournal::Entry& entry : entries) {
        switch (JournalKind(entry.kind)) {
        case JournalKind::Send: {
            if (!decodeSend(entry.body)) {
                QDataStream in(entry.body);
                // Of a layout a later build writes: left for it. Of this one and unreadable:
                // she is told, and it is not read again.
                if (startReading(in)) {
                    ++unreadable;
                    m_journal->retire(entry.key);
                }
                break;
            }
            takeUpSend(entry.key, entry.body, index);
            break;
        }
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
            std::optional<DecodedAcceptance> d = decodeAcceptance(entry.body);
            if (!d)
                break;
            // Its send is being stored anew, accepted: nothing is left for this entry to do.
            if (!d->sendKey.isEmpty() && sends.contains(d->sendKey)) {
                const auto held = std::find_if(
                    m_heldSends.cbegin(), m_heldSends.cend(),
                    [&](const HeldSend& h) { return h.key == d->sendKey && h.accepted; });
                if (held != m_heldSends.cend()) {
                    m_journal->retire(entry.key);
                    break;
                }
                // Stored under another local id in this store: the acceptance is for that one.
                if (const std::optional<qint64> stored =
                        store().queryMessageIdWithJournalKey(d->sendKey);
                    stored && *stored > 0)
                    d->reply.clientMessageID = *stored;
            }
            holdAcceptance(d->reply, {d->time, d->content}, entry.key);
            break;
        }
        default:
            // Stored records are read above; kinds a later build writes are left alone.
            break;
        }
    }
    if (unreadable > 0) {
        qCWarning(lcFalen) << "journal:" << unreadable << "entries could not be read back";
        // Once the window can show it: the journal may be read while the first screen is built.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT sendProblem(QString::fromUtf8(kUnreadableText)); },
            Qt::QueuedConnection);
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

void QEVMessageDataHandler::takeUpSendsOnTheirWay(const JournalIndex& index) {
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    const std::optional<QList<qint64>> ids = store().querySendsOnTheirWay(userId);
    if (!ids || ids->isEmpty())
        return;
    qCInfo(lcFalen) << "store:" << ids->size()
                    << "sent messages on their way when the client ended go again";
    for (const qint64 msgId : *ids) {
        HeldSend held;
        held.resume = true;
        held.accepted = acceptanceOf(index, {}, msgId) != nullptr;
        adoptStored(held, msgId);
    }
}

bool QEVMessageDataHandler::adoptStored(HeldSend& held, qint64 msgId) {
    if (msgId == 0) {
        // Deleted since.
        retireJournalEntry(held.key);
        return true;
    }
    if (m_pendingSends.contains(msgId)) {
        // On its way already (read as such from the store): it goes once.
        if (!held.key.isEmpty())
            m_journalSends.insert(msgId, held.key);
        return true;
    }
    bool failed = false;
    const QEVMessagePtr stored = store().queryMessageWithMsgId(msgId, &failed).value(0);
    if (failed)
        return false;
    if (!stored || stored->mOriginateMessageID() != 0) {
        retireJournalEntry(held.key);
        return true;
    }
    if (!held.key.isEmpty())
        m_journalSends.insert(msgId, held.key);
    // Its acceptance is in the journal, waiting for the store: it is never sent again, and the
    // acceptance, once stored, retires its entry.
    if (held.accepted)
        return true;
    stored->mReceivers = store().queryMessageStateWithMsgId(stored->msgId);
    stored->setAllReceiverStates(MessageState::Sending);
    QList<qint64> sendTo = held.sendTo;
    qint8 sendType = held.sendType;
    restoreSend(stored, &sendTo, &sendType);
    if (held.message) {
        if (stored->webPData.isEmpty())
            stored->webPData = held.message->webPData;
        if (stored->voiceData.isEmpty())
            stored->voiceData = held.message->voiceData;
        if (stored->sentAs == 0)
            stored->sentAs = held.message->sentAs;
    }
    held.message = stored;
    held.sendTo = sendTo;
    held.sendType = sendType;
    held.resume = true;
    // The one object the conversation shows, the acceptance finds and the watchdog watches. It
    // shows as sending until it goes: red is for a send that failed.
    m_pendingSends.insert(stored->msgId, stored);
    sendWritten(held);
    return true;
}

QEVTopicPtr QEVMessageDataHandler::conversationFor(const QEVTopicPtr& fromJournal) {
    const qint16 type = fromJournal->mReceiverType;
    const auto sameReceivers = [&](qint64 topicId) {
        if (!isMultiReceiver(type))
            return true;
        QList<qint64> stored = store().queryReceiverWithTopicId(topicId);
        std::sort(stored.begin(), stored.end());
        return stored == sortedReceivers(*fromJournal);
    };
    if (fromJournal->mTopicId != -1) {
        const std::optional<QPair<qint64, qint16>> named =
            store().queryTopicReceiverWithTopicId(fromJournal->mTopicId);
        if (named && named->second == type &&
            (isMultiReceiver(type) || named->first == fromJournal->mReceiverId) &&
            sameReceivers(fromJournal->mTopicId))
            return fromJournal;
        // The id names another conversation, or none (a store made anew): by whom it is for.
        fromJournal->mTopicId = -1;
    }
    if (!isMultiReceiver(type)) {
        const QEVSQLiteResult rows = store().queryTopicWithReceiverId(fromJournal->mReceiverId, type);
        if (rows.size() > 0)
            fromJournal->mTopicId = rows.int64(0, QStringLiteral("topic_id"));
    }
    return fromJournal;
}

void QEVMessageDataHandler::takeUpSend(const QByteArray& key, const QByteArray& body,
                                       const JournalIndex& index) {
    std::optional<HeldSend> held = decodeSend(body);
    if (!held)
        return;
    held->key = key;
    held->resume = true;
    const std::pair<qint64, qint64> storedAs = index.storedAs.value(key, {0, 0});
    const auto* acceptance = acceptanceOf(index, key, storedAs.first);
    held->accepted = acceptance != nullptr;
    // Not in this store, or not known yet. Stored and sent before (the store was made anew
    // since): it goes under the client id it first went under, so the server knows a repeat;
    // accepted before, it is stored accepted and not sent at all.
    if (storedAs.second != 0)
        held->message->sentAs = storedAs.second;
    if (acceptance) {
        applyAcceptance(*held->message, acceptance->first, acceptance->second);
        held->message->cancelWaitForCheckStatus();
    }
    bool failed = false;
    const std::optional<qint64> taken = store().queryMessageIdWithJournalKey(key, &failed);
    if (!failed && taken) {
        if (adoptStored(*held, *taken))
            return;
        failed = true;
    }
    if (failed) {
        // Whether the store took it cannot be told now: the replay asks again, in its turn, and
        // shows it once it knows.
        held->unresolved = true;
        m_heldSends.append(*held);
        retryHeldSoon();
        return;
    }
    m_heldSends.append(*held);
    placeHeld(m_heldSends.last());
}

void QEVMessageDataHandler::placeHeld(HeldSend& held) {
    held.topic = conversationFor(held.topic);
    held.message->mTopicId = held.topic->mTopicId;
    if (held.topic->mTopicId == -1) {
        // Messages of one new conversation show in one conversation again.
        const auto same = std::find_if(
            m_heldSends.cbegin(), m_heldSends.cend(), [&held](const HeldSend& other) {
                return &other != &held && !other.unresolved && other.topic->mTopicId == -1 &&
                       other.topic->mReceiverType == held.topic->mReceiverType &&
                       other.topic->mReceiverId == held.topic->mReceiverId;
            });
        if (same != m_heldSends.cend())
            held.topic = same->topic;
    }
    if (const QEVTopicPtr loaded = m_topicCache.value(held.topic->mTopicId)) {
        showHeldSends(loaded);
        postMessageUpdate(loaded);
    }
    // A new conversation is listed with it; it is stored with its first message.
    if (held.topic->mTopicId == -1) {
        listHeldTopics();
        postMessageUpdate(nullptr);
    }
    // Shown as sending, not failed: it goes once the store takes it and the account signs in.
}

void QEVMessageDataHandler::connectionSignedIn() {
    m_signedIn = true;
    takeUpJournal();
    // Read from the journal before there was a connection: they go once the store takes them,
    // and their watchdog starts when they are written.
    for (const HeldSend& held : std::as_const(m_heldSends)) {
        if (held.resume && !held.accepted &&
            held.message->mReceivers.value(0).msgState != MessageState::Sending) {
            held.message->setAllReceiverStates(MessageState::Sending);
            postMessageUpdate(held.topic);
        }
    }
    // In the order she sent them: stored ones first (the journal took them before anything still
    // held), and what she sent while this connection came waits behind them.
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
