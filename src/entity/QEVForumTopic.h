#pragma once

#include "entity/QEVComment.h"
#include "entity/QEVLike.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

//! Values of QEVForumTopic::type; sent by the server, do not renumber. Unknown values draw as Text.
enum class ForumTopicType : qint8 {
    Text = 1,
    Flower = 2,
    FileShare = 7,
    PublicShare = 8,
    AppShare = 9,
    Performance = 31,
};

//! Values of `oper` on the skeleton topics and comments of a browse reply.
enum class SyncOperation : qint8 {
    None = 0,
    Changed = 1,
    Deleted = 2,
};

//! One topic of a class board with its pictures, comments and likes. The fold states of its
//! comment block and text are view state shared by every holder of the same record.
struct QEVForumTopic {
    qint64 aId = 0;
    qint8 type = 0;
    qint64 forumId = 0;
    qint64 author = 0;
    QString authorName;
    QString authorURL;
    qint8 imgCount = 0;
    QStringList thumbUrl;
    QStringList imgUrl;
    QDateTime time;
    QList<std::shared_ptr<QEVLike>> likes;
    qint8 oper = 0;
    //! 0 no fold (6 comments or fewer), 1 folded, 2 unfolded.
    qint64 commentFoldType = 0;
    //! 1 folded, 2 unfolded; 0 only while no text was ever assigned.
    qint64 contentFoldType = 0;
    QString title;
    qint32 filetype = 0;
    QString fileformat;
    QString url;

    const QString& content() const { return m_content; }
    //! A different text folds the topic's text again.
    void setContent(const QString& content);
    const QList<std::shared_ptr<QEVComment>>& comments() const { return m_comments; }
    //! A different list sets the comment fold: folded above 6 comments, else no fold.
    void setComments(const QList<std::shared_ptr<QEVComment>>& comments);

    QString description() const;

private:
    QString m_content;
    QList<std::shared_ptr<QEVComment>> m_comments;
};
