// Older messages of the open conversation: from the store, then from the cloud history of every
// session that can hold its messages, each paged back by its own progress, without a gap above
// what the chat shows.
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVMessageDataHandlerShared.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactTeacher.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace messagedata;

namespace {

// The longest page a request can ask for (its length is one signed byte).
constexpr int kLongestPage = 127;

// A teacher's class-wide messages are filed into her chat, whoever's page brings them. A parent's
// address book may hold no class groups, and a teacher's classes only by name: a class she is
// not known not to teach counts as hers (its pages then cost a few requests, and lose nothing).
bool teachesClass(qint64 contactId, qint64 classId) {
    const QEVContactDataHandler* book = QEVContactDataHandler::handler();
    const QEVContactUserPtr contact = book->getContact(contactId);
    if (!contact || contact->contactType != ContactType::Teacher)
        return false;
    if (const QEVContactGroupPtr group = book->getClass(classId); group && !group->users.isEmpty())
        return std::any_of(group->users.cbegin(), group->users.cend(),
                           [contactId](const QEVContactUserPtr& user) {
                               return user && user->contactID == contactId;
                           });
    const auto* teacher = dynamic_cast<const QEVContactTeacher*>(contact.get());
    if (!teacher || teacher->classInfo.isEmpty())
        return true;
    for (const QEVParentClassInfo& own : store().queryParentInfo()) {
        if (own.classId == classId && !own.className.isEmpty())
            return teacher->classInfo.contains(own.className);
    }
    return true;
}

} // namespace

QList<SessionInfoPtr> QEVMessageDataHandler::sessionsOfTopic(const QEVTopic& topic) const {
    QSet<QPair<qint64, qint8>> filed;
    for (const QPair<qint64, qint8>& key : store().querySessionsFiledInTopic(topic.mTopicId))
        filed.insert(key);
    const bool withContact = topic.mReceiverType == TopicReceiverType::Contact;
    QList<SessionInfoPtr> out;
    for (const SessionInfoPtr& session : QEVSyncSessionManager::instance()->sessions()) {
        if (!session)
            continue;
        const QList<qint64> receivers = session->receiverIds.value_or(QList<qint64>());
        const bool holds = (topic.mTopicId >= 0 && session->topicId == topic.mTopicId)
            || filed.contains({session->sessionIndex, session->sessionType})
            || (withContact && session->sessionType == SessionType::Person
                && receivers == QList<qint64>{topic.mReceiverId})
            || (withContact && session->sessionType == SessionType::Class && !receivers.isEmpty()
                && teachesClass(topic.mReceiverId, receivers.first()));
        if (holds)
            out.append(session);
    }
    return out;
}

QEVMessageDataHandler::HistoryBoundary
QEVMessageDataHandler::historyBoundary(const QEVTopic& topic) const {
    HistoryBoundary out;
    const QSet<QPair<qint64, qint8>> pending = store().queryPendingSessions();
    SessionInfoPtr newest;
    SessionInfoPtr unpaged;
    SessionInfoPtr shortPaged;
    QDateTime shortReached;
    for (const SessionInfoPtr& session : sessionsOfTopic(topic)) {
        if (store().querySessionReachedItsStart(*session))
            continue;
        out.atStart = false;
        // Its newest page never came: nothing tells where its messages lie.
        if (pending.contains({session->sessionIndex, session->sessionType})) {
            if (!newest)
                newest = session;
            continue;
        }
        const std::optional<QDateTime> reached = store().querySessionOldestTime(*session);
        if (!reached) {
            // Fetched before its progress was kept: asked after the others, from the oldest
            // message held.
            if (!unpaged)
                unpaged = session;
            continue;
        }
        if (store().querySessionShortPage(*session)) {
            // Its last page held all it had, most likely: it is asked once more only to be sure.
            if (!shortPaged) {
                shortPaged = session;
                shortReached = *reached;
            }
            continue;
        }
        // The session that reached least far back bounds what may show, and is asked next.
        if (!out.floor || *reached > *out.floor) {
            out.floor = reached;
            out.next = session;
            out.nextBefore = *reached;
        }
    }
    if (newest) {
        out.next = newest;
        out.nextBefore = QDateTime();
    }
    out.nextFillsGap = bool(out.next);
    if (!out.next && unpaged) {
        out.next = unpaged;
        if (!topic.mMsgs.isEmpty())
            out.nextBefore = topic.mMsgs.last()->mRecvTime;
    }
    if (!out.next && shortPaged) {
        out.next = shortPaged;
        out.nextBefore = shortReached;
    }
    return out;
}

bool QEVMessageDataHandler::lacksSessionMessages(const QEVTopic& topic,
                                                 const HistoryBoundary& boundary) {
    if (!boundary.nextFillsGap)
        return false;
    return topic.mMsgs.size() < kPageSize
        || (boundary.floor && topic.mMsgs.last()->mRecvTime < *boundary.floor);
}

void QEVMessageDataHandler::fetchRefreshMessages() {
    const QEVTopicPtr topic = m_topic;
    if (topic) {
        // Every message the conversation holds shows, whatever became of its sessions' pages.
        loadNewestPage(topic);
        setMessageArray(topic->mMsgs);
        clearTopicUnreadMsg(topic);
    }
    QEVNotificationCenter::defaultCenter()->post(QEVChatMessageRefreshNotify);
    if (!topic || topic->mTopicId < 0 || (m_olderPull && m_olderPull->topicId == topic->mTopicId))
        return;
    // What the chat shows may lack messages of a session not paged back as far: they come now,
    // not only once the parent pulls.
    if (!lacksSessionMessages(*topic, historyBoundary(*topic))
        || !QEVChatConnection::current()->isConnected())
        return;
    m_olderPull = OlderPull{};
    m_olderPull->topicId = topic->mTopicId;
    m_olderPull->shownBefore = topic->mMsgs.size();
    m_olderPull->isFill = true;
    continueOlderPull();
}

void QEVMessageDataHandler::fetchLoadMoreMessages() {
    const QEVTopicPtr topic = m_topic;
    if (!topic)
        return;
    if (m_olderPull && m_olderPull->topicId == topic->mTopicId) {
        // The parent pulls while the chat just opened is being filled: the pull takes it over
        // and counts from what the chat shows.
        if (m_olderPull->isFill) {
            m_olderPull->isFill = false;
            m_olderPull->shownBefore = m_messageArray.size();
            return;
        }
        // One pull at a time: the chat asks again only once the last one was announced.
        if (m_olderPull->waiting != 0)
            return;
    }
    loadNewestPage(topic);
    m_messageCount = m_messageArray.size();
    m_olderPull = OlderPull{};
    m_olderPull->topicId = topic->mTopicId;
    // What the chat shows is what memory holds of the conversation.
    m_olderPull->shownBefore = topic->mMsgs.size();
    continueOlderPull();
}

void QEVMessageDataHandler::continueOlderPull() {
    const QEVTopicPtr topic = m_topic;
    if (!m_olderPull)
        return;
    m_olderPull->waiting = 0;
    // The chat that asked is gone: the page is stored, nobody is told.
    if (!topic || topic->mTopicId != m_olderPull->topicId) {
        m_olderPull.reset();
        return;
    }
    for (;;) {
        const HistoryBoundary boundary = historyBoundary(*topic);
        if (m_olderPull->isFill) {
            // Opening fills only what a session may be missing among or above what shows.
            if (!lacksSessionMessages(*topic, boundary))
                break;
        } else if (topic->mMsgs.size() >= m_olderPull->shownBefore + kPageSize) {
            break;
        }
        if (loadMoreMsg(topic, boundary.floor) > 0)
            continue;
        if (!boundary.next) {
            finishOlderPull(boundary.atStart, QString());
            return;
        }
        switch (askOlderPage(topic, boundary)) {
        case Asked::Yes:
            return;
        case Asked::NotConnected:
            failOlderPull(QStringLiteral("没有连接网络"));
            return;
        case Asked::NotAsked:
            failOlderPull(QStringLiteral("网络请求超时"));
            return;
        case Asked::SamePage:
            finishOlderPull(false, QString());
            return;
        }
    }
    finishOlderPull(false, QString());
}

QEVMessageDataHandler::Asked QEVMessageDataHandler::askOlderPage(const QEVTopicPtr& topic,
                                                                 const HistoryBoundary& boundary) {
    const SessionInfoPtr& session = boundary.next;
    const QPair<qint64, qint8> key{session->sessionIndex, session->sessionType};
    const QDateTime anchor = boundary.nextBefore;
    const bool again = key == m_olderPull->asked && anchor == m_olderPull->askedBefore;
    QDateTime date;
    qint8 length = kPageSize;
    bool beforeAnchor = false;
    if (anchor.isValid()) {
        // From the anchor's millisecond on: another message of that millisecond is not skipped.
        // What the store holds of it comes again, so the page asks for that many more.
        const qint64 ties = store().querySessionMessagesAt(*session, topic->mTopicId, anchor);
        length = qint8(std::min<qint64>(kPageSize + ties, kLongestPage));
        date = anchor.addMSecs(1);
        if (again && m_olderPull->askedBeforeAnchor)
            return Asked::SamePage;
        if (again && m_olderPull->askedLength >= kLongestPage) {
            // More of one millisecond than a page can hold: the rest of it is left out.
            date = anchor;
            length = kPageSize;
            beforeAnchor = true;
        } else if (again) {
            // The page held only what is stored of the millisecond: a longer one gets past it.
            const int longer = std::max<int>(length, m_olderPull->askedLength + kPageSize);
            length = qint8(std::min(longer, kLongestPage));
        }
    } else if (again) {
        // Its newest page came and changed nothing: asking again would not either.
        return Asked::SamePage;
    }
    QEVChatConnection* connection = QEVChatConnection::current();
    if (!connection->isConnected())
        return Asked::NotConnected;
    if (!session->receiverIds) {
        // The participants file the user's own messages of the page: a person's session is
        // the person; otherwise the receivers of the oldest message held, or the group.
        QList<qint64> ids;
        if (topic->mReceiverType == TopicReceiverType::Contact || topic->mMsgs.isEmpty()) {
            ids.append(topic->mReceiverId);
        } else {
            for (const QEVMessageRecevier& receiver :
                 std::as_const(topic->mMsgs.last()->mReceivers))
                ids.append(receiver.receiverId);
        }
        session->receiverIds = ids;
    }
    QEVSyncSessionManager* sessions = QEVSyncSessionManager::instance();
    sessions->setSyncIndex(sessions->sessions().indexOf(session));
    const quint64 serial = ++m_olderPageSerial;
    const QPointer<QEVMessageDataHandler> self(this);
    const quint64 asked = connection->syncHistoryCloudMessage(
        session->sessionType, session->sessionIndex, date, length,
        [self, serial](const QEVHistoryPageEnd& end) {
            if (self)
                self->olderPageEnded(serial, end);
        });
    if (asked == 0)
        return connection->isConnected() ? Asked::NotAsked : Asked::NotConnected;
    m_olderPull->asked = key;
    m_olderPull->askedBefore = anchor;
    m_olderPull->askedLength = length;
    m_olderPull->askedBeforeAnchor = beforeAnchor;
    m_olderPull->waiting = serial;
    return Asked::Yes;
}

void QEVMessageDataHandler::olderPageEnded(quint64 serial, const QEVHistoryPageEnd& end) {
    if (!m_olderPull || m_olderPull->waiting != serial)
        return;
    if (end.result == QEVHistoryPageEnd::Answered) {
        continueOlderPull();
        return;
    }
    m_olderPull->waiting = 0;
    failOlderPull(QEVChatConnection::current()->isConnected() ? QStringLiteral("网络请求超时")
                                                              : QStringLiteral("没有连接网络"));
}

void QEVMessageDataHandler::failOlderPull(const QString& failure) {
    const QEVTopicPtr topic = m_topic;
    if (m_olderPull && topic && topic->mTopicId == m_olderPull->topicId && !m_olderPull->isFill) {
        // The page that would have come first did not: what the store holds below where it
        // would reach shows all the same, and the next pull asks for the page again.
        const qsizetype target = m_olderPull->shownBefore + kPageSize;
        while (topic->mMsgs.size() < target && loadMoreMsg(topic, std::nullopt) > 0) {
        }
    }
    finishOlderPull(false, failure);
}

void QEVMessageDataHandler::finishOlderPull(bool atStart, const QString& failure) {
    if (!m_olderPull)
        return;
    const OlderPull pull = *std::exchange(m_olderPull, std::nullopt);
    if (!m_topic || m_topic->mTopicId != pull.topicId)
        return;
    const qint64 added = std::max<qint64>(0, m_topic->mMsgs.size() - pull.shownBefore);
    setMessageArray(m_topic->mMsgs);
    auto* center = QEVNotificationCenter::defaultCenter();
    if (pull.isFill) {
        // What the opened chat lacked is there now; a failure is the next pull's to tell.
        if (added > 0)
            center->post(QEVChatMessageRefreshNotify);
        return;
    }
    OlderMessages older;
    older.added = added;
    older.atStart = atStart;
    older.failure = failure;
    center->post(QEVChatMessageLoadMoreNotify, QVariant::fromValue(older));
}
