#pragma once

#include "connection/QEVConnectionRoom.h"

#include <QList>

class QEVForumBrowseProtocol;
class QEVForumChangeBGImageProtocol;
class QEVForumChangeHomepageBGImageProtocol;
class QEVForumDeleteCommentProtocol;
class QEVForumDeletePublishProtocol;
class QEVForumGetTopicProtocol;
class QEVForumHomepageProtocol;
class QEVForumNoticeReceivedProtocol;
class QEVForumPublishCommentProtocol;
class QEVForumPublishTopicProtocol;
class QEVMessagePacket;

//! Class-board traffic of the connection: the boards, their feeds and home pages, topics,
//! comments and likes, covers, and the board notices with their acknowledgements. Requests whose
//! reply a requester waits for return the ticket the reply will carry (0: nothing was sent).
class QEVForumRequests : QEVConnectionRoom {
public:
    using QEVConnectionRoom::QEVConnectionRoom;

    //! Makes the connection the one the class-board models send through.
    static void installForumConnection();

    void requestForumList();
    //! 0x1259 for the number of topics on a user's home page.
    void getUserTopicCountWithUserId(qint64 userId);
    //! 0x4115, a page of a user's home page.
    quint64 userPageBrowser(const QEVForumHomepageProtocol& codec);
    //! 0x4103, which topics of a board changed.
    quint64 forumBrowse(const QEVForumBrowseProtocol& codec);
    //! 0x4121, whole topics by id.
    quint64 getTopic(const QEVForumGetTopicProtocol& codec);
    //! 0x4105, a new topic.
    quint64 publicTopic(const QEVForumPublishTopicProtocol& codec);
    //! 0x4107, a new comment.
    quint64 publicComment(const QEVForumPublishCommentProtocol& codec);
    //! 0x4113.
    quint64 deleteComment(const QEVForumDeleteCommentProtocol& codec);
    //! 0x4111.
    quint64 deleteTopic(const QEVForumDeletePublishProtocol& codec);
    quint64 publishLikeWithForumId(qint64 forumId, qint64 topicId);
    quint64 deleteLikeWithTopicId(qint64 topicId);
    //! 0x4117, a board's cover picture.
    quint64 changeForumBgImage(const QEVForumChangeBGImageProtocol& codec);
    //! 0x4125, the cover of the own home page.
    quint64 changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol& codec);
    void pullUnReadNotice();
    //! 0x4129, board notices received (sent once what is stored is on disk).
    void receiveNotice(const QEVForumNoticeReceivedProtocol& codec);
    //! Acknowledges board notices by topic id and comment reply id, once they are on disk.
    void receiveNotice(const QList<qint64>& topicIds, const QList<qint64>& commentIds);

    // Replies and pushes of the class boards.
    void processGetUserTopicCount(QEVMessagePacket& packet);
    void processForumBrowse(QEVMessagePacket& packet);
    void processPublicTopic(QEVMessagePacket& packet);
    void processPublicComment(QEVMessagePacket& packet);
    void processPublishLike(QEVMessagePacket& packet);
    void processDeleteTopic(QEVMessagePacket& packet);
    void processDeleteComment(QEVMessagePacket& packet);
    void processUserPageBrowser(QEVMessagePacket& packet);
    void processChangeForumBgImage(QEVMessagePacket& packet);
    void processGetTopic(QEVMessagePacket& packet);
    void processChangeHomePageBgImage(QEVMessagePacket& packet);
    void processNoticeForumComment(QEVMessagePacket& packet);
    void processNoticeForumTopic(QEVMessagePacket& packet);
    void processReceiveNotice(QEVMessagePacket& packet);
    void processPullUnReadNotice(QEVMessagePacket& packet);
    void processDeleteLike(QEVMessagePacket& packet);
};
