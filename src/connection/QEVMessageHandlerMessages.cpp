// Chat traffic of the connection: sending and the server's acceptance, pushed and pulled
// messages with their acknowledgements, delivery-state pushes, and the smaller message commands
// (the cloud history is QEVCloudHistory's).
#include "connection/QEVMessageHandler.h"

#include "connection/QEVConnectionReplies.h"
#include "connection/QEVConnectionTransport.h"
#include "connection/QEVContactRequests.h"
#include "connection/QEVForumRequests.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSchoolRequests.h"
#include "connection/QEVSettingRequests.h"
#include "connection/QEVSignInChain.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/message/QEVDeleteMessageProtocol.h"
#include "protocol/message/QEVMassMessageStatusProtocol.h"
#include "protocol/message/QEVMessageReceivedProtocol.h"
#include "protocol/message/QEVNoticeMessageReceivedProtocol.h"
#include "protocol/message/QEVNoticeMessageSentProtocol.h"
#include "protocol/message/QEVPullMessageProtocol.h"
#include "protocol/message/QEVPushAppMessageProtocol.h"
#include "protocol/message/QEVPushMessageProtocol.h"
#include "protocol/message/QEVReplyMessageProtocol.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "protocol/message/QEVSessionPair.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"


#include <algorithm>

using replies::center;
using replies::readResult;

namespace {

using QEVMessagePtr = std::shared_ptr<QEVMessage>;

QEVMessageDataHandler* messages()
{
    return QEVMessageDataHandler::handler();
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
    quint64 syncHistoryCloudMessage(qint8 sessionType, qint64 sessionIndex,
                                    const QDateTime& date, qint8 length,
                                    std::function<void(const QEVHistoryPageEnd&)> ended) override
    {
        QEVSyncCloudMessageProtocol codec;
        codec.sessionType = sessionType;
        codec.sessionIndex = sessionIndex;
        codec.date = date;
        codec.length = length;
        return QEVMessageHandler::handler()->syncHistoryCloudMessage(codec, std::move(ended));
    }
    void quickReplyMessage(const QEVMessagePtr& message) override
    {
        QEVMessageHandler::handler()->quickReplyMessage(message);
    }
    void getMasterContactWithGrouptype(qint8 groupType) override
    {
        QEVMessageHandler::handler()->contactRequests().getMasterContactWithGrouptype(groupType);
    }
    void requestForumList() override
    {
        QEVMessageHandler::handler()->forumRequests().requestForumList();
    }
    quint64 getMasterNoticeMessageList(const QEVNoticeMessageListProtocol& codec) override
    {
        return QEVMessageHandler::handler()->schoolRequests().getMasterNoticeMessageList(codec);
    }
    void getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol& codec) override
    {
        QEVMessageHandler::handler()->schoolRequests().getNoticeSendedMessage(codec);
    }
    void sendNoticeMessage(const QEVSendNoticeMessageProtocol& codec) override
    {
        QEVMessageHandler::handler()->schoolRequests().sendNoticeMessage(codec);
    }
    void retire(quint64 ticket) override { QEVMessageHandler::handler()->retireRequest(ticket); }
};

} // namespace

void QEVMessageHandler::installChatConnection()
{
    static ChatConnection connection;
    QEVChatConnection::setCurrent(&connection);
    QEVForumRequests::installForumConnection();
    QEVSettingRequests::installFavoriteConnection();
    QEVSetting::Hooks& hooks = QEVSetting::sharedSetting()->hooks();
    hooks.clearDeviceToken = [] { QEVMessageHandler::handler()->signIn().clearDeviceToken(); };
    hooks.sendLogout = [] { QEVMessageHandler::handler()->signIn().logout(); };
    hooks.disconnect = [] { QEVMessageHandler::handler()->disconnect(); };
    hooks.getUserInfo = [](qint64 userId) {
        return QEVMessageHandler::handler()->settingRequests().getUserInfo(userId);
    };
    hooks.getUserTopicCount = [](qint64 userId) {
        QEVMessageHandler::handler()->forumRequests().getUserTopicCountWithUserId(userId);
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
        m_backoff.pullKept();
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
    const quint64 generation = m_transport->generation();
    QEVSQLiteHandler::handler().whenDurable(this, [this, generation, send = std::move(send)] {
        if (generation == m_transport->generation())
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
    m_transport->holdFrames();
    const quint64 generation = m_transport->generation();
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
            // The frames that came after it, in their order, once this handler has returned.
            m_transport->resumeFrames(generation);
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
