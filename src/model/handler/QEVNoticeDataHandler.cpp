#include "model/handler/QEVNoticeDataHandler.h"

#include "entity/QEVNotice.h"
#include "store/QEVSQLiteHandler.h"

#include <algorithm>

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
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    m_topicNotices = store.queryUnReadTopicNotices();
    m_commentNotices = store.queryUnReadCommentNotices();
    updateCounts();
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
    for (const auto& notice : notices) {
        m_commentNotices.removeIf([&](const std::shared_ptr<QEVNotice>& held) {
            return held->replyID == notice->replyID;
        });
        m_commentNotices.prepend(notice);
    }
    std::stable_sort(m_commentNotices.begin(), m_commentNotices.end(),
                     [](const std::shared_ptr<QEVNotice>& a, const std::shared_ptr<QEVNotice>& b) {
                         return a->date > b->date;
                     });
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
