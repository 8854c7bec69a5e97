#pragma once

#include <QtGlobal>

class QEVForumBrowseProtocol;
class QEVForumChangeBGImageProtocol;
class QEVForumChangeHomepageBGImageProtocol;
class QEVForumDeleteCommentProtocol;
class QEVForumDeletePublishProtocol;
class QEVForumGetTopicProtocol;
class QEVForumHomepageProtocol;
class QEVForumPublishCommentProtocol;

//! What the class-board models send through the server connection. Each request returns the
//! ticket its reply will carry (QEVClaimedReply), or 0 when nothing was sent: no connection, or
//! a request the wire cannot carry. The connection installs itself with setCurrent(); until then
//! (and in unit tests without one) a stand-in that is never connected and sends nothing answers.
class QEVForumConnection {
public:
    virtual ~QEVForumConnection() = default;

    //! Socket connected and network reachable.
    virtual bool isConnected() const = 0;
    //! 0x4103: which topics of a board around an id changed.
    virtual quint64 forumBrowse(const QEVForumBrowseProtocol& codec) = 0;
    //! 0x4115: the same for one user's topics on the given boards.
    virtual quint64 userPageBrowser(const QEVForumHomepageProtocol& codec) = 0;
    //! 0x4121: whole topics by id.
    virtual quint64 getTopic(const QEVForumGetTopicProtocol& codec) = 0;
    //! 0x1237: a user's profile.
    virtual quint64 getUserInfo(qint64 userId) = 0;
    //! 0x4107.
    virtual quint64 publicComment(const QEVForumPublishCommentProtocol& codec) = 0;
    //! 0x4111.
    virtual quint64 deleteTopic(const QEVForumDeletePublishProtocol& codec) = 0;
    //! 0x4113.
    virtual quint64 deleteComment(const QEVForumDeleteCommentProtocol& codec) = 0;
    //! 0x4109.
    virtual quint64 publishLikeWithForumId(qint64 forumId, qint64 topicId) = 0;
    //! 0x4131.
    virtual quint64 deleteLikeWithTopicId(qint64 topicId) = 0;
    //! 0x4117.
    virtual quint64 changeForumBgImage(const QEVForumChangeBGImageProtocol& codec) = 0;
    //! 0x4125.
    virtual quint64 changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol& codec) = 0;

    //! The requester of `ticket` gave up waiting for its reply (it timed out).
    virtual void retire(quint64 ticket) { Q_UNUSED(ticket) }

    //! The installed connection, or the offline stand-in.
    static QEVForumConnection* current();
    //! Installs a connection that outlives its use here; nullptr restores the stand-in.
    static void setCurrent(QEVForumConnection* connection);
};
