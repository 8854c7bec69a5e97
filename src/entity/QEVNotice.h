#pragma once

#include <QDateTime>
#include <QString>

//! A board notice: someone posted a topic (only forumID and topicID) or commented.
struct QEVNotice {
    qint64 followerID = 0;
    QString followerName;
    QString followerAvatarURL;
    qint64 forumID = 0;
    qint64 topicID = 0;
    //! Non-zero: topicContent is a picture address; zero: it is the topic's text.
    qint8 topicWithGfx = 0;
    QString topicContent;
    qint64 commentID = 0;
    qint64 commentAuthorID = 0;
    QString commentAuthorName;
    //! Id of the notice's comment; the notice's key in the store.
    qint64 replyID = 0;
    QString content;
    QDateTime date;
    qint8 type = 0;
};
