// The cloud history of the connection: the list of cloud sessions, the synchronisation's pages of
// every session's newest messages, the screens' older pages, and the filing of their messages.
#include "connection/QEVCloudHistory.h"

#include "connection/QEVConnectionAccount.h"
#include "connection/QEVConnectionReplies.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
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

bool QEVMessageHandler::askPendingHistory(std::function<void(const QEVHistoryPageEnd&)> ended)
{
    return m_cloudHistory->askPendingSessions(std::move(ended));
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
    , m_retryTimer(std::make_unique<QEVTimer>())
{
    m_dueTimer->setSingleShot(true);
    connect(m_dueTimer.get(), &QEVTimer::timeout, this, [this] { dueTimeout(); });
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer.get(), &QEVTimer::timeout, this, [this] { retryPending(); });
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
    const std::optional<quint64> ticket = m_connection.sendTracked(0x2112, codec);
    if (!ticket)
        return false;
    page.ticket = *ticket;
    page.dueAt = QEVClock::steadyMSecs() + boundMs(page.isChain);
    page.endedAt = 0;
    // A page given up on holds its type back while the echo is unknown for as long as a screen
    // waits for any page.
    m_requests.setEndedHoldMs(boundMs(false));
    m_requests.asked(page);
    watchDue();
    return true;
}

quint64 QEVCloudHistory::askScreenPage(const QEVSyncCloudMessageProtocol& codec, PageEnded ended)
{
    if (!m_connection.isConnected())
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
    const qint64 now = QEVClock::steadyMSecs();
    if (m_requests.way(page.sessionType, page.sessionIndex, now)
        != QEVCloudPageRequests::Way::Clear) {
        // Another page its reply could be taken for is on its way: it goes once that one ended,
        // or ends unasked within its own bound.
        m_held.append({page, now + boundMs(false)});
        watchDue();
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
    m_requests.expire(QEVClock::steadyMSecs());
    QString text;
    if (!replies::readResult(packet, &text)) {
        failureReply(text);
        return;
    }
    auto reply = std::make_shared<QEVSyncCloudMessageProtocol>();
    reply->clientUnpackImpl(packet);
    if (!reply->isWhole) {
        // Its records cannot all be read: it is taken as the failure of a page, whose session
        // stays to be asked again.
        qCWarning(lcFalen) << "cloud page with fewer records than it announced, or fewer than "
                              "none; taken as a failed page";
        failureReply(QStringLiteral("加载失败，请稍后重试"));
        return;
    }
    QEVCloudPageRequests::Reply named;
    named.sessionType = reply->sessionType;
    named.sessionIndex = reply->sessionIndex;
    for (const QEVMessagePtr& message : reply->messages.value_or(QList<QEVMessagePtr>())) {
        if (!message)
            continue;
        named.serverIds << message->mOriginateMessageID();
        if (!named.newest.isValid() || message->mRecvTime > named.newest)
            named.newest = message->mRecvTime;
    }
    const QEVCloudPageRequests::Settled settled =
        m_requests.answered(named, QEVClock::steadyMSecs());
    // The failures nobody could claim were theirs.
    for (const Page& page : settled.unanswered)
        pageUnanswered(page, QEVHistoryPageEnd::Refused, QString());
    if (!settled.answered) {
        pump();
        return;
    }
    const Page& page = *settled.answered;
    m_connection.pairing().forget(page.ticket);
    // The server answers pages again: the next one lost is asked again at once.
    m_connection.m_backoff.answered(0x2113);
    if (page.isChain && !page.hasEnded()) {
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
            if (!page.hasEnded())
                screenPageEnded(page, QEVHistoryPageEnd{});
        }
    }
    pump();
}

void QEVCloudHistory::failureReply(const QString& text)
{
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySynHistoryMessageFaild), text);
    for (const Page& page : m_requests.failed(QEVClock::steadyMSecs()))
        pageUnanswered(page, QEVHistoryPageEnd::Refused, text);
    pump();
}

void QEVCloudHistory::pageUnanswered(const Page& page, int result, const QString& text)
{
    // Its reply, should it still come, is taken by its page all the same; the request waits no
    // more.
    m_connection.pairing().forget(page.ticket);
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
    const qint64 now = QEVClock::steadyMSecs();
    for (const Page& page : m_requests.takeOverdue(now)) {
        qCWarning(lcFalen) << "cloud page of session" << page.sessionType << page.sessionIndex
                           << "not answered in time; given up";
        pageUnanswered(page, QEVHistoryPageEnd::TimedOut, QString());
    }
    for (qsizetype i = 0; i < m_held.size();) {
        if (m_held.at(i).dueAt > now) {
            ++i;
            continue;
        }
        const Page page = m_held.takeAt(i).page;
        QEVHistoryPageEnd end;
        end.result = QEVHistoryPageEnd::TimedOut;
        screenPageEnded(page, end);
    }
    pump();
}

void QEVCloudHistory::watchDue()
{
    std::optional<qint64> next = m_requests.nextDue();
    const auto consider = [&next](qint64 at) {
        if (!next || at < *next)
            next = at;
    };
    for (const HeldPage& held : std::as_const(m_held))
        consider(held.dueAt);
    // Held pages go as soon as a page in their way stops holding its type.
    if (!m_held.isEmpty()) {
        if (const std::optional<qint64> hold = m_requests.endedHoldUntil())
            consider(*hold);
    }
    if (!next) {
        m_dueTimer->stop();
        return;
    }
    m_dueTimer->start(int(std::clamp<qint64>(*next - QEVClock::steadyMSecs(), 1, 1 << 30)));
}

void QEVCloudHistory::pump()
{
    const qint64 now = QEVClock::steadyMSecs();
    m_requests.expire(now);
    for (qsizetype i = 0; i < m_held.size();) {
        const Page& held = m_held.at(i).page;
        if (m_requests.way(held.sessionType, held.sessionIndex, now)
            != QEVCloudPageRequests::Way::Clear) {
            ++i;
            continue;
        }
        const Page page = m_held.takeAt(i).page;
        if (!ask(page)) {
            QEVHistoryPageEnd end;
            end.result = QEVHistoryPageEnd::Lost;
            screenPageEnded(page, end);
        }
    }
    // The run waited for a page in its way.
    if (m_chain.active && m_chain.group.isEmpty() && !askChainPages())
        finishChain();
    // Nothing is timed for pages already answered.
    watchDue();
}

void QEVCloudHistory::connectionEnded()
{
    m_dueTimer->stop();
    m_retryTimer->stop();
    m_failures.clear();
    QList<Page> unended = m_requests.takeAll();
    for (const HeldPage& held : std::as_const(m_held))
        unended << held.page;
    m_held.clear();
    const Chain chain = std::exchange(m_chain, Chain{});
    // The chain goes on with the sign-in of the connection that follows by itself; until then
    // the progress screen waits as for any step. A sign-out ends it for good.
    if (chain.active && chain.signIn && m_connection.account().isAutoLogin())
        QEVSyncStepWatch::arm();
    const QHash<quint64, PageEnded> ended = std::exchange(m_ended, {});
    QEVHistoryPageEnd lost;
    lost.result = QEVHistoryPageEnd::Lost;
    for (const Page& page : std::as_const(unended)) {
        if (const PageEnded tell = ended.value(page.id); tell && !page.hasEnded())
            tell(lost);
    }
    for (const PageEnded& waiter : chain.waiters)
        waiter(lost);
}

// ---- Pending sessions: the synchronisation after a sign-in, and each pass asking them again

void QEVCloudHistory::startChain()
{
    if (m_chain.active) {
        // A pass asked before this sign-in's goes on as the sign-in's.
        m_chain.signIn = true;
        QEVSyncStepWatch::stop();
        return;
    }
    m_retryTimer->stop();
    startRun(true, {});
}

bool QEVCloudHistory::askPendingSessions(PageEnded ended)
{
    if (!m_connection.isConnected())
        return false;
    if (m_chain.active) {
        if (ended)
            m_chain.waiters << std::move(ended);
        return true;
    }
    if (QEVSyncSessionManager::instance()->pendingSessions().isEmpty())
        return false;
    m_retryTimer->stop();
    startRun(false, std::move(ended));
    return true;
}

void QEVCloudHistory::startRun(bool signIn, PageEnded ended)
{
    QEVSyncSessionManager* manager = QEVSyncSessionManager::instance();
    m_chain = Chain{};
    m_chain.active = true;
    m_chain.signIn = signIn;
    if (ended)
        m_chain.waiters << std::move(ended);
    m_chain.pending = manager->pendingSessions();
    const QList<SessionInfoPtr>& sessions = manager->sessions();
    m_chain.doneBefore = int(std::count_if(sessions.cbegin(), sessions.cend(),
                                           [this](const SessionInfoPtr& s) {
                                               return s && !m_chain.pending.contains(keyOf(*s));
                                           }));
    // Each page has a bound of its own, and one that is not answered leaves only its session
    // for later.
    if (signIn)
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
    // In the server's order, but a session whose page failed on this connection after those
    // whose did not: one the server keeps losing holds none of them back.
    QList<qint64> order;
    for (qint64 position = 0; position < sessions.size(); ++position)
        order << position;
    std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
        const auto failures = [&](qint64 position) {
            const SessionInfoPtr& s = sessions.at(position);
            return s ? m_failures.value(keyOf(*s)) : 0;
        };
        return failures(a) < failures(b);
    });
    const qint64 now = QEVClock::steadyMSecs();
    for (const qint64 position : std::as_const(order)) {
        if (m_chain.group.size() >= groupSize)
            break;
        const SessionInfoPtr& session = sessions.at(position);
        if (!session || !m_chain.pending.contains(keyOf(*session))
            || m_chain.asked.contains(position))
            continue;
        switch (m_requests.way(session->sessionType, session->sessionIndex, now)) {
        case QEVCloudPageRequests::Way::Clear:
            break;
        case QEVCloudPageRequests::Way::BehindEnded:
            // A page of its type given up on may still be answered, and that reply could not be
            // told from this one's: the session waits for the next pass.
            continue;
        case QEVCloudPageRequests::Way::BehindWaiting:
            // A page in its way is still waited for: the pass goes on once that one ended.
            return true;
        }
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
            if (m_chain.signIn)
                QEVSyncStepWatch::arm();
            return true;
        }
        m_chain.askedAny = true;
        m_chain.group.insert(page.id);
    }
    return !m_chain.group.isEmpty();
}

void QEVCloudHistory::chainPageEnded(const Page& page,
                                     std::shared_ptr<QEVSyncCloudMessageProtocol> reply)
{
    if (!m_chain.active || !m_chain.group.remove(page.id))
        return;
    if (!reply && page.session)
        ++m_failures[keyOf(*page.session)];
    m_chain.answers.append({page, std::move(reply)});
    // The progress screen moves one step per session whose page ended.
    ++m_chain.ended;
    const qsizetype sessions = QEVSyncSessionManager::instance()->sessions().size();
    if (m_chain.signIn && sessions > 0) {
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
    const Chain chain = std::exchange(m_chain, Chain{});
    if (chain.signIn) {
        QEVSetting::sharedSetting()->loginSucess();
        m_connection.signIn().startPullForumList();
    }
    QEVHistoryPageEnd end;
    if (hasPendingSessions()) {
        scheduleRetry(chain.askedAny);
        end.result = QEVHistoryPageEnd::TimedOut;
    }
    for (const PageEnded& waiter : chain.waiters)
        waiter(end);
}

bool QEVCloudHistory::hasPendingSessions() const
{
    const QSet<QPair<qint64, qint8>> pending =
        QEVSyncSessionManager::instance()->pendingSessions();
    const QList<SessionInfoPtr>& sessions = QEVSyncSessionManager::instance()->sessions();
    return std::any_of(sessions.cbegin(), sessions.cend(), [&](const SessionInfoPtr& s) {
        return s && pending.contains(keyOf(*s));
    });
}

void QEVCloudHistory::scheduleRetry(bool askedAny)
{
    if (!m_connection.isConnected())
        return;
    const qint64 now = QEVClock::steadyMSecs();
    // A lost page counts as an unanswered reply: asked again at once the first time, then only
    // as often as a restart for another kind would come.
    qint64 at = m_connection.m_backoff.restartAllowedAt(0x2113, now);
    // A pass that could ask nothing waits for a page given up on to stop holding its type.
    if (!askedAny) {
        if (const std::optional<qint64> hold = m_requests.endedHoldUntil())
            at = std::max(at, *hold);
    }
    m_retryTimer->start(int(std::clamp<qint64>(at - now, 1, 1 << 30)));
}

void QEVCloudHistory::retryPending()
{
    if (m_chain.active || !m_connection.isConnected() || !hasPendingSessions())
        return;
    const qint64 now = QEVClock::steadyMSecs();
    const int firstGapMs = std::max(
        1, FalenConfig::instance().integer(QStringLiteral("server/unansweredRestartMs"),
                                           QEVConnectionBackoff::kUnansweredRestartFirstMs));
    if (m_connection.m_backoff.restarted(0x2113, firstGapMs, now) == 1)
        qCInfo(lcFalen) << "cloud sessions whose newest page did not come are asked again";
    startRun(false, {});
}

// ---- Filing

void QEVCloudHistory::fileCloudPage(const QEVSyncCloudMessageProtocol& reply, const Page& page)
{
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    // A class's or group's messages go to their senders' conversations: those whose own session
    // has not given its newest page yet are not listed by them.
    QSet<qint64> awaitingOwnPage;
    if (page.session && page.session->sessionType != 0) {
        const QSet<QPair<qint64, qint8>> pending = store().queryPendingSessions();
        for (const SessionInfoPtr& s : QEVSyncSessionManager::instance()->sessions()) {
            const QList<qint64> ids = s ? s->receiverIds.value_or(QList<qint64>()) : QList<qint64>();
            if (s && s->sessionType == 0 && ids.size() == 1 && pending.contains(keyOf(*s)))
                awaitingOwnPage.insert(ids.first());
        }
    }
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
            operateReceivedMsg(message, page, awaitingOwnPage.contains(message->mSenderId));
    }
    if (!page.session)
        return;
    // A person's own page came: the conversation is listed, whatever it brought.
    const QList<qint64> receivers = page.session->receiverIds.value_or(QList<qint64>());
    if (page.session->sessionType == 0 && receivers.size() == 1) {
        QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
        const auto topic = chats->getTopicWithContactId(receivers.first(),
                                                        TopicReceiverType::Contact);
        if (topic && topic->awaitsOwnHistory)
            chats->showInList(topic);
    }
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

void QEVCloudHistory::operateReceivedMsg(const QEVMessagePtr& message, const Page& page,
                                         bool senderAwaitsOwnPage)
{
    if (store().holdsMessage(message->mOriginateMessageID(), message->mSenderId)
        || m_connection.isStoringLarge(*message))
        return;
    // Unknown senders are skipped; the page still counts as done.
    const QEVContactUserPtr sender =
        QEVContactDataHandler::handler()->getContact(message->mSenderId);
    if (!sender)
        return;
    const bool listed = QEVMessageDataHandler::handler()->getTopicWithContactId(
                            sender->contactID, TopicReceiverType::Contact)
        != nullptr;
    const auto topic = personTopicFor(sender, message);
    if (!topic)
        return;
    // Her class-wide texts alone do not tell the conversation's newest message.
    const bool awaits = senderAwaitsOwnPage && (!listed || topic->awaitsOwnHistory);
    fileCloudMessage(message, topic, page.session, page.isChain);
    topic->awaitsOwnHistory = awaits;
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
            // Named as a conversation the parent starts with the same people is.
            const QString title = QEVMessageDataHandler::titleForContacts(receiverIds);
            if (title.isEmpty())
                return;
            auto multi = std::make_shared<QEVTopicMulti>(-1, receiverIds);
            multi->mTopicTilte = title;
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
