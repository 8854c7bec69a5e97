#include "model/handler/QEVNoticeDataHandler.h"

#include "entity/QEVNotice.h"
#include "foundation/QEVLog.h"
#include "store/QEVSQLiteHandler.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace {
std::unique_ptr<QEVNoticeDataHandler>& instanceStorage()
{
    static std::unique_ptr<QEVNoticeDataHandler> instance;
    return instance;
}
} // namespace

QEVNoticeDataHandler::QEVNoticeDataHandler() = default;

QEVNoticeDataHandler* QEVNoticeDataHandler::handler()
{
    auto& instance = instanceStorage();
    if (!instance)
        instance.reset(new QEVNoticeDataHandler());
    return instance.get();
}

void QEVNoticeDataHandler::resetForTesting()
{
    instanceStorage().reset();
}

void QEVNoticeDataHandler::reloadData()
{
    reloadTopicNotice();
    reloadCommentNotice();
}

void QEVNoticeDataHandler::reloadTopicNotice()
{
    m_topicNotices = QEVSQLiteHandler::handler().queryUnReadTopicNotices();
    updateCounts();
}

void QEVNoticeDataHandler::reloadCommentNotice()
{
    m_commentNotices = QEVSQLiteHandler::handler().queryUnReadCommentNotices();
    updateCounts();
}

void QEVNoticeDataHandler::topicsDeleted(const QList<qint64>& topicIds)
{
    reloadData();
    Q_EMIT noticesOfTopicsDeleted(topicIds);
}

void QEVNoticeDataHandler::removeAllCommentNotice()
{
    if (!QEVSQLiteHandler::handler().clearAllCommentNotices())
        qCWarning(lcFalen) << "comment notices not deleted";
    m_commentNotices.clear();
    updateCounts();
}

void QEVNoticeDataHandler::clearUnreadTopicsWithForumId(qint64 forumId)
{
    if (!QEVSQLiteHandler::handler().clearTopicNoticeAsReadWithForumId(forumId))
        qCWarning(lcFalen) << "topic notices of a board not cleared";
    reloadTopicNotice();
}

void QEVNoticeDataHandler::clearUnreadCommentsWithForumId(qint64 forumId)
{
    if (!QEVSQLiteHandler::handler().clearCommentNoticeAsReadWithForumId(forumId))
        qCWarning(lcFalen) << "comment notices of a board not marked read";
    reloadCommentNotice();
}

qint64 QEVNoticeDataHandler::unReadCommentNoticeCountFrom(qint64 forumId) const
{
    return QEVSQLiteHandler::handler().queryCommentUnReadNoticesCountWithForumId(forumId);
}

qint64 QEVNoticeDataHandler::unReadCommentCountWithForumId(qint64 forumId) const
{
    return std::count_if(m_commentNotices.begin(), m_commentNotices.end(),
                         [forumId](const auto& notice) { return notice->forumID == forumId; });
}

qint64 QEVNoticeDataHandler::unReadTopicCountWithForumId(qint64 forumId) const
{
    return std::count_if(m_topicNotices.begin(), m_topicNotices.end(),
                         [forumId](const auto& notice) { return notice->forumID == forumId; });
}

QString QEVNoticeDataHandler::latestCommentAvatarURLWithForumId(qint64 forumId) const
{
    for (const auto& notice : m_commentNotices) {
        if (notice->forumID == forumId)
            return notice->followerAvatarURL;
    }
    return QStringLiteral("");
}

QList<std::shared_ptr<QEVNotice>>
QEVNoticeDataHandler::unReadCommentNoticesWithForumId(qint64 forumId) const
{
    QList<std::shared_ptr<QEVNotice>> out;
    for (const auto& notice : m_commentNotices) {
        if (notice->forumID == forumId)
            out << notice;
    }
    return out;
}

bool QEVNoticeDataHandler::insertTopicNoticeToDBWithNotice(const std::shared_ptr<QEVNotice>& notice)
{
    return insertNoticesToDB({notice}, {});
}

bool QEVNoticeDataHandler::insertCommentNoticeToDBWithNotice(
    const std::shared_ptr<QEVNotice>& notice)
{
    return insertNoticesToDB({}, {notice});
}

bool QEVNoticeDataHandler::insertNoticesToDB(
    const QList<std::shared_ptr<QEVNotice>>& topicNotices,
    const QList<std::shared_ptr<QEVNotice>>& commentNotices)
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    QEVSQLiteHandler::Transaction transaction(store);
    bool stored = true;
    for (const auto& notice : topicNotices)
        stored = stored && notice && store.insertTopicNoticeWithNotice(*notice);
    for (const auto& notice : commentNotices)
        stored = stored && notice && store.insertCommentNoticeWithNotice(*notice);
    if (!stored || !transaction.commit())
        return false;
    addTopicNotices(topicNotices);
    addCommentNotices(commentNotices);
    updateCounts();
    return true;
}

void QEVNoticeDataHandler::addTopicNotices(const QList<std::shared_ptr<QEVNotice>>& notices)
{
    for (const auto& notice : notices) {
        m_topicNotices.removeIf([&](const std::shared_ptr<QEVNotice>& held) {
            return held->topicID == notice->topicID;
        });
        m_topicNotices.prepend(notice);
    }
}

void QEVNoticeDataHandler::addCommentNotices(const QList<std::shared_ptr<QEVNotice>>& notices)
{
    if (notices.isEmpty())
        return;
    // The store's order: newest date first, then newest reply.
    const auto newerFirst = [](const std::shared_ptr<QEVNotice>& a,
                               const std::shared_ptr<QEVNotice>& b) {
        return a->date != b->date ? a->date > b->date : a->replyID > b->replyID;
    };
    // A notice pushed again replaces the one held; within a batch the last copy counts.
    QList<std::shared_ptr<QEVNotice>> batch;
    QSet<qint64> replies;
    for (auto it = notices.crbegin(); it != notices.crend(); ++it) {
        if (!replies.contains((*it)->replyID)) {
            replies.insert((*it)->replyID);
            batch << *it;
        }
    }
    m_commentNotices.removeIf([&](const std::shared_ptr<QEVNotice>& held) {
        return replies.contains(held->replyID);
    });
    // The held list is already in order: a pull adds a batch at a time, so merging the sorted
    // batch in keeps each batch's cost to the list's length instead of sorting it all again.
    std::stable_sort(batch.begin(), batch.end(), newerFirst);
    QList<std::shared_ptr<QEVNotice>> merged;
    merged.reserve(m_commentNotices.size() + batch.size());
    std::merge(batch.cbegin(), batch.cend(), m_commentNotices.cbegin(), m_commentNotices.cend(),
               std::back_inserter(merged), newerFirst);
    m_commentNotices = std::move(merged);
}

void QEVNoticeDataHandler::logout()
{
    m_topicNotices.clear();
    m_commentNotices.clear();
    updateCounts();
}

void QEVNoticeDataHandler::updateCounts()
{
    const qint64 topics = m_topicNotices.size();
    const qint64 comments = m_commentNotices.size();
    // Each count is announced only when it changed, the total last so that an observer of it
    // reads the parts already updated.
    if (topics != m_unReadTopicNoticeCount) {
        m_unReadTopicNoticeCount = topics;
        Q_EMIT unReadTopicNoticeCountChanged(topics);
    }
    if (comments != m_unReadCommentNoticeCount) {
        m_unReadCommentNoticeCount = comments;
        Q_EMIT unReadCommentNoticeCountChanged(comments);
    }
    if (topics + comments != m_unReadNoticeCount) {
        m_unReadNoticeCount = topics + comments;
        Q_EMIT unReadNoticeCountChanged(m_unReadNoticeCount);
    }
}
