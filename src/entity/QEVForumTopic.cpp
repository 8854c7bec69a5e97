/*
 * Assigns a topic's text and comments and resets the matching fold state only when the assigned
 * value is a different one. Sameness is judged by shared storage, not by comparing characters or
 * elements, so an equal text held in another buffer folds again.
 */
#include "entity/QEVForumTopic.h"

namespace {
constexpr qsizetype kUnfoldedComments = 6;
}

void QEVForumTopic::setContent(const QString& content)
{
    // The same shared text assigned again keeps what the user unfolded.
    const bool same = content.isNull() == m_content.isNull() && content.size() == m_content.size()
        && content.constData() == m_content.constData();
    m_content = content;
    if (!same)
        contentFoldType = 1;
}

void QEVForumTopic::setComments(const QList<std::shared_ptr<QEVComment>>& comments)
{
    // Must be worked out before m_comments is overwritten, as it compares the old list's storage
    // with the new one's.
    const bool same = comments.size() == m_comments.size()
        && comments.constData() == m_comments.constData();
    m_comments = comments;
    // Six comments give 0, seven give 1.
    if (!same)
        commentFoldType = comments.size() > kUnfoldedComments ? 1 : 0;
}

QString QEVForumTopic::description() const
{
    return QStringLiteral("%1 self.aId:%2\n forumId:%3")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(aId)
        .arg(forumId);
}

QString QEVLike::description() const
{
    return QStringLiteral("<QEVLike, %1, topicId:%2, author:%3, authorName:%4, time:%5>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(topicId)
        .arg(author)
        .arg(authorName, time.toString(Qt::ISODate));
}
