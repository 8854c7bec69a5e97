// Class-board traffic of the connection: the boards, their feeds and home pages, topics,
// comments and likes, covers, and board notices with their acknowledgements.
#include "connection/QEVForumRequests.h"

#include "connection/QEVConnectionReplies.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSettingRequests.h"
#include "entity/QEVNotice.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVForumConnection.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumCancelLikeProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumNoticeReceivedProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishLikeProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "protocol/forum/QEVHomePageTopicCountProtocol.h"
#include "protocol/forum/QEVNoticeForumCommentProtocol.h"
#include "protocol/forum/QEVNoticeForumTopicProtocol.h"
#include "protocol/forum/QEVPullForumNoticeProtocol.h"

using namespace replies;

namespace {

// The connection as the class-board models reach it.
class ForumConnection final : public QEVForumConnection {
public:
    // Asked of the transport at each call, so a model sees the present state of the socket. Being
    // connected does not mean being signed in: on an auto-login connection, requests that need the
    // session still wait for the sign-in.
    bool isConnected() const override { return connection()->isConnected(); }
    // The ticket is the one a send method here returned; the handler passes it straight to the
    // reply pairing.
    void retire(quint64 ticket) override { connection()->retireRequest(ticket); }
    quint64 forumBrowse(const QEVForumBrowseProtocol& codec) override
    {
        // The ticket passes through unchanged, so a 0 from the send reaches the model as 0 and
        // there is no reply to wait for.
        return forum().forumBrowse(codec);
    }
    quint64 userPageBrowser(const QEVForumHomepageProtocol& codec) override
    {
        return forum().userPageBrowser(codec);
    }
    quint64 getTopic(const QEVForumGetTopicProtocol& codec) override
    {
        return forum().getTopic(codec);
    }
    quint64 getUserInfo(qint64 userId) override
    {
        // The one request here that goes through the setting requests instead of the board
        // requests. Its ticket comes back in the same way, so a model can hold and retire it like
        // the others.
        return connection()->settingRequests().getUserInfo(userId);
    }
    quint64 publicComment(const QEVForumPublishCommentProtocol& codec) override
    {
        return forum().publicComment(codec);
    }
    quint64 deleteTopic(const QEVForumDeletePublishProtocol& codec) override
    {
        return forum().deleteTopic(codec);
    }
    quint64 deleteComment(const QEVForumDeleteCommentProtocol& codec) override
    {
        return forum().deleteComment(codec);
    }
    quint64 publishLikeWithForumId(qint64 forumId, qint64 topicId) override
    {
        return forum().publishLikeWithForumId(forumId, topicId);
    }
    quint64 deleteLikeWithTopicId(qint64 topicId) override
    {
        return forum().deleteLikeWithTopicId(topicId);
    }
    quint64 changeForumBgImage(const QEVForumChangeBGImageProtocol& codec) override
    {
        return forum().changeForumBgImage(codec);
    }
    quint64 changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol& codec) override
    {
        return forum().changeHomePageBgImage(codec);
    }

private:
    // Looked up at each call and not kept: the handler is created on first use and can be
    // destroyed by resetForTesting(), after which a stored pointer would dangle while this static
    // object lives on.
    static QEVMessageHandler* connection() { return QEVMessageHandler::handler(); }
    // The reference belongs to the handler's own request object, so it is fetched for the call at
    // hand and must not outlive the handler.
    static QEVForumRequests& forum() { return connection()->forumRequests(); }
};

} // namespace

void QEVForumRequests::installForumConnection()
{
    // Static because setCurrent() is given its address: the object has to outlive this call.
    // Installing again hands over the same object, which holds no state of its own.
    static ForumConnection connection;
    QEVForumConnection::setCurrent(&connection);
}

void QEVForumRequests::requestForumList()
{
    // The command goes out without a codec, and no ticket is returned: a caller cannot tell from
    // here whether anything was sent.
    m_connection.sendPacket(QEVMessagePacket::packetFromCommand(0x4101));
}

void QEVForumRequests::getUserTopicCountWithUserId(qint64 userId)
{
    QEVHomePageTopicCountProtocol codec;
    codec.userId = userId;
    // sendRequest() reports only whether the request was sent, and that is dropped here. The
    // answer is matched by the user id it carries, which processGetUserTopicCount posts along with
    // the count.
    m_connection.sendRequest(0x1259, codec);
}

quint64 QEVForumRequests::userPageBrowser(const QEVForumHomepageProtocol& codec)
{
    // A codec whose values do not fit the wire is refused whole: the handler emits failureMessage
    // and the ticket is 0. The other claimed requests below behave alike.
    return m_connection.sendClaimedRequest(0x4115, codec);
}

quint64 QEVForumRequests::forumBrowse(const QEVForumBrowseProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4103, codec);
}

quint64 QEVForumRequests::getTopic(const QEVForumGetTopicProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4121, codec);
}

quint64 QEVForumRequests::publicTopic(const QEVForumPublishTopicProtocol& codec)
{
    // The reply names no board; the feed of the board the topic went to refreshes on it.
    return m_connection.sendClaimedRequest(0x4105, codec, codec.forumId);
}

quint64 QEVForumRequests::publicComment(const QEVForumPublishCommentProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4107, codec);
}

quint64 QEVForumRequests::deleteComment(const QEVForumDeleteCommentProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4113, codec);
}

quint64 QEVForumRequests::deleteTopic(const QEVForumDeletePublishProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4111, codec);
}

quint64 QEVForumRequests::publishLikeWithForumId(qint64 forumId, qint64 topicId)
{
    // A like names both its board and its topic, while taking it back in deleteLikeWithTopicId
    // names the topic alone.
    QEVForumPublishLikeProtocol codec;
    codec.forumid = forumId;
    codec.topicid = topicId;
    return m_connection.sendClaimedRequest(0x4109, codec);
}

quint64 QEVForumRequests::deleteLikeWithTopicId(qint64 topicId)
{
    QEVForumCancelLikeProtocol codec;
    codec.topicid = topicId;
    return m_connection.sendClaimedRequest(0x4131, codec);
}

quint64 QEVForumRequests::changeForumBgImage(const QEVForumChangeBGImageProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4117, codec);
}

quint64 QEVForumRequests::changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x4125, codec);
}

void QEVForumRequests::pullUnReadNotice()
{
    // Topics and comments have a limit each, so one reply may bring up to kNoticeBatch of both.
    // processPullUnReadNotice calls this again while comments remain.
    QEVPullForumNoticeProtocol codec;
    codec.topicCount = QEVMessageHandler::kNoticeBatch;
    codec.commentCount = QEVMessageHandler::kNoticeBatch;
    m_connection.sendRequest(0x412B, codec);
}

void QEVForumRequests::receiveNotice(const QList<qint64>& topicIds, const QList<qint64>& commentIds)
{
    // Either list may be empty: a pushed comment with reply id 7 is acknowledged with no topic ids
    // and the comment ids {7}.
    QEVForumNoticeReceivedProtocol codec;
    codec.topicIDs = topicIds;
    codec.commentIDs = commentIds;
    receiveNotice(codec);
}

void QEVForumRequests::receiveNotice(const QEVForumNoticeReceivedProtocol& codec)
{
    // The codec is captured by value because the send may run after the caller's own codec is
    // gone, as with the local one in the overload above.
    m_connection.sendOnceOnDisk([this, codec] { m_connection.sendRequest(0x4129, codec); });
}

void QEVForumRequests::processGetUserTopicCount(QEVMessagePacket& packet)
{
    // Reading the result also moves the packet on to the body, so it must come before the
    // unpacking. Any result but 0 ends here with nothing posted.
    if (packet.readShort() != 0)
        return;
    QEVHomePageTopicCountProtocol reply;
    reply.clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNotifyGetHomePageTopicCount),
                         QEVSetting::TopicCountData{reply.userId, reply.topicCount});
}

void QEVForumRequests::processForumBrowse(QEVMessagePacket& packet)
{
    // Both outcomes go out through the same call: the codec type says how the body is read, and
    // the two names tell success from failure. The handlers below that need nothing more have the
    // same shape.
    announceClaimed<QEVForumBrowseProtocol>(packet, m_connection.pairing().reply(),
                                            QEVNotifyForumBrowse, QEVNotifyForumBrowseFailed);
}

void QEVForumRequests::processPublicTopic(QEVMessagePacket& packet)
{
    // No failure name is given, because a refusal is posted at the end of this method, after its
    // text has gone out by the channel that fits the result.
    const QEVClaimedReply reply = announceClaimed<QEVForumPublishTopicProtocol>(
        packet, m_connection.pairing().reply(), QEVNotifyPublicTopic, nullptr);
    if (reply.ok()) {
        // A published topic changes the count on the user's home page, so the count is asked for
        // again. processDeleteTopic does the same for a removed one.
        QEVSetting::sharedSetting()->getUserPageTopicCount();
        return;
    }
    // Result 3 is a banned word and goes to its own notification; any other refusal goes to the
    // user as a failure message. With result 3 the sensitive-word notification is posted and then
    // the general failure, while result 5 gives the failure message and then the general failure.
    if (reply.result == 3)
        post(QEVForumPublishTopicSensitiveWordNotify, reply.text);
    else
        Q_EMIT m_connection.failureMessage(reply.text);
    // Reached by every refusal, result 3 included, so whoever waits for the publishing to end
    // needs to watch only this name for failures.
    post(QEVNotifyPublicTopicFailed, reply.text);
}

void QEVForumRequests::processPublicComment(QEVMessagePacket& packet)
{
    // The model that sent the comment hears of any failure; the screens of a banned word, and
    // the user of any other refusal.
    const QEVClaimedReply reply = announceClaimed<QEVForumPublishCommentProtocol>(
        packet, m_connection.pairing().reply(), QEVNotifyPublicComment,
        QEVNotifyPublicCommentFailed);
    // Result 3 is tested before ok(), so a banned word does not also raise the general failure
    // message.
    if (reply.result == 3)
        post(QEVForumPublishCommentSensitiveWordNotify, reply.text);
    else if (!reply.ok())
        Q_EMIT m_connection.failureMessage(reply.text);
}

void QEVForumRequests::processPublishLike(QEVMessagePacket& packet)
{
    // The plain QEVProtocol is named because no codec specific to likes is used for this reply;
    // processDeleteLike does the same.
    announceClaimed<QEVProtocol>(packet, m_connection.pairing().reply(), QEVNotifyPublicLike,
                                 QEVNotifyPublicLikeFailed);
}

void QEVForumRequests::processDeleteTopic(QEVMessagePacket& packet)
{
    const QEVClaimedReply reply = announceClaimed<QEVForumDeletePublishProtocol>(
        packet, m_connection.pairing().reply(), QEVNotifyDeleteTopic, QEVNotifyDeleteTopicFailed);
    // Only a deletion that went through changes the count; after a refusal the count shown still
    // holds.
    if (reply.ok())
        QEVSetting::sharedSetting()->getUserPageTopicCount();
}

void QEVForumRequests::processDeleteComment(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumDeleteCommentProtocol>(packet, m_connection.pairing().reply(),
                                                   QEVNotifyDeleteComment,
                                                   QEVNotifyDeleteCommentFailed);
}

void QEVForumRequests::processUserPageBrowser(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumHomepageProtocol>(packet, m_connection.pairing().reply(),
                                              QEVNotifyUserPageBrowse,
                                              QEVNotifyUserPageBrowseFailed);
}

void QEVForumRequests::processChangeForumBgImage(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumChangeBGImageProtocol>(packet, m_connection.pairing().reply(),
                                                   QEVNotifyChangeForumBgImage,
                                                   QEVNotifyChangeForumBgImageFailed);
}

void QEVForumRequests::processGetTopic(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumGetTopicProtocol>(packet, m_connection.pairing().reply(),
                                              QEVNotifyGetTopic, QEVNotifyGetTopicFailed);
}

void QEVForumRequests::processChangeHomePageBgImage(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumChangeHomepageBGImageProtocol>(packet, m_connection.pairing().reply(),
                                                           QEVNotifyChangeHomePageBgImage,
                                                           QEVNotifyChangeHomePageBgImageFailed);
}

void QEVForumRequests::processNoticeForumComment(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    // Shared because the same object is posted below, and an observer may keep it after this
    // method has returned.
    auto reply = std::make_shared<QEVNoticeForumCommentProtocol>();
    reply->clientUnpackImpl(packet);
    if (!reply->notice)
        return; // a cut record is neither stored nor acknowledged
    // Acknowledged only once kept: the server forgets what it was told arrived.
    if (!QEVNoticeDataHandler::handler()->insertCommentNoticeToDBWithNotice(reply->notice)) {
        qCWarning(lcFalen) << "comment notice not stored; left on the server";
        return;
    }
    // Posted after the insert, so an observer that turns to the stored notices on hearing this can
    // find the new one there.
    center()->postObject(QString::fromLatin1(QEVNotifyNoticeComment), reply);
    // A comment notice is acknowledged by its reply id, not by its topic id. The acknowledgement
    // itself waits until the write is on disk.
    receiveNotice({}, {reply->notice->replyID});
}

void QEVForumRequests::processNoticeForumTopic(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    auto reply = std::make_shared<QEVNoticeForumTopicProtocol>();
    reply->clientUnpackImpl(packet);
    // The push is turned into a notice from its board and topic ids alone; the other fields keep
    // their defaults.
    auto notice = std::make_shared<QEVNotice>();
    notice->forumID = reply->forumID;
    notice->topicID = reply->topicID;
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    // A failed insert leaves before the reload, the post and the acknowledgement, so nobody is
    // told of a notice that was not kept.
    if (!notices->insertTopicNoticeToDBWithNotice(notice)) {
        qCWarning(lcFalen) << "topic notice not stored; left on the server";
        return;
    }
    // Reloaded before the post, so observers that read the notice handler meet the new topic
    // notice already in it.
    notices->reloadData();
    center()->postObject(QString::fromLatin1(QEVNotifyNoticeTopic), reply);
    receiveNotice({reply->topicID}, {});
}

void QEVForumRequests::processReceiveNotice(QEVMessagePacket& packet)
{
    // The result is read and its outcome dropped: a refused acknowledgement is not repeated from
    // here, and the stored notices stay as they are.
    readResult(packet);
}

void QEVForumRequests::processPullUnReadNotice(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVPullForumNoticeProtocol reply;
    reply.clientUnpackImpl(packet);
    using Notices = QList<std::shared_ptr<QEVNotice>>;
    // A list absent from the reply counts as empty, so a batch with only comments takes the same
    // path as a full one.
    const Notices topicNotices = reply.topicNotices.value_or(Notices());
    const Notices commentNotices = reply.commentNotices.value_or(Notices());
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    // The batch is kept whole or not at all, and only what was kept is acknowledged. A batch
    // that could not be kept stops pulling: the server would only hand it out again.
    if (!notices->insertNoticesToDB(topicNotices, commentNotices)) {
        qCWarning(lcFalen) << "board notices not stored; left on the server";
        notices->reloadData();
        return;
    }
    // The ids are gathered from the very lists that were stored. Topics 4 and 5 with a comment
    // whose reply id is 9 give {4, 5} and {9}.
    QList<qint64> topicIds;
    QList<qint64> commentIds;
    for (const auto& notice : topicNotices)
        topicIds << notice->topicID;
    for (const auto& notice : commentNotices)
        commentIds << notice->replyID;
    receiveNotice(topicIds, commentIds);
    // The number of comments left alone decides whether to go on. With 30 left the next batch is
    // pulled and the reload put off; with 0 the pull ends and the handler reloads once for all the
    // batches.
    if (reply.commentRemain < 1)
        notices->reloadData();
    else
        m_connection.sendOnceOnDisk([this] { pullUnReadNotice(); }); // after the acknowledgement
}

void QEVForumRequests::processDeleteLike(QEVMessagePacket& packet)
{
    announceClaimed<QEVProtocol>(packet, m_connection.pairing().reply(), QEVNotifyDeleteLike,
                                 QEVNotifyDeleteLikeFailed);
}
