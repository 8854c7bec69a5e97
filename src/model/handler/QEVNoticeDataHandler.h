#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

struct QEVNotice;

//! The unread class-board notices (new topics and comments) and their counts, which the main
//! shell shows on the class-board tab. One shared instance.
class QEVNoticeDataHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 unReadNoticeCount READ unReadNoticeCount NOTIFY unReadNoticeCountChanged)
    Q_PROPERTY(qint64 unReadTopicNoticeCount READ unReadTopicNoticeCount NOTIFY
                   unReadTopicNoticeCountChanged)
    Q_PROPERTY(qint64 unReadCommentNoticeCount READ unReadCommentNoticeCount NOTIFY
                   unReadCommentNoticeCountChanged)

public:
    static QEVNoticeDataHandler* handler();
    //! Test-only: drops the instance.
    static void resetForTesting();

    //! All unread topic and comment notices.
    qint64 unReadNoticeCount() const { return m_unReadNoticeCount; }
    qint64 unReadTopicNoticeCount() const { return m_unReadTopicNoticeCount; }
    qint64 unReadCommentNoticeCount() const { return m_unReadCommentNoticeCount; }

    const QList<std::shared_ptr<QEVNotice>>& unReadTopicNotices() const { return m_topicNotices; }
    const QList<std::shared_ptr<QEVNotice>>& unReadCommentNotices() const
    {
        return m_commentNotices;
    }

    //! Re-reads the unread notices from the open user database and recomputes the counts.
    void reloadData();
    void reloadTopicNotice();
    void reloadCommentNotice();
    //! Stores a new-topic notice as unread (one per topic) and puts it first in the unread
    //! list. False, and nothing changed, when the store did not keep it.
    bool insertTopicNoticeToDBWithNotice(const std::shared_ptr<QEVNotice>& notice);
    //! Stores a comment notice as unread (one per comment, its comment filed under the topic)
    //! and puts it in the unread list, newest first. False, and nothing changed, when the store
    //! did not keep it.
    bool insertCommentNoticeToDBWithNotice(const std::shared_ptr<QEVNotice>& notice);
    //! A pulled batch in one transaction: every notice is kept, or none (false).
    bool insertNoticesToDB(const QList<std::shared_ptr<QEVNotice>>& topicNotices,
                           const QList<std::shared_ptr<QEVNotice>>& commentNotices);
    //! Deletes every comment notice of every board, read or unread.
    void removeAllCommentNotice();
    //! The board's new topics were seen: its topic notices are deleted.
    void clearUnreadTopicsWithForumId(qint64 forumId);
    //! The board's comment notices were seen: marked read, kept for the full notice list.
    void clearUnreadCommentsWithForumId(qint64 forumId);
    //! Unread comment notices of the board, as the store counts them.
    qint64 unReadCommentNoticeCountFrom(qint64 forumId) const;
    //! Unread comment, or topic, notices of the board in the lists held here.
    qint64 unReadCommentCountWithForumId(qint64 forumId) const;
    qint64 unReadTopicCountWithForumId(qint64 forumId) const;
    //! The avatar of whoever wrote the board's newest unread comment notice; "" when none.
    QString latestCommentAvatarURLWithForumId(qint64 forumId) const;
    //! The board's unread comment notices, newest first.
    QList<std::shared_ptr<QEVNotice>> unReadCommentNoticesWithForumId(qint64 forumId) const;
    //! Forgets the unread notices and sets the counts to 0; the store is not touched.
    void logout();
    //! Topics left the store, their notices with them: the lists and counts are read again,
    //! and noticesOfTopicsDeleted tells the notice lists on screen.
    void topicsDeleted(const QList<qint64>& topicIds);

Q_SIGNALS:
    //! The notices of these topics are gone with them.
    void noticesOfTopicsDeleted(const QList<qint64>& topicIds);
    void unReadNoticeCountChanged(qint64 count);
    void unReadTopicNoticeCountChanged(qint64 count);
    void unReadCommentNoticeCountChanged(qint64 count);

private:
    QEVNoticeDataHandler();
    void updateCounts();
    //! The lists take stored notices; a notice stored again replaces its entry, so the counts
    //! never run ahead of the store.
    void addTopicNotices(const QList<std::shared_ptr<QEVNotice>>& notices);
    void addCommentNotices(const QList<std::shared_ptr<QEVNotice>>& notices);

    QList<std::shared_ptr<QEVNotice>> m_topicNotices;
    QList<std::shared_ptr<QEVNotice>> m_commentNotices;
    qint64 m_unReadNoticeCount = 0;
    qint64 m_unReadTopicNoticeCount = 0;
    qint64 m_unReadCommentNoticeCount = 0;
};
