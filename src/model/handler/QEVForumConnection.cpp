/*
 * Gives the class-board models a connection object to call at any time, whether or not a real one
 * is installed. The installed pointer lives in a function-local static, and current() falls back
 * to a static offline object while it is null.
 */
#include "model/handler/QEVForumConnection.h"

namespace {

// Each request returns ticket 0, which tells the caller that no reply will come. retire() keeps
// the empty base version, as no ticket is ever handed out here.
class OfflineConnection final : public QEVForumConnection {
public:
    bool isConnected() const override { return false; }
    quint64 forumBrowse(const QEVForumBrowseProtocol&) override { return 0; }
    quint64 userPageBrowser(const QEVForumHomepageProtocol&) override { return 0; }
    quint64 getTopic(const QEVForumGetTopicProtocol&) override { return 0; }
    quint64 getUserInfo(qint64) override { return 0; }
    quint64 publicComment(const QEVForumPublishCommentProtocol&) override { return 0; }
    quint64 deleteTopic(const QEVForumDeletePublishProtocol&) override { return 0; }
    quint64 deleteComment(const QEVForumDeleteCommentProtocol&) override { return 0; }
    quint64 publishLikeWithForumId(qint64, qint64) override { return 0; }
    quint64 deleteLikeWithTopicId(qint64) override { return 0; }
    quint64 changeForumBgImage(const QEVForumChangeBGImageProtocol&) override { return 0; }
    quint64 changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol&) override
    {
        return 0;
    }
};

QEVForumConnection*& installed()
{
    static QEVForumConnection* connection = nullptr;
    return connection;
}

} // namespace

QEVForumConnection* QEVForumConnection::current()
{
    static OfflineConnection offline;
    return installed() ? installed() : &offline;
}

void QEVForumConnection::setCurrent(QEVForumConnection* connection)
{
    installed() = connection;
}
