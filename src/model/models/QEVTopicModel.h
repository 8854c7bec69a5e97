#pragma once

#include "entity/QEVUserInfo.h"
#include "model/models/QEVModel.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct QEVClaimedReply;
struct QEVComment;
struct QEVForumTopic;
struct QEVLike;
class QEVTimer;

//! The screen model behind a list of class-board topics: one board's feed, one user's personal
//! page, or one topic. It shows the store's copy at once and keeps it in step with the server:
//! replies only ever change the store, and the screen gets pages read back from it. It also
//! sends the screen's writes (comments, deletions, likes, covers) and applies each reply to the
//! very request it answers. No exchange waits for ever: a refusal, a timeout or the end of the
//! connection ends it from the store, as when offline.
class QEVTopicModel : public QEVModel {
    Q_OBJECT
public:
    using TopicList = QList<std::shared_ptr<QEVForumTopic>>;
    //! What the model lists; do not renumber (screens compare it).
    enum class ModeType : qint64 {
        Forum = 1,
        UserPage = 2,
        Topic = 3,
    };
    //! Kind of the last exchange started.
    enum class Exchange : qint8 {
        None = 0,
        Refresh = 1,
        LoadMore = 2,
    };
    //! The write a failure report is about.
    enum class Operation {
        PublishComment,
        DeleteTopic,
        DeleteComment,
        Like,
        DeleteLike,
        ForumCover,
        HomepageCover,
    };
    Q_ENUM(Operation)
    //! The topic or comment the comment bar answers; the screens' scratch slot.
    using CurrentObject =
        std::variant<std::monostate, std::shared_ptr<QEVForumTopic>, std::shared_ptr<QEVComment>>;

    //! Topics of a page, and what a page read asks the store for.
    static constexpr int kPageSize = 10;
    //! An offline load-more answers after this delay, as a slow server would.
    static constexpr int kOfflineLoadMoreMs = 500;
    //! A request waits this long for its reply unless "forum/replyTimeoutMs" says otherwise.
    static constexpr int kDefaultReplyTimeoutMs = 30000;
    //! Shown for a write that could not be sent, or whose reply did not come in time.
    static const char kNotSentText[];
    static const char kTimeoutText[];
    //! Shown for a write refused without a word of the server's.
    static const char kRefusedText[];
    //! Shown for a refresh or load-more not answered in time, or refused without a word; the
    //! stored list shows meanwhile and a pull asks again.
    static const char kBrowseTimeoutText[];
    static const char kBrowseFailedText[];

    //! One board's feed.
    static std::unique_ptr<QEVTopicModel> withForumId(qint64 forumId);
    //! One user's personal page: their topics on every board the store holds now.
    static std::unique_ptr<QEVTopicModel> withUserId(qint64 userId);
    //! One topic as the store holds it; never asked of the server. `forumId` is its board.
    static std::unique_ptr<QEVTopicModel> withTopicId(qint64 topicId, qint64 forumId);
    ~QEVTopicModel() override;

    ModeType modeType() const { return m_modeType; }
    //! The board of the feed or topic; the personal page sets the board of the topic its
    //! comment bar answers, and likes carry it.
    qint64 forumId() const { return m_forumId; }
    void setForumId(qint64 forumId) { m_forumId = forumId; }
    qint64 userId() const { return m_userId; }
    const QList<qint64>& forumIds() const { return m_forumIds; }
    //! The topics shown, largest id first.
    const TopicList& topicArray() const { return m_topicArray; }
    qint64 maxTopicId() const { return m_maxTopicId; }
    //! The id of the last topic shown: the cursor of a load-more.
    qint64 minTopicId() const { return m_minTopicId; }
    //! The id of the last topic of the newest stored page (0 before one was read): the cursor of
    //! a refresh.
    qint64 maxRefreshTopicId() const { return m_maxRefreshTopicId; }
    Exchange mode() const { return m_mode; }
    //! A refresh (or a board's load-more) is under way; refresh and load-more do nothing then.
    bool isOperating() const;
    //! The one topic of a topic model; empty when the store did not hold it.
    const std::shared_ptr<QEVForumTopic>& topic() const { return m_topic; }
    //! The profile getUserInfo() asked for, once it arrived.
    const std::optional<QEVUserInfo>& userInfo() const { return m_userInfo; }
    const CurrentObject& currentObj() const { return m_currentObj; }
    void setCurrentObj(CurrentObject object) { m_currentObj = std::move(object); }
    //! The text of the view long-pressed for copying; the screens' scratch slot.
    const QString& tempText() const { return m_tempText; }
    void setTempText(const QString& text) { m_tempText = text; }

    //! The newest topics: at once from the store when offline (after browseFailed with
    //! kNotSentText), else after asking the server what changed since the newest stored page.
    //! Nothing for a topic model.
    void fetchRefreshTopics();
    //! The next older page, likewise (offline after kOfflineLoadMoreMs).
    void fetchLoadMoreTopics();
    //! Asks for a user's profile; didGetUserInfo follows when it arrives.
    void getUserInfo(qint64 userId);

    //! Publishes a comment the screen built: on a topic (aId 0) or answering the comment whose id
    //! aId holds. Once the server gave it its id it is stored and the topics re-read.
    void replyCommentWithComment(const std::shared_ptr<QEVComment>& comment);
    void deleteTopic(const std::shared_ptr<QEVForumTopic>& topic);
    void deleteComment(const std::shared_ptr<QEVComment>& comment);
    //! Likes the topic as the signed-in user; every topic model re-reads when the server agreed.
    void likeTopic(const std::shared_ptr<QEVForumTopic>& topic);
    void deleteLikeTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! Sends a new cover (WebP bytes) of the model's board, or of the own personal page. The
    //! screen shows it at once; a refusal is reported so that it can show the previous one.
    void changeForumBgImage(const QByteArray& image);
    void changeHomepageBGImage(const QByteArray& image);

    //! The like the signed-in user gives now: name with the parent's relation title.
    static std::shared_ptr<QEVLike> likeOfSignedInUser(qint64 topicId);

    //! The text of the last comment on `topicId` (answering comment `answeredId`, 0 for the
    //! topic itself) that did not go: offered again until one goes, or the topic shows that it
    //! went after all. Empty when there is none.
    QString unsentCommentText(qint64 topicId, qint64 answeredId) const;

Q_SIGNALS:
    //! A refresh ended: the newest stored page, or nothing when the server had nothing to say
    //! (the list shown stays as it is).
    void didRefreshWithTopicArray(QEVTopicModel* model,
                                  const std::optional<QEVTopicModel::TopicList>& topicArray);
    //! A load-more ended with the page appended (empty: no older topics).
    void didLoadMoreWithTopicArray(QEVTopicModel* model, const QEVTopicModel::TopicList& page);
    //! A topic was published on this board (a refresh has started, unless one was under way).
    void didPublishTopic(QEVTopicModel* model);
    void didPublishComment(QEVTopicModel* model);
    void didDeleteTopic(QEVTopicModel* model);
    void didDeleteComment(QEVTopicModel* model);
    void didPublishLike(QEVTopicModel* model);
    void didDeleteLike(QEVTopicModel* model);
    void didGetUserInfo(QEVTopicModel* model);
    //! A write was refused, timed out or not sent; `text` is the server's or says which. The
    //! model's errorCode is the server's result for a refusal (above 0), else negative. A write
    //! on a topic that was refused or not answered is followed by a look at the topic.
    void operationFailed(QEVTopicModel* model, QEVTopicModel::Operation operation,
                         const QString& text);
    //! The server was asked for a topic after a write on it failed, and the store now holds what
    //! it said: the topic as it is, or no topic when it no longer exists (`exists` false). Every
    //! live model has read its topics again.
    void didCheckTopic(QEVTopicModel* model, qint64 topicId, bool exists);
    //! A comment kept as not confirmed shows among its topic's comments (a refresh or any other
    //! reading brought it, not only a look at the topic): it went after all and is kept no more.
    void didSettleUnsentComments(QEVTopicModel* model);
    //! A refresh or load-more was refused (the server's text, or kBrowseFailedText when it gave
    //! none), not answered in time (kBrowseTimeoutText), or a refresh could not be sent
    //! (kNotSentText); the list read from the store follows at once.
    void browseFailed(QEVTopicModel* model, const QString& text);
    //! A message the screen shows as an alert (a topic refused for a banned word).
    void alertMessage(const QString& text);

private:
    struct ExchangeState;
    struct PendingWrite;
    struct UnsentComment;
    //! The result of a write that never left (the connection's own results are -1 to -3).
    static constexpr qint16 kResultNotSent = -100;

    QEVTopicModel(ModeType modeType, qint64 forumId, qint64 userId);
    void observe();

    // Local pages.
    TopicList fetchLocalLatestTopics();
    TopicList fetchLocalFormerTopics();
    void reloadLocalTopicArray();
    void setTopicArray(const TopicList& topics);
    //! After a write: the window or the one topic read again.
    void rereadAfterWrite();

    // Exchanges of refresh and load-more.
    void startExchange(Exchange kind);
    quint64 sendBrowse(Exchange kind);
    ExchangeState* exchangeOf(quint64 ticket) const;
    void browseReplied(const QEVClaimedReply& reply);
    void topicsReplied(const QEVClaimedReply& reply);
    void exchangeFailed(const QEVClaimedReply& reply);
    //! Ends the exchange from the store; `withoutList`: a refresh the server had nothing for.
    void finishExchange(ExchangeState* state, bool withoutList = false);

    // Writes.
    //! Keeps a sent write until its reply or its timeout; ticket 0 (nothing was sent) is
    //! reported as a failure and gives nullptr.
    PendingWrite* addPending(quint64 ticket, Operation operation);
    //! Takes the write the ticket answers; empty when it is not this model's.
    std::unique_ptr<PendingWrite> takePending(quint64 ticket);
    void takePendingAndForget(const QEVClaimedReply& reply);
    void writeFailed(const QEVClaimedReply& reply);
    //! A write that did not go or was not answered: the parent hears why, a comment is kept to be
    //! offered again, and a topic written on is looked at when the server may know better.
    void writeEnded(const PendingWrite& write, qint16 result, const QString& text);
    void reportFailure(Operation operation, const QString& text);
    //! Asks the server for the topic a failed write was about (checkReplied follows); without a
    //! connection, once there is one again.
    void checkTopic(qint64 topicId);
    void checkReplied(const QEVClaimedReply& reply);
    //! Comments not confirmed as gone are dropped once the topic shows them.
    void settleUnsentComments();
    void commentPublished(const QEVClaimedReply& reply);
    void topicDeleted(const QEVClaimedReply& reply);
    void commentDeleted(const QEVClaimedReply& reply);
    void likeReplied(const QEVClaimedReply& reply, bool like);
    void topicPublished(const QEVClaimedReply& reply);

    ModeType m_modeType;
    qint64 m_forumId = 0;
    qint64 m_userId = 0;
    QList<qint64> m_forumIds;
    TopicList m_topicArray;
    qint64 m_maxTopicId = 0;
    qint64 m_minTopicId = 0;
    qint64 m_maxRefreshTopicId = 0;
    Exchange m_mode = Exchange::None;
    std::shared_ptr<QEVForumTopic> m_topic;
    std::optional<QEVUserInfo> m_userInfo;
    CurrentObject m_currentObj;
    QString m_tempText;
    std::vector<std::unique_ptr<ExchangeState>> m_exchanges;
    //! Writes waiting for their replies, in request order.
    std::vector<std::unique_ptr<PendingWrite>> m_pending;
    std::vector<UnsentComment> m_unsentComments;
    //! Topics to ask for once the connection is back.
    QList<qint64> m_uncheckedTopics;
    QSet<quint64> m_profileTickets;
    std::unique_ptr<QEVTimer> m_offlineLoadMore;
};
