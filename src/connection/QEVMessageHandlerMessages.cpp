// Chat traffic of the connection: sending and the server's acceptance, pushed and pulled
// messages with their acknowledgements, delivery-state pushes, the cloud history, and the
// smaller message commands.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVSyncStepWatch.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/message/QEVDeleteMessageProtocol.h"
#include "protocol/message/QEVMassMessageStatusProtocol.h"
#include "protocol/message/QEVMessageReceivedProtocol.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeMessageReceivedProtocol.h"
#include "protocol/message/QEVNoticeMessageSentProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/message/QEVPullMessageProtocol.h"
#include "protocol/message/QEVPushAppMessageProtocol.h"
#include "protocol/message/QEVPushMessageProtocol.h"
#include "protocol/message/QEVReplyMessageProtocol.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "protocol/message/QEVSessionPair.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "protocol/message/QEVSyncMessageSessionProtocol.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"

#include <QFile>

#include <algorithm>

namespace {

using QEVMessagePtr = std::shared_ptr<QEVMessage>;

QEVNotificationCenter* center()
{
    return QEVNotificationCenter::defaultCenter();
}

QEVMessageDataHandler* messages()
{
    return QEVMessageDataHandler::handler();
}

QEVContactDataHandler* contacts()
{
    return QEVContactDataHandler::handler();
}

// Id 0 is a message the server has not accepted yet: it names no stored message.
bool isStored(const QEVMessage& message)
{
    return QEVSQLiteHandler::handler().holdsMessage(message.mOriginateMessageID(),
                                                    message.mSenderId);
}

// The connection as the chat and address-book handlers reach it.
class ChatConnection final : public QEVChatConnection {
public:
    bool isConnected() const override { return QEVMessageHandler::handler()->isConnected(); }
    bool isConnectedOrReconnecting() const override {
        return QEVMessageHandler::handler()->isConnectedOrReconnecting();
    }
    void sendMessage(const QEVMessagePtr& message, const QList<qint64>& receiverIds,
                     qint8 receiverType) override
    {
        QEVMessageHandler::handler()->sendMessage(message, receiverIds, receiverType);
    }
    void deleteMessage(const QEVMessagePtr& message) override
    {
        QEVMessageHandler::handler()->deleteMessage(message);
    }
    void deleteSession(const std::shared_ptr<QEVTopic>& topic) override
    {
        QEVMessageHandler::handler()->deleteSession(topic);
    }
    void syncHistoryCloudMessage(qint8 sessionType, qint64 sessionIndex, const QDateTime& date,
                                 qint8 length) override
    {
        QEVSyncCloudMessageProtocol codec;
        codec.sessionType = sessionType;
        codec.sessionIndex = sessionIndex;
        codec.date = date;
        codec.length = length;
        QEVMessageHandler::handler()->syncHistoryCloudMessage(codec);
    }
    void quickReplyMessage(const QEVMessagePtr& message) override
    {
        QEVMessageHandler::handler()->quickReplyMessage(message);
    }
    void getMasterContactWithGrouptype(qint8 groupType) override
    {
        QEVMessageHandler::handler()->getMasterContactWithGrouptype(groupType);
    }
    void requestForumList() override { QEVMessageHandler::handler()->requestForumList(); }
    quint64 getMasterNoticeMessageList(const QEVNoticeMessageListProtocol& codec) override
    {
        return QEVMessageHandler::handler()->getMasterNoticeMessageList(codec);
    }
    void getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol& codec) override
    {
        QEVMessageHandler::handler()->getNoticeSendedMessage(codec);
    }
    void sendNoticeMessage(const QEVSendNoticeMessageProtocol& codec) override
    {
        QEVMessageHandler::handler()->sendNoticeMessage(codec);
    }
    void retire(quint64 ticket) override { QEVMessageHandler::handler()->retireRequest(ticket); }
};

} // namespace

void QEVMessageHandler::installChatConnection()
{
    static ChatConnection connection;
    QEVChatConnection::setCurrent(&connection);
    installForumConnection();
    QEVSetting::Hooks& hooks = QEVSetting::sharedSetting()->hooks();
    hooks.clearDeviceToken = [] { QEVMessageHandler::handler()->clearDeviceToken(); };
    hooks.sendLogout = [] { QEVMessageHandler::handler()->logout(); };
    hooks.disconnect = [] { QEVMessageHandler::handler()->disconnect(); };
    hooks.getUserInfo = [](qint64 userId) { return QEVMessageHandler::handler()->getUserInfo(userId); };
    hooks.getUserTopicCount = [](qint64 userId) {
        QEVMessageHandler::handler()->getUserTopicCountWithUserId(userId);
    };
}

int QEVMessageHandler::processReceiveMsg(const QList<QEVMessagePtr>& delivered, bool isPull,
                                         qint32 remain)
{
    const QList<QEVMessagePtr> received = withoutLargeWrites(delivered);
    QList<QEVMessagePtr> notices;
    QList<QEVMessagePtr> chat;
    int newCount = 0;
    int silentCount = 0;
    for (const QEVMessagePtr& message : received) {
        if (!message)
            continue;
        if (!SessionType::isChat(message->sessionType)) {
            notices << message;
            ++newCount;
            silentCount += message->silent ? 1 : 0;
        } else {
            chat << message;
        }
    }
    // Stored first, in one transaction; then everything is acknowledged but what the store did
    // not keep, once it is on disk. Duplicates and messages from senders the address book does
    // not hold are acknowledged too: the server must not hand them out again. Megabytes of text
    // are committed without waiting for the disk, which would hold up the window for as long as
    // the write takes; a sync on the store's thread makes them durable before they are
    // acknowledged.
    qsizetype textLength = 0;
    for (const QEVMessagePtr& message : chat)
        textLength += message->mContent.size();
    const bool large = textLength >= kLargeBatchTextLength;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (large)
        store.deferDiskWaits();
    const QEVMessageDataHandler::ReceiveResult result =
        messages()->processReceiverMessages(chat);
    for (const QEVMessagePtr& message : result.added) {
        ++newCount;
        silentCount += message->silent ? 1 : 0;
    }
    if (!notices.isEmpty())
        center()->postObject(QString::fromLatin1(QEVTipsReciveNotification), notices);
    // A copy the batch holds twice shares the fate of the first.
    QSet<QPair<qint64, qint64>> notKept;
    for (const QEVMessagePtr& message : result.failed)
        notKept.insert({message->mOriginateMessageID(), message->mSenderId});
    QList<qint64> kept;
    for (const QEVMessagePtr& message : received) {
        if (!message)
            continue;
        const QPair<qint64, qint64> key{message->mOriginateMessageID(), message->mSenderId};
        if (!notKept.contains(key))
            kept << key.first;
    }
    acknowledge(kept);
    const int acknowledged = int(kept.size());
    QEVStoreWatch* watch = QEVStoreWatch::instance();
    if (!result.failed.isEmpty()) {
        // Said once while the store keeps refusing, not at every try.
        if (!watch->isFailing())
            qCWarning(lcFalen) << result.failed.size()
                               << "received messages not stored yet; held unacknowledged";
        watch->writeFailed();
        // Pulled again, they are new to this connection.
        for (const QPair<qint64, qint64>& key : std::as_const(notKept))
            m_pulledMessages.remove(key);
        holdUnkept(result.failed);
    } else if (!result.added.isEmpty()) {
        // A batch was kept: the next failure starts the back-off afresh.
        m_pullRetryMs = 0;
        watch->writeSucceeded();
    }
    if (newCount != silentCount && (!isPull || remain == 0))
        Utils::playSoundeffect();
    return acknowledged;
}

void QEVMessageHandler::acknowledge(const QList<qint64>& terminateIds)
{
    sendOnceOnDisk([this, terminateIds] {
        for (const qint64 id : terminateIds) {
            QEVMessageReceivedProtocol ackCodec;
            ackCodec.terminateID = id;
            sendRequest(0x2106, ackCodec);
        }
    });
}

void QEVMessageHandler::sendOnceOnDisk(std::function<void()> send)
{
    const quint64 generation = m_connectionGeneration;
    QEVSQLiteHandler::handler().whenDurable(this, [this, generation, send = std::move(send)] {
        if (generation == m_connectionGeneration)
            send();
    });
}

std::shared_ptr<QEVProtocol> QEVMessageHandler::readMessageBatch(const QEVMessagePacket& packet)
{
    QEVMessagePacket copy = packet;
    try {
        const qint16 command = copy.readShort();
        if ((command != 0x2103 && command != 0x2108) || copy.readShort() != 0)
            return nullptr;
        std::shared_ptr<QEVProtocol> body;
        if (command == 0x2103)
            body = std::make_shared<QEVPushMessageProtocol>();
        else
            body = std::make_shared<QEVPullMessageProtocol>();
        body->clientUnpackImpl(copy);
        return body;
    } catch (const QEVPacketRangeError&) {
        return nullptr; // the main thread's handler meets the short packet itself
    }
}

namespace {

// The packet's body as the frame thread read it, or read now.
template <typename Codec>
std::shared_ptr<Codec> bodyOf(QEVMessagePacket& packet, std::shared_ptr<QEVProtocol>& read)
{
    if (auto body = std::dynamic_pointer_cast<Codec>(std::exchange(read, nullptr)))
        return body;
    auto body = std::make_shared<Codec>();
    body->clientUnpackImpl(packet);
    return body;
}

} // namespace

void QEVMessageHandler::processPushMsg(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    const auto reply = bodyOf<QEVPushMessageProtocol>(packet, m_readBody);
    const QList<QEVMessagePtr> pushed = reply->messages.value_or(QList<QEVMessagePtr>());
    // A message arriving alone, as the server pushes one it has just accepted.
    if (pushed.size() == 1 && pushed.first() && SessionType::isChat(pushed.first()->sessionType)
        && pushed.first()->mContent.size() >= kLargeBatchTextLength) {
        receiveLargeMessage(pushed.first());
        return;
    }
    processReceiveMsg(pushed, false, 0);
}

bool QEVMessageHandler::isStoringLarge(const QEVMessage& message) const
{
    return message.mOriginateMessageID() != 0
        && m_storingLarge.contains({message.mOriginateMessageID(), message.mSenderId});
}

QList<QEVMessagePtr>
QEVMessageHandler::withoutLargeWrites(const QList<QEVMessagePtr>& delivered) const
{
    // Its row is still being written on the store's thread: that write acknowledges it.
    QList<QEVMessagePtr> rest;
    for (const QEVMessagePtr& message : delivered) {
        if (!message || !isStoringLarge(*message))
            rest << message;
    }
    return rest;
}

void QEVMessageHandler::receiveLargeMessage(const QEVMessagePtr& message)
{
    // Delivered again after a reconnection while the first copy is still being written.
    if (isStoringLarge(*message))
        return;
    const QPair<qint64, qint64> key{message->mOriginateMessageID(), message->mSenderId};
    if (key.first != 0)
        m_storingLarge.insert(key);
    m_frameInWork = true;
    const quint64 generation = m_connectionGeneration;
    using Result = QEVMessageDataHandler::ReceiveResult;
    messages()->processReceiverMessageInBackground(
        message, this, [this, message, generation, key](const Result& result) {
            m_storingLarge.remove(key);
            // The server must not hand it out again, held already or not; only what the store
            // refused stays there, and is pulled again.
            if (result.failed.isEmpty()) {
                if (!result.added.isEmpty())
                    QEVStoreWatch::instance()->writeSucceeded();
                acknowledge({message->mOriginateMessageID()});
                // A pull that met it while it was being written goes on after its
                // acknowledgement.
                if (std::exchange(m_pullAfterLargeWrite, false))
                    sendOnceOnDisk([this] { pullMsg(); });
            } else {
                if (!QEVStoreWatch::instance()->isFailing())
                    qCWarning(lcFalen) << "received message not stored yet; held unacknowledged";
                QEVStoreWatch::instance()->writeFailed();
                m_pullAfterLargeWrite = false;
                holdUnkept({message});
            }
            if (!result.added.isEmpty() && !message->silent)
                Utils::playSoundeffect();
            if (generation != m_connectionGeneration || !m_frameInWork)
                return; // the connection started again meanwhile
            m_frameInWork = false;
            // The frames that came after it, in their order, once this handler has returned.
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_connectionGeneration && !m_frameInWork && !cutFrames())
                        m_asyncSocket->abort();
                },
                Qt::QueuedConnection);
        });
}

void QEVMessageHandler::pullMsg()
{
    QEVPullMessageProtocol codec;
    codec.count = kPullBatch;
    sendRequest(0x2107, codec);
}

void QEVMessageHandler::processPullMsg(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    const std::shared_ptr<QEVPullMessageProtocol> body =
        bodyOf<QEVPullMessageProtocol>(packet, m_readBody);
    const QEVPullMessageProtocol& reply = *body;
    const QList<QEVMessagePtr> batch = reply.messages.value_or(QList<QEVMessagePtr>());
    // A server hands out again what was not acknowledged. A batch that brought nothing this
    // connection had not pulled already, or of which nothing could be acknowledged, would come
    // back for ever: pulling stops until the next connection.
    bool isNew = false;
    for (const QEVMessagePtr& message : batch) {
        if (!message)
            continue;
        const QPair<qint64, qint64> key{message->mOriginateMessageID(), message->mSenderId};
        if (!m_pulledMessages.contains(key)) {
            m_pulledMessages.insert(key);
            isNew = true;
        }
    }
    // A message whose row is still being written is acknowledged by that write.
    const bool leftToLargeWrite = withoutLargeWrites(batch).size() < batch.size();
    const int acknowledged = batch.isEmpty() ? 0 : processReceiveMsg(batch, true, reply.remain);
    if (reply.remain <= 0)
        return;
    if (leftToLargeWrite) {
        // Pulled now, the next batch would begin with it again, still not acknowledged: the
        // write asks for it once it has acknowledged.
        m_pullAfterLargeWrite = true;
        return;
    }
    if (m_pullRetryTimer->isActive())
        return; // pulling goes on once the store keeps what it holds back
    if (isNew && acknowledged > 0)
        sendOnceOnDisk([this] { pullMsg(); }); // after the acknowledgements
    else
        qCWarning(lcFalen) << "pulled batch made no progress; pulling stops until reconnection";
}

void QEVMessageHandler::processNoticeMsgSend(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVNoticeMessageSentProtocol reply;
    reply.clientUnpackImpl(packet);
    messages()->setMessageState(reply.terminateID, MessageState::Forwarded);
}

void QEVMessageHandler::processNoticeMsgReceived(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVNoticeMessageReceivedProtocol reply;
    reply.clientUnpackImpl(packet);
    messages()->setMessageState(reply.terminateID, MessageState::Received);
}

void QEVMessageHandler::syncMessageSession()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x2110));
}

void QEVMessageHandler::processSyncMessageSession(QEVMessagePacket& packet)
{
    if (readResult(packet)) {
        QEVSyncMessageSessionProtocol reply;
        reply.clientUnpackImpl(packet);
        QEVSyncSessionManager* manager = QEVSyncSessionManager::instance();
        const qint64 userId = QEVSetting::sharedSetting()->userId();
        const std::optional<QList<QList<qint64>>>* lists[] = {
            &reply.personSessions, &reply.classSessions, &reply.groupSessions};
        QList<SessionInfoPtr> sessions;
        for (int type = 0; type < 3; ++type) {
            const QList<QList<qint64>> list = lists[type]->value_or(QList<QList<qint64>>());
            for (qsizetype i = 0; i < list.size(); ++i) {
                auto session = std::make_shared<SessionInfo>();
                session->sessionIndex = i;
                session->sessionType = qint8(type);
                session->topicId = -1;
                session->userId = userId;
                session->receiverIds = list.at(i);
                sessions.append(session);
            }
        }
        manager->setSessions(sessions);
        manager->setSyncIndex(0);
        // The list and the chain's start are kept together: stored sessions without a page
        // are fetched after a reconnection or a restart.
        QEVSQLiteHandler::Transaction transaction(QEVSQLiteHandler::handler());
        manager->saveData();
        manager->saveSyncProgress(0);
        transaction.commit();
    }
    syncCloudMessage();
}

void QEVMessageHandler::syncHistoryCloudMessage(const QEVSyncCloudMessageProtocol& codec)
{
    PendingPage page;
    page.isHistory = true;
    page.sessionType = codec.sessionType;
    page.sessionIndex = codec.sessionIndex;
    // The session (its participants file the user's own messages) is the one the request names.
    const QList<SessionInfoPtr>& sessions = QEVSyncSessionManager::instance()->sessions();
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const SessionInfoPtr& s = sessions.at(i);
        if (s && s->sessionType == codec.sessionType && s->sessionIndex == codec.sessionIndex) {
            page.session = s;
            page.position = i;
            break;
        }
    }
    m_pendingPages.append(page);
    sendRequest(0x2112, codec);
}

bool QEVMessageHandler::isSyncHistoryMessage() const
{
    for (const PendingPage& page : m_pendingPages) {
        if (page.isHistory)
            return true;
    }
    return false;
}

std::optional<QEVMessageHandler::PendingPage>
QEVMessageHandler::takePendingPage(const QEVSyncCloudMessageProtocol* reply)
{
    if (m_pendingPages.isEmpty())
        return std::nullopt;
    if (!reply)
        return m_pendingPages.takeFirst();
    const auto ofType = [reply](const PendingPage& page) {
        return page.sessionType == reply->sessionType;
    };
    // A reply that echoes its request's index finds it whatever came before; the index is no
    // field a server must fill in its reply, though, and the replies come in the order asked:
    // otherwise the page answers the oldest request of its session type still waiting.
    const auto echoed = std::find_if(m_pendingPages.cbegin(), m_pendingPages.cend(),
                                     [&](const PendingPage& page) {
                                         return ofType(page)
                                             && page.sessionIndex == reply->sessionIndex;
                                     });
    const auto oldest = echoed != m_pendingPages.cend()
        ? echoed
        : std::find_if(m_pendingPages.cbegin(), m_pendingPages.cend(), ofType);
    if (oldest == m_pendingPages.cend())
        return std::nullopt;
    return m_pendingPages.takeAt(oldest - m_pendingPages.cbegin());
}

void QEVMessageHandler::processSyncCloudMessage(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        const std::optional<PendingPage> page = takePendingPage(nullptr);
        center()->post(QString::fromLatin1(QEVNotifySynHistoryMessageFaild), text);
        // A failed page a screen asked for only ends that request; a failed page of the chain
        // counts as answered with nothing to store.
        if (page && !page->isHistory)
            chainPageAnswered(*page, nullptr);
        return;
    }
    auto reply = std::make_shared<QEVSyncCloudMessageProtocol>();
    reply->clientUnpackImpl(packet);
    const std::optional<PendingPage> page = takePendingPage(reply.get());
    if (!page) {
        qCWarning(lcFalen) << "cloud page nobody asked for on this connection; dropped";
        return;
    }
    if (!page->isHistory) {
        chainPageAnswered(*page, std::move(reply));
        return;
    }
    {
        const QEVMessageDataHandler::UpdateBatch batch(messages());
        fileCloudPage(*reply, *page);
    }
    center()->postObject(QString::fromLatin1(QEVNotifySynHistoryMessage), reply);
}

void QEVMessageHandler::fileCloudPage(const QEVSyncCloudMessageProtocol& reply,
                                      const PendingPage& page)
{
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    QDateTime oldest;
    for (const QEVMessagePtr& message : reply.messages.value_or(QList<QEVMessagePtr>())) {
        if (!message || !SessionType::isChat(message->sessionType))
            continue;
        if (!oldest.isValid() || message->mRecvTime < oldest)
            oldest = message->mRecvTime;
        if (message->mSenderId == userId)
            operateSendMessage(message, page);
        else
            operateReceivedMsg(message, page);
    }
    // The session's next older page starts where this one ends, in the same commit as its
    // messages: its conversation may hold older messages of other sessions (a class message
    // filed with its sender), which a page asked from them would skip past. A page with nothing
    // is the session's start.
    if (page.session && oldest.isValid())
        QEVSQLiteHandler::handler().noteSessionOldestTime(*page.session, oldest);
    else if (page.session)
        QEVSQLiteHandler::handler().noteSessionReachedItsStart(*page.session);
}

void QEVMessageHandler::chainPageAnswered(const PendingPage& page,
                                          std::shared_ptr<QEVSyncCloudMessageProtocol> reply)
{
    m_chainAnswers.append({page, std::move(reply)});
    // Each page that comes gives the rest of the group the whole bound again.
    QEVSyncStepWatch::arm();
    // The progress screen moves one step per session whose page came.
    const qsizetype sessions = QEVSyncSessionManager::instance()->sessions().size();
    if (sessions > 0)
        QEVAppRouter::router().loadSycContactPage(float(page.position + 1) / float(sessions));
    if (m_chainAnswers.size() < m_chainPagesAsked)
        return;
    const QList<ChainAnswer> answers = std::exchange(m_chainAnswers, {});
    m_chainPagesAsked = 0;
    const PendingPage& last = answers.last().page;
    // The next pages are asked for first, so the service answers them while these are stored;
    // after the last pages the chain goes on only once they are stored.
    const bool more = last.position + 1 < sessions;
    if (more) {
        QEVSyncSessionManager::instance()->setSyncIndex(last.position + 1);
        syncCloudMessage();
    }
    {
        // The pages and the chain's step past the last of them go into one commit: a restart
        // in between finds either all of them stored or none, and asks for them again.
        const QEVMessageDataHandler::UpdateBatch batch(messages());
        for (const ChainAnswer& answer : answers) {
            if (answer.reply)
                fileCloudPage(*answer.reply, answer.page);
        }
        finishChainPage(last);
    }
    if (!more)
        syncCloudMessage();
}

void QEVMessageHandler::finishChainPage(const PendingPage& page)
{
    QEVSyncSessionManager* manager = QEVSyncSessionManager::instance();
    const qint64 next = page.position + 1;
    manager->setSyncIndex(next);
    manager->saveSyncProgress(next);
}

namespace {

std::shared_ptr<QEVTopic> personTopicFor(const QEVContactUserPtr& contact,
                                         const QEVMessagePtr& message)
{
    std::shared_ptr<QEVTopic> topic =
        messages()->getTopicWithContactId(contact->contactID, TopicReceiverType::Contact);
    if (topic)
        return topic;
    topic = std::make_shared<QEVTopic>(contact->contactID, TopicReceiverType::Contact);
    topic->mTopicTilte = QEVMessageDataHandler::titleForContact(*contact);
    topic->mLatestRecTime = message->mRecvTime;
    topic->mCreateTime = message->mRecvTime;
    if (messages()->saveTopic(topic) == -1)
        return nullptr;
    return topic;
}

void fileCloudMessage(const QEVMessagePtr& message, const std::shared_ptr<QEVTopic>& topic,
                      const SessionInfoPtr& session, bool isHistory)
{
    message->mTopicId = topic->mTopicId;
    // The chat is paged back by every session it holds messages of.
    if (session && !QEVSQLiteHandler::handler().noteSessionFiledInTopic(*session, topic->mTopicId))
        qCWarning(lcFalen) << "the conversation of a cloud session's message not kept";
    if (isHistory) {
        messages()->insertMessage(message, topic, false);
        return;
    }
    // The session learns its conversation once; the rest of its page changes nothing.
    if (session && session->topicId != topic->mTopicId) {
        session->topicId = topic->mTopicId;
        QEVSyncSessionManager::instance()->updateTopicId(*session);
    }
    messages()->addMessage(message, topic, false);
}

void addReceivers(const QEVMessagePtr& message, const QList<qint64>& receiverIds)
{
    if (!message->mReceivers.isEmpty())
        return;
    for (const qint64 id : receiverIds) {
        QEVMessageRecevier receiver;
        receiver.receiverId = id;
        receiver.msgState = MessageState::Accepted;
        message->mReceivers.append(receiver);
    }
}

} // namespace

void QEVMessageHandler::operateReceivedMsg(const QEVMessagePtr& message, const PendingPage& page)
{
    if (isStored(*message) || isStoringLarge(*message))
        return;
    // Unknown senders are skipped; the page still counts as done.
    const QEVContactUserPtr sender = contacts()->getContact(message->mSenderId);
    if (!sender)
        return;
    if (const auto topic = personTopicFor(sender, message))
        fileCloudMessage(message, topic, page.session, page.isHistory);
}

void QEVMessageHandler::operateSendMessage(const QEVMessagePtr& message, const PendingPage& page)
{
    if (isStored(*message))
        return;
    const SessionInfoPtr& session = page.session;
    const bool isHistory = page.isHistory;
    const QList<qint64> receiverIds =
        session ? session->receiverIds.value_or(QList<qint64>()) : QList<qint64>();
    std::shared_ptr<QEVTopic> topic;
    if (session && session->sessionType == 0 && receiverIds.size() == 1) {
        const QEVContactUserPtr receiver = contacts()->getContact(receiverIds.first());
        if (!receiver)
            return;
        topic = personTopicFor(receiver, message);
        if (topic)
            addReceivers(message, {topic->mReceiverId});
    } else if (session && session->sessionType == 0 && receiverIds.size() > 1) {
        topic = messages()->getTopicWithTopicId(session->topicId);
        if (!topic) {
            const QEVContactUserPtr first = contacts()->getContact(receiverIds.first());
            if (!first)
                return;
            auto multi = std::make_shared<QEVTopicMulti>(-1, receiverIds);
            multi->mTopicTilte =
                QStringLiteral("%1等").arg(QEVMessageDataHandler::titleForContact(*first));
            multi->mLatestRecTime = message->mRecvTime;
            multi->mCreateTime = message->mRecvTime;
            if (messages()->saveTopic(multi) == -1)
                return;
            topic = multi;
        }
        addReceivers(message, receiverIds);
    } else if (session && (session->sessionType == 1 || session->sessionType == 2)
               && !receiverIds.isEmpty()) {
        const QEVContactGroupPtr group = session->sessionType == 1
            ? contacts()->getClass(receiverIds.first())
            : QEVContactGroupPtr(contacts()->getGroup(receiverIds.first()));
        if (!group)
            return;
        topic = messages()->getTopicWithContactId(group->groupId, qint16(group->groupType));
        if (!topic) {
            topic = std::make_shared<QEVTopic>(group->groupId, qint16(group->groupType));
            topic->mTopicTilte = group->groupName;
            topic->mLatestRecTime = message->mRecvTime;
            topic->mCreateTime = message->mRecvTime;
            if (messages()->saveTopic(topic) == -1)
                return;
        }
        QList<qint64> members;
        for (const QEVContactUserPtr& user : group->users)
            members << user->contactID;
        addReceivers(message, members);
    } else {
        // No conversation can hold it; the chain's session still records that it was seen.
        if (!isHistory && session && session->topicId != 0) {
            session->topicId = 0;
            QEVSyncSessionManager::instance()->updateTopicId(*session);
        }
        return;
    }
    if (topic)
        fileCloudMessage(message, topic, session, isHistory);
}

void QEVMessageHandler::processPreviewCloudMessage(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVSyncCloudMessageProtocol reply;
    reply.clientUnpackImpl(packet);
}

void QEVMessageHandler::quickReplyMessage(const QEVMessagePtr& message)
{
    if (!message)
        return;
    QEVReplyMessageProtocol codec;
    codec.messageID = message->mOriginateMessageID();
    codec.content = message->replyContent;
    sendRequest(0x2116, codec);
}

void QEVMessageHandler::processQuickReplyMessage(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVReplyMessageProtocol reply;
    reply.clientUnpackImpl(packet);
}

void QEVMessageHandler::processMessageReplyed(QEVMessagePacket& packet)
{
    if (packet.readShort() == 0)
        center()->post(QString::fromLatin1(QEVNotifyMessageReplied));
}

quint64 QEVMessageHandler::checkMsgMassStatus(const QEVMessagePtr& message)
{
    if (!message)
        return 0;
    QEVMassMessageStatusProtocol codec;
    codec.messageID = message->mOriginateMessageID();
    return sendTracked(0x2119, codec).value_or(0);
}

void QEVMessageHandler::processMsgMassStatus(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        center()->post(QString::fromLatin1(QEVNotifyMessageMassStatusFaild), text);
        return;
    }
    QEVMassMessageStatusProtocol reply;
    reply.clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNotifyMessageMassStatusSucess),
                         reply.status.value_or(QList<QEVMessageStatus>()));
}

void QEVMessageHandler::deleteMessage(const QEVMessagePtr& message)
{
    // Id 0 would name no message of the server's, or any of them.
    if (!message || message->mOriginateMessageID() == 0)
        return;
    QEVDeleteMessageProtocol codec;
    const QList<qint64> ids{message->mOriginateMessageID()};
    if (message->mSenderId == QEVSetting::sharedSetting()->userId())
        codec.originateMessageIDs = ids;
    else
        codec.terminateMessageIDs = ids;
    sendRequest(0x211B, codec);
}

void QEVMessageHandler::deleteSession(const std::shared_ptr<QEVTopic>& topic)
{
    if (!topic)
        return;
    const SessionInfoPtr session = QEVSyncSessionManager::instance()->getSessionByTopic(*topic);
    if (!session)
        return;
    QEVDeleteMessageProtocol codec;
    QEVSessionPair pair;
    pair.sessionID = session->sessionIndex;
    pair.sessionType = session->sessionType;
    codec.sessions = QList<QEVSessionPair>{pair};
    sendRequest(0x211B, codec);
}

void QEVMessageHandler::processDeleteMessage(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVDeleteMessageProtocol reply;
    reply.clientUnpackImpl(packet);
}

void QEVMessageHandler::processAppPushMessage(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    auto reply = std::make_shared<QEVPushAppMessageProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVDidPushAppMessageNotification), reply);
}

void QEVMessageHandler::processSendNoticeMessage(QEVMessagePacket& packet)
{
    // Result 3 is a banned word, as for chat messages; its text names the words.
    constexpr qint16 kBannedWord = 3;
    const qint16 result = packet.readShort();
    if (result == 0) {
        auto reply = std::make_shared<QEVSendNoticeMessageProtocol>();
        reply->clientUnpackImpl(packet);
        center()->postObject(QString::fromLatin1(QEVSendNoticeMessageNotify), reply);
        return;
    }
    const QString text = packet.readUTF8String();
    center()->post(QString::fromLatin1(result == kBannedWord
                                           ? QEVSendMastrMessageSensitiveWordNotify
                                           : QEVSendNoticeMessageErrorNotify),
                   text);
}

void QEVMessageHandler::processMasterNoticeMessageList(QEVMessagePacket& packet)
{
    // The conversation list and the notice list ask for pages alike: the ticket tells whose
    // request a page answers.
    QEVClaimedReply claimed;
    claimed.ticket = m_reply.ticket;
    QString text;
    if (!readResult(packet, &text)) {
        claimed.result = 1;
        claimed.text = text;
        center()->postObject(QString::fromLatin1(QEVMasterNoticeListErrorNotify), claimed);
        return;
    }
    auto reply = std::make_shared<QEVNoticeMessageListProtocol>();
    reply->clientUnpackImpl(packet);
    QEVSQLiteHandler::handler().insertIntoReceivedMasterMessageWithMessages(
        reply->messages.value_or(QList<std::shared_ptr<QEVMasterMessage>>()));
    claimed.reply = reply;
    center()->postObject(QString::fromLatin1(QEVMasterNoticeListNotify), claimed);
}

void QEVMessageHandler::processNoticeMessagePushed(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        center()->post(QString::fromLatin1(QEVNoticeMessagePushedErrorNotify), text);
        return;
    }
    auto reply = std::make_shared<QEVPushMessageProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNoticeMessagePushedNotify), reply);
}

void QEVMessageHandler::processNoticeSendedMessage(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        center()->post(QString::fromLatin1(QEVNoticeSendedMessageErrorNotify), text);
        return;
    }
    auto reply = std::make_shared<QEVNoticeSendedMessageProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNoticeSendedMessageNotify), reply);
}
