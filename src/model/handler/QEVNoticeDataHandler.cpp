#include "model/handler/QEVNoticeDataHandler.h"

#include "model/entity/QEVNotice.h"
#include "store/QEVSQLiteHandler.h"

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
