#pragma once

#include "model/models/QEVModel.h"

#include <QDateTime>
#include <QList>

#include <memory>

struct QEVNotice;

//! The pages of the class-board notice list: one board's unread comment notices (read as they
//! are shown), or every comment notice, newest first, ten at a time.
class QEVNoticeModel : public QEVModel {
    Q_OBJECT
public:
    using NoticeList = QList<std::shared_ptr<QEVNotice>>;
    static constexpr int kPageSize = 10;
    //! An older page is handed over after this delay.
    static constexpr int kLoadMoreDelayMs = 500;

    explicit QEVNoticeModel(QObject* parent = nullptr);
    ~QEVNoticeModel() override;

    //! The notices shown, newest first.
    const NoticeList& noticeArray() const { return m_noticeArray; }
    //! The board whose unread notices fetchLatestUnReadNotices shows.
    qint64 forumId() const { return m_forumId; }
    void setForumId(qint64 forumId) { m_forumId = forumId; }
    //! The date of the last notice shown; with its reply id, the cursor of the next older page.
    const QDateTime& minDate() const { return m_minDate; }
    //! Older pages are on their way.
    bool isOperating() const { return m_waitingPages > 0; }

    //! The board's unread comment notices, which are marked read at once (the counters fall as
    //! the list opens; the list keeps showing them).
    void fetchLatestUnReadNotices();
    //! The newest page of every board's comment notices, read or unread; nothing is marked.
    void fetchLatestNotices();
    //! Appends the next older page now and hands it over after kLoadMoreDelayMs.
    void loadMoreNotices();
    //! Deletes every comment notice of every board.
    void clearAllNotices();

Q_SIGNALS:
    void didLoadLatestArray(QEVNoticeModel* model);
    void didLoadMoreWithNoticeArray(QEVNoticeModel* model, const QEVNoticeModel::NoticeList& page);
    void didClearAllNotices(QEVNoticeModel* model);
    //! Notices shown left the list: their topics are gone.
    void didRemoveNotices(QEVNoticeModel* model);

private:
    void setNoticeArray(const NoticeList& notices);

    NoticeList m_noticeArray;
    qint64 m_forumId = 0;
    QDateTime m_minDate;
    qint64 m_minReplyId = 0;
    int m_waitingPages = 0;
};
