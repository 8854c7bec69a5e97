// The cloud history of the connection: the list of cloud sessions, the synchronisation's pages of
// every session's newest messages, the screens' older pages, and the filing of their messages.
#include "connection/QEVCloudHistory.h"

#include "connection/QEVConnectionAccount.h"
#include "connection/QEVConnectionReplies.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVSignInChain.h"
#include "connection/QEVSyncStepWatch.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "protocol/message/QEVSyncMessageSessionProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <algorithm>
#include <utility>

namespace {

using QEVMessagePtr = std::shared_ptr<QEVMessage>;

QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

// How long a page may go unanswered: the synchronisation's as long as any of its steps, a
// screen's as long as any request a screen waits for.
int boundMs(bool chain)
{
    return std::max(1, FalenConfig::instance().integer(
                           chain ? QStringLiteral("server/syncStepTimeoutMs")
                                 : QStringLiteral("server/requestTimeoutMs"),
                           30000));
}

std::shared_ptr<QEVTopic> personTopicFor(const QEVContactUserPtr& contact,
                                         const QEVMessagePtr& message)
{
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    std::shared_ptr<QEVTopic> topic =
        chats->getTopicWithContactId(contact->contactID, TopicReceiverType::Contact);
    if (topic)
        return topic;
    topic = std::make_shared<QEVTopic>(contact->contactID, TopicReceiverType::Contact);
    topic->mTopicTilte = QEVMessageDataHandler::titleForContact(*contact);
    topic->mLatestRecTime = message->mRecvTime;
    topic->mCreateTime = message->mRecvTime;
    if (chats->saveTopic(topic) == -1)
        return nullptr;
    return topic;
}

void fileCloudMessage(const QEVMessagePtr& message, const std::shared_ptr<QEVTopic>& topic,
                      const SessionInfoPtr& session, bool isChain)
{
    message->mTopicId = topic->mTopicId;
    // The chat is paged back by every session it holds messages of.
    if (session && !store().noteSessionFiledInTopic(*session, topic->mTopicId))
        qCWarning(lcFalen) << "the conversation of a cloud session's message not kept";
    if (!isChain) {
        QEVMessageDataHandler::handler()->insertMessage(message, topic, false);
        return;
    }
    // The session learns its conversation once; the rest of its page changes nothing.
    if (session && session->topicId != topic->mTopicId) {
        session->topicId = topic->mTopicId;
        QEVSyncSessionManager::instance()->updateTopicId(*session);
    }
    QEVMessageDataHandler::handler()->addMessage(message, topic, false);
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

QPair<qint64, qint8> keyOf(const SessionInfo& session)
{
    return {session.sessionIndex, session.sessionType};
}

} // namespace

// ---- The connection's side

void QEVMessageHandler::syncMessageSession()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x2110));
}

void QEVMessageHandler::processSyncMessageSession(QEVMessagePacket& packet)
{
    if (replies::readResult(packet)) {
        QEVSyncMessageSessionProtocol reply;
        reply.clientUnpackImpl(packet);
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
        QEVSyncSessionManager* manager = QEVSyncSessionManager::instance();
        manager->setSyncIndex(0);
        // The list and what is still to come of it are kept together: sessions whose page did
        // not arrive are asked for after a reconnection or a restart.
        if (!manager->recordSessions(sessions))
            qCWarning(lcFalen) << "cloud sessions not kept; the next sign-in lists them again";
    }
    syncCloudMessage();
}

void QEVMessageHandler::syncCloudMessage()
{
    m_cloudHistory->startChain();
}

quint64 QEVMessageHandler::syncHistoryCloudMessage(
    const QEVSyncCloudMessageProtocol& codec, std::function<void(const QEVHistoryPageEnd&)> ended)
{
    return m_cloudHistory->askScreenPage(codec, std::move(ended));
}

bool QEVMessageHandler::isSyncHistoryMessage() const
{
    return m_cloudHistory->isScreenPageWaiting();
}

void QEVMessageHandler::processSyncCloudMessage(QEVMessagePacket& packet)
{
    m_cloudHistory->processReply(packet);
}

// ---- Pages

QEVCloudHistory::QEVCloudHistory(QEVMessageHandler& connection)
    : m_connection(connection)
    , m_dueTimer(std::make_unique<QEVTimer>())
{
    m_dueTimer->setSingleShot(true);
    connect(m_dueTimer.get(), &QEVTimer::timeout, this, [this] { dueTimeout(); });
}

QEVCloudHistory::~QEVCloudHistory() = default;

bool QEVCloudHistory::ask(Page page)
{
    QEVSyncCloudMessageProtocol codec;
    codec.sessionType = page.sessionType;
    codec.sessionIndex = page.sessionIndex;
    codec.date = page.date;
    codec.isAscending = 0;
    codec.length = page.length;
    if (!m_connection.sendTracked(0x2112, codec))
        return false;
    page.dueAt = QEVClock::steadyMSecs() + boundMs(page.isChain);
    m_requests.asked(page);
    watchDue();
    return true;
}

quint64 QEVCloudHistory::askScreenPage(const QEVSyncCloudMessageProtocol& codec, PageEnded ended)
{
    if (!m_connection.isConnected() || m_requests.isClosedByOverduePage(codec.sessionType))
        return 0;
    Page page;
    page.id = ++m_nextId;
    page.sessionType = codec.sessionType;
    page.sessionIndex = codec.sessionIndex;
    page.date = codec.date;
    page.length = codec.length;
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
    if (ended)
        m_ended.insert(page.id, std::move(ended));
    if (!m_requests.mayAsk(page.sessionType, page.sessionIndex)) {
        // Another page its reply could be taken for is on its way: it goes once that one ended.
        m_held.append(page);
        return page.id;
    }
    if (!ask(page)) {
        m_ended.remove(page.id);
        return 0;
    }
    return page.id;
}

bool QEVCloudHistory::isScreenPageWaiting() const
{
    return !m_held.isEmpty() || m_requests.hasDue(false);
}

void QEVCloudHistory::processReply(QEVMessagePacket& packet)
{
    QString text;
    if (!replies::readResult(packet, &text)) {
        QEVNotificationCenter::defaultCenter()->post(
            QString::fromLatin1(QEVNotifySynHistoryMessageFaild), text);
        for (const Page& page : m_requests.failed())
            pageUnanswered(page, QEVHistoryPageEnd::Refused, text);
        pump();
        return;
    }
    auto reply = std::make_shared<QEVSyncCloudMessageProtocol>();
    reply->clientUnpackImpl(packet);
    const QEVCloudPageRequests::Settled settled =
        m_requests.answered(reply->sessionType, reply->sessionIndex);
    // Their replies came, but which was whose cannot be told: nothing of them is filed.
    for (const Page& page : settled.unanswered)
        pageUnanswered(page, QEVHistoryPageEnd::Refused, QString());
    if (!settled.answered) {
        qCWarning(lcFalen) << "cloud page that answers no page told apart on this connection;"
                           << "dropped";
        pump();
        return;
    }
    const Page& page = *settled.answered;
    if (page.isChain && !page.overdue) {
        chainPageEnded(page, std::move(reply));
    } else {
        // A screen's page, or a late one the chain went on without: stored as it comes.
        {
            const QEVMessageDataHandler::UpdateBatch batch(QEVMessageDataHandler::handler());
            fileCloudPage(*reply, page);
        }
        if (!page.isChain) {
            QEVNotificationCenter::defaultCenter()->postObject(
                QString::fromLatin1(QEVNotifySynHistoryMessage), reply);
            if (!page.overdue)
                screenPageEnded(page, QEVHistoryPageEnd{});
        }
    }
    pump();
}

void QEVCloudHistory::pageUnanswered(const Page& page, int result, const QString& text)
{
    // A page given up on ended for its requester then.
    if (page.overdue)
        return;
    if (page.isChain) {
        chainPageEnded(page, nullptr);
        return;
    }
    QEVHistoryPageEnd end;
    end.result = QEVHistoryPageEnd::Result(result);
    end.text = text;
    screenPageEnded(page, end);
}

void QEVCloudHistory::screenPageEnded(const Page& page, const QEVHistoryPageEnd& end)
{
    if (const PageEnded ended = m_ended.take(page.id))
        ended(end);
}

void QEVCloudHistory::dueTimeout()
{
    for (const Page& page : m_requests.takeOverdue(QEVClock::steadyMSecs())) {
        qCWarning(lcFalen) << "cloud page of session" << page.sessionType << page.sessionIndex
                           << "not answered in time; given up";
        if (page.isChain) {
            chainPageEnded(page, nullptr);
        } else {
            QEVHistoryPageEnd end;
            end.result = QEVHistoryPageEnd::TimedOut;
            screenPageEnded(page, end);
        }
    }
    watchDue();
    pump();
}

void QEVCloudHistory::watchDue()
{
    const std::optional<qint64> due = m_requests.nextDue();
    if (!due) {
        m_dueTimer->stop();
        return;
    }
    m_dueTimer->start(int(std::clamp<qint64>(*due - QEVClock::steadyMSecs(), 1, 1 << 30)));
}

void QEVCloudHistory::pump()
{
    for (qsizetype i = 0; i < m_held.size();) {
        const Page& held = m_held.at(i);
        if (m_requests.isClosedByOverduePage(held.sessionType)) {
            const Page page = m_held.takeAt(i);
            QEVHistoryPageEnd end;
            end.result = QEVHistoryPageEnd::TimedOut;
            screenPageEnded(page, end);
            continue;
        }
        if (!m_requests.mayAsk(held.sessionType, held.sessionIndex)) {
            ++i;
            continue;
        }
        const Page page = m_held.takeAt(i);
        if (!ask(page)) {
            QEVHistoryPageEnd end;
            end.result = QEVHistoryPageEnd::Lost;
            screenPageEnded(page, end);
        }
    }
    // The chain waited for a page in its way.
    if (m_chain.active && m_chain.group.isEmpty() && !askChainPages())
        finishChain();
    // Nothing is timed for pages already answered.
    watchDue();
}

void QEVCloudHistory::connectionEnded()
{
    m_dueTimer->stop();
    QList<Page> unended = m_requests.takeAll();
    unended += std::exchange(m_held, {});
    // The chain goes on with the sign-in of the connection that follows by itself; until then
    // the progress screen waits as for any step. A sign-out ends it for good.
    if (std::exchange(m_chain, Chain{}).active && m_connection.account().isAutoLogin())
        QEVSyncStepWatch::arm();
    const QHash<quint64, PageEnded> ended = std::exchange(m_ended, {});
    QEVHistoryPageEnd lost;
    lost.result = QEVHistoryPageEnd::Lost;
    for (const Page& page : std::as_const(unended)) {
        if (const PageEnded tell = ended.value(page.id); tell && !page.overdue)
            tell(lost);
    }
}

// ---- The synchronisation's pages

void QEVCloudHistory::startChain()
{
    QEVSyncSessionManager* manager = QEVSyncSessionManager::instance();
    m_chain = Chain{};
    m_chain.active = true;
    m_chain.pending = manager->pendingSessions();
    const QList<SessionInfoPtr>& sessions = manager->sessions();
    m_chain.doneBefore = int(std::count_if(sessions.cbegin(), sessions.cend(),
                                           [this](const SessionInfoPtr& s) {
                                               return s && !m_chain.pending.contains(keyOf(*s));
                                           }));
    // Each page has a bound of its own, and one that is not answered leaves only its session
    // for later.
    QEVSyncStepWatch::stop();
    if (!askChainPages())
        finishChain();
}

bool QEVCloudHistory::askChainPages()
{
    QEVSyncSessionManager* manager = QEVSyncSessionManager::instance();
    const QList<SessionInfoPtr> sessions = manager->sessions();
    // Pages asked together are told apart by their index only once the server echoes it.
    const int groupSize = m_requests.echo() == QEVCloudPageRequests::Echo::Echoed
        ? QEVMessageHandler::kChainPagesPerCommit
        : 1;
    for (qint64 position = 0; position < sessions.size(); ++position) {
        if (m_chain.group.size() >= groupSize)
            break;
        const SessionInfoPtr& session = sessions.at(position);
        if (!session || !m_chain.pending.contains(keyOf(*session))
            || m_chain.asked.contains(position))
            continue;
        // A page of its type given up on may still be answered: this session waits for the
        // next sign-in.
        if (m_requests.isClosedByOverduePage(session->sessionType))
            continue;
        // A screen's page is in its way: the chain goes on once that one ended.
        if (!m_requests.mayAsk(session->sessionType, session->sessionIndex))
            return true;
        Page page;
        page.id = ++m_nextId;
        page.isChain = true;
        page.sessionType = session->sessionType;
        page.sessionIndex = session->sessionIndex;
        page.session = session;
        page.position = position;
        page.length = QEVMessageHandler::kCloudPageLength;
        m_chain.asked.insert(position);
        manager->setSyncIndex(position);
        if (!ask(page)) {
            // The connection is gone or going: the next one runs the chain again. Until then the
            // progress screen waits as for any step, and says why it stopped.
            m_chain.active = false;
            QEVSyncStepWatch::arm();
            return true;
        }
        m_chain.group.insert(page.id);
    }
    return !m_chain.group.isEmpty();
}

void QEVCloudHistory::chainPageEnded(const Page& page,
                                     std::shared_ptr<QEVSyncCloudMessageProtocol> reply)
{
    if (!m_chain.active || !m_chain.group.remove(page.id))
        return;
    m_chain.answers.append({page, std::move(reply)});
    // The progress screen moves one step per session whose page ended.
    ++m_chain.ended;
    const qsizetype sessions = QEVSyncSessionManager::instance()->sessions().size();
    if (sessions > 0) {
        QEVAppRouter::router().loadSycContactPage(
            float(std::min<qsizetype>(sessions, m_chain.doneBefore + m_chain.ended))
            / float(sessions));
    }
    if (!m_chain.group.isEmpty())
        return;
    const QList<ChainAnswer> answers = std::exchange(m_chain.answers, {});
    // The next pages are asked for first, so the service answers them while these are stored;
    // after the last pages the chain goes on only once they are stored.
    const bool more = askChainPages();
    {
        // A group's pages and their sessions' progress go into one commit: a restart in between
        // finds either all of them stored or none, and asks for them again.
        const QEVMessageDataHandler::UpdateBatch batch(QEVMessageDataHandler::handler());
        for (const ChainAnswer& answer : answers) {
            if (!answer.reply)
                continue;
            fileCloudPage(*answer.reply, answer.page);
            m_chain.pending.remove(keyOf(*answer.page.session));
        }
    }
    if (!more && m_chain.active && m_chain.group.isEmpty())
        finishChain();
}

void QEVCloudHistory::finishChain()
{
    m_chain.active = false;
    QEVSetting::sharedSetting()->loginSucess();
    m_connection.signIn().startPullForumList();
}

// ---- Filing

void QEVCloudHistory::fileCloudPage(const QEVSyncCloudMessageProtocol& reply, const Page& page)
{
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    // Older pages are asked from the millisecond after the oldest message reached, so that
    // messages of that same millisecond come again (those held are dropped by their server id):
    // only messages before it are new ground.
    const QDateTime reached = page.date.isValid() ? page.date.addMSecs(-1) : QDateTime();
    bool newGround = !reached.isValid();
    qsizetype records = 0;
    QDateTime oldest;
    for (const QEVMessagePtr& message : reply.messages.value_or(QList<QEVMessagePtr>())) {
        if (!message || !SessionType::isChat(message->sessionType))
            continue;
        ++records;
        if (!oldest.isValid() || message->mRecvTime < oldest)
            oldest = message->mRecvTime;
        if (reached.isValid() && message->mRecvTime < reached)
            newGround = true;
        if (message->mSenderId == userId)
            operateSendMessage(message, page);
        else
            operateReceivedMsg(message, page);
    }
    if (!page.session)
        return;
    // How far back the session reached goes into the same commit as its messages: its
    // conversations may hold older messages of other sessions (a class message filed with its
    // sender), which a page asked from them would skip past.
    const SessionInfo& session = *page.session;
    if (!page.date.isValid() && !store().noteSessionNewestPageArrived(session))
        qCWarning(lcFalen) << "a cloud session's newest page not noted; it is asked again";
    if (records == 0) {
        store().noteSessionReachedItsStart(session);
        return;
    }
    store().noteSessionOldestTime(session, oldest);
    if (records >= page.length) {
        store().noteSessionShortPage(session, false);
    } else if (newGround) {
        // Fewer than asked, which a server that ends a page early by its size also sends: the
        // start, most likely, which the next page asked of it settles.
        store().noteSessionShortPage(session, true);
    } else {
        store().noteSessionShortPage(session, false);
        store().noteSessionReachedItsStart(session);
    }
}

void QEVCloudHistory::operateReceivedMsg(const QEVMessagePtr& message, const Page& page)
{
    if (store().holdsMessage(message->mOriginateMessageID(), message->mSenderId)
        || m_connection.isStoringLarge(*message))
        return;
    // Unknown senders are skipped; the page still counts as done.
    const QEVContactUserPtr sender =
        QEVContactDataHandler::handler()->getContact(message->mSenderId);
    if (!sender)
        return;
    if (const auto topic = personTopicFor(sender, message))
        fileCloudMessage(message, topic, page.session, page.isChain);
}

void QEVCloudHistory::operateSendMessage(const QEVMessagePtr& message, const Page& page)
{
    if (store().holdsMessage(message->mOriginateMessageID(), message->mSenderId))
        return;
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    const QEVContactDataHandler* book = QEVContactDataHandler::handler();
    const SessionInfoPtr& session = page.session;
    const bool isChain = page.isChain;
    const QList<qint64> receiverIds =
        session ? session->receiverIds.value_or(QList<qint64>()) : QList<qint64>();
    std::shared_ptr<QEVTopic> topic;
    if (session && session->sessionType == 0 && receiverIds.size() == 1) {
        const QEVContactUserPtr receiver = book->getContact(receiverIds.first());
        if (!receiver)
            return;
        topic = personTopicFor(receiver, message);
        if (topic)
            addReceivers(message, {topic->mReceiverId});
    } else if (session && session->sessionType == 0 && receiverIds.size() > 1) {
        topic = chats->getTopicWithTopicId(session->topicId);
        if (!topic) {
            const QEVContactUserPtr first = book->getContact(receiverIds.first());
            if (!first)
                return;
            auto multi = std::make_shared<QEVTopicMulti>(-1, receiverIds);
            multi->mTopicTilte =
                QStringLiteral("%1等").arg(QEVMessageDataHandler::titleForContact(*first));
            multi->mLatestRecTime = message->mRecvTime;
            multi->mCreateTime = message->mRecvTime;
            if (chats->saveTopic(multi) == -1)
                return;
            topic = multi;
        }
        addReceivers(message, receiverIds);
    } else if (session && (session->sessionType == 1 || session->sessionType == 2)
               && !receiverIds.isEmpty()) {
        const QEVContactGroupPtr group = session->sessionType == 1
            ? book->getClass(receiverIds.first())
            : QEVContactGroupPtr(book->getGroup(receiverIds.first()));
        if (!group)
            return;
        topic = chats->getTopicWithContactId(group->groupId, qint16(group->groupType));
        if (!topic) {
            topic = std::make_shared<QEVTopic>(group->groupId, qint16(group->groupType));
            topic->mTopicTilte = group->groupName;
            topic->mLatestRecTime = message->mRecvTime;
            topic->mCreateTime = message->mRecvTime;
            if (chats->saveTopic(topic) == -1)
                return;
        }
        QList<qint64> members;
        for (const QEVContactUserPtr& user : group->users)
            members << user->contactID;
        addReceivers(message, members);
    } else {
        // No conversation can hold it; the chain's session still records that it was seen.
        if (isChain && session && session->topicId != 0) {
            session->topicId = 0;
            QEVSyncSessionManager::instance()->updateTopicId(*session);
        }
        return;
    }
    if (topic)
        fileCloudMessage(message, topic, session, isChain);
}
