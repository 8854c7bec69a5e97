#include "model/models/QEVNoticeModel.h"

#include "foundation/QEVTimer.h"
#include "entity/QEVNotice.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "store/QEVSQLiteHandler.h"

QEVNoticeModel::QEVNoticeModel(QObject* parent)
    : QEVModel(parent)
{
    // A notice about a topic that is gone leads nowhere: it leaves the list. The cursor of the
    // older pages stays where it was.
    connect(QEVNoticeDataHandler::handler(), &QEVNoticeDataHandler::noticesOfTopicsDeleted, this,
            [this](const QList<qint64>& topicIds) {
                const qsizetype removed =
                    m_noticeArray.removeIf([&](const std::shared_ptr<QEVNotice>& notice) {
                        return notice && topicIds.contains(notice->topicID);
                    });
                if (removed > 0)
                    Q_EMIT didRemoveNotices(this);
            });
}

QEVNoticeModel::~QEVNoticeModel() = default;

void QEVNoticeModel::setNoticeArray(const NoticeList& notices)
{
    m_noticeArray = notices;
    m_minDate = notices.isEmpty() ? QDateTime() : notices.last()->date;
    m_minReplyId = notices.isEmpty() ? 0 : notices.last()->replyID;
}

void QEVNoticeModel::fetchLatestUnReadNotices()
{
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    setNoticeArray(notices->unReadCommentNoticesWithForumId(m_forumId));
    notices->clearUnreadCommentsWithForumId(m_forumId);
    Q_EMIT didLoadLatestArray(this);
}

void QEVNoticeModel::fetchLatestNotices()
{
    setNoticeArray(QEVSQLiteHandler::handler().queryCommentNoticesWithLimit(kPageSize));
    Q_EMIT didLoadLatestArray(this);
}

void QEVNoticeModel::loadMoreNotices()
{
    // The cursor is the last notice shown, by date and reply id: notices of its very second
    // that did not fit the page come next, none twice.
    const NoticeList page =
        QEVSQLiteHandler::handler().queryCommentNoticesBefore(m_minDate, m_minReplyId, kPageSize);
    if (!page.isEmpty())
        setNoticeArray(m_noticeArray + page);
    ++m_waitingPages;
    auto* delay = new QEVTimer(this);
    delay->setSingleShot(true);
    connect(delay, &QEVTimer::timeout, this, [this, delay, page] {
        delay->deleteLater();
        --m_waitingPages;
        Q_EMIT didLoadMoreWithNoticeArray(this, page);
    });
    delay->start(kLoadMoreDelayMs);
}

void QEVNoticeModel::clearAllNotices()
{
    QEVNoticeDataHandler::handler()->removeAllCommentNotice();
    setNoticeArray({});
    Q_EMIT didClearAllNotices(this);
}
