#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

//! One comment on a board topic, possibly answering another comment.
struct QEVComment {
    qint64 topicId = 0;
    //! Comment id; while a comment is being written, the id of the comment it answers.
    qint64 aId = 0;
    qint64 author = 0;
    QString authorName;
    qint64 replyID = 0;
    //! User answered; 0 when the comment answers the topic itself.
    qint64 replier = 0;
    QString replyName;
    QString content;
    QDateTime time;
    //! SyncOperation of a browse result (skeleton comments only).
    qint8 oper = 0;
    qint64 forumId = 0;

    //! A new comment with the same fields except `oper`, which starts at 0.
    std::shared_ptr<QEVComment> copy() const
    {
        auto out = std::make_shared<QEVComment>(*this);
        out->oper = 0;
        return out;
    }
};
