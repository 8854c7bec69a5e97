/*
 * Keeps the topics of a board or a personal page, or one single topic, in step with the server,
 * showing what the local store holds. A refresh or load-more sends a browse, applies its
 * deletions, fetches the changed topics whole and then reads its page from the store. Writes wait
 * in a pending list until a reply, a failure or a deadline takes them out by ticket. Replies reach
 * the live models through the notification center, so a ticket lookup decides which model a reply
 * belongs to. A failed write that was sent can lead to a fresh look at its topic.
 */
#include "model/models/QEVTopicModel.h"

#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVForumConnection.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QPointer>

#include <algorithm>
#include <utility>

// Texts for the user. The first three go out with operationFailed, kNotSentText also with
// browseFailed; the two browse texts ask for a pull-down to try again.
const char QEVTopicModel::kNotSentText[] = "没有连接网络";
const char QEVTopicModel::kTimeoutText[] = "网络请求超时";
const char QEVTopicModel::kRefusedText[] = "操作失败，请稍后再试";
const char QEVTopicModel::kBrowseTimeoutText[] = "网络请求超时，请下拉刷新重试";
const char QEVTopicModel::kBrowseFailedText[] = "加载失败，请下拉刷新重试";

namespace {

// The full-topic request counts its ids in one byte.
constexpr qsizetype kTopicsPerRequest = 127;

using TopicsOf = QEVSQLiteHandler::TopicsOf;
using TopicRange = QEVSQLiteHandler::TopicRange;

QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

QEVForumConnection* connection()
{
    return QEVForumConnection::current();
}

// Read anew for each request. The lower bound turns a configured 0 or negative value into 1 ms.
int replyTimeoutMs()
{
    return std::max(1, FalenConfig::instance().integer(QStringLiteral("forum/replyTimeoutMs"),
                                                       QEVTopicModel::kDefaultReplyTimeoutMs));
}

// Every live topic model, so that the one that asked for a like stores it before any of them
// re-reads.
QList<QEVTopicModel*>& liveModels()
{
    // Filled by the constructor and emptied by the destructor, so the raw pointers in it belong to
    // models that still exist.
    static QList<QEVTopicModel*> models;
    return models;
}

// Starts a one-shot deadline at once. The receiver is the connection's context, so `expired` does
// not run after the receiver is destroyed, even if the timer were to outlive it.
std::unique_ptr<QEVTimer> makeTimeout(QObject* receiver, std::function<void()> expired)
{
    auto timer = std::make_unique<QEVTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QEVTimer::timeout, receiver, std::move(expired));
    timer->start(replyTimeoutMs());
    return timer;
}

} // namespace

//! A refresh or load-more under way: the requests it waits for (first the browse, then the
//! full topics) and its deadline.
struct QEVTopicModel::ExchangeState {
    Exchange kind = Exchange::None;
    // Whether isOperating counts this exchange and so holds back the next refresh or load-more.
    bool raisesBusy = false;
    // Holds the browse's ticket at first; browseReplied replaces it with one ticket per full-topic
    // request, and the exchange ends when the set is empty.
    QSet<quint64> tickets;
    std::unique_ptr<QEVTimer> timer;
};

//! A write sent and not answered yet, or the look at a topic after one failed.
struct QEVTopicModel::PendingWrite {
    // The key that replies, failures and the deadline find this entry by. takePending treats 0 as
    // no ticket.
    quint64 ticket = 0;
    Operation operation = Operation::PublishComment;
    std::shared_ptr<QEVComment> comment;
    //! The comment a comment answers (0: the topic), and the newest comment of its topic when
    //! it was sent: a comment that lands is newer.
    qint64 answeredId = 0;
    qint64 newestCommentBefore = 0;
    // Set for a topic deletion only; `like` is set for both like operations and `comment` for both
    // comment operations, so at most one of the three is filled.
    std::shared_ptr<QEVForumTopic> topic;
    std::shared_ptr<QEVLike> like;
    //! The topic asked for after a failed write; 0 for a write.
    qint64 checkedTopic = 0;
    std::unique_ptr<QEVTimer> timer;

    //! The topic the write is about; 0 for a cover.
    qint64 topicId() const
    {
        // A look at a topic fills none of these pointers and answers 0 here as well; its topic is
        // in checkedTopic.
        if (topic)
            return topic->aId;
        if (comment)
            return comment->topicId;
        return like ? like->topicId : 0;
    }
};

//! A comment that did not go, and whether the server may hold it after all (its reply did not
//! come, or the connection ended first).
struct QEVTopicModel::UnsentComment {
    qint64 topicId = 0;
    qint64 answeredId = 0;
    QString text;
    qint64 newestCommentBefore = 0;
    // Only an unconfirmed text can be settled by finding the comment in the store; one that was
    // refused or never sent stays until another attempt for the same place replaces or clears it.
    bool unconfirmed = false;
};

QEVTopicModel::QEVTopicModel(ModeType modeType, qint64 forumId, qint64 userId)
    : m_modeType(modeType)
    , m_forumId(forumId)
    , m_userId(userId)
{
    liveModels().append(this);
    observe();
}

QEVTopicModel::~QEVTopicModel()
{
    liveModels().removeAll(this);
}

std::unique_ptr<QEVTopicModel> QEVTopicModel::withForumId(qint64 forumId)
{
    return std::unique_ptr<QEVTopicModel>(new QEVTopicModel(ModeType::Forum, forumId, 0));
}

// The board ids are collected once, here, and go out with each browse of the page.
std::unique_ptr<QEVTopicModel> QEVTopicModel::withUserId(qint64 userId)
{
    std::unique_ptr<QEVTopicModel> model(new QEVTopicModel(ModeType::UserPage, 0, userId));
    for (const auto& forum : store().queryForums())
        model->m_forumIds << forum->forumId;
    return model;
}

// The topic is null when the store does not hold it. The board id is kept because comments and
// likes are sent with it.
std::unique_ptr<QEVTopicModel> QEVTopicModel::withTopicId(qint64 topicId, qint64 forumId)
{
    std::unique_ptr<QEVTopicModel> model(new QEVTopicModel(ModeType::Topic, forumId, 0));
    model->m_topic = store().queryTopicWithId(topicId);
    return model;
}

void QEVTopicModel::observe()
{
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    using Handler = void (QEVTopicModel::*)(const QEVClaimedReply&);
    // Wraps a member handler so that it runs only for a notification that really carries a claimed
    // reply.
    const auto on = [this, center](const char* name, Handler handle) {
        center->observe(QString::fromLatin1(name), this, [this, handle](const QVariant& object) {
            if (object.canConvert<QEVClaimedReply>())
                (this->*handle)(object.value<QEVClaimedReply>());
        });
    };
    on(QEVNotifyForumBrowse, &QEVTopicModel::browseReplied);
    on(QEVNotifyUserPageBrowse, &QEVTopicModel::browseReplied);
    on(QEVNotifyGetTopic, &QEVTopicModel::topicsReplied);
    for (const char* failed :
         {QEVNotifyForumBrowseFailed, QEVNotifyUserPageBrowseFailed, QEVNotifyGetTopicFailed})
        on(failed, &QEVTopicModel::exchangeFailed);
    on(QEVNotifyPublicTopic, &QEVTopicModel::topicPublished);
    on(QEVNotifyPublicComment, &QEVTopicModel::commentPublished);
    on(QEVNotifyDeleteTopic, &QEVTopicModel::topicDeleted);
    on(QEVNotifyDeleteComment, &QEVTopicModel::commentDeleted);
    // A cover needs nothing more once granted.
    on(QEVNotifyChangeForumBgImage, &QEVTopicModel::takePendingAndForget);
    on(QEVNotifyChangeHomePageBgImage, &QEVTopicModel::takePendingAndForget);
    for (const char* failed :
         {QEVNotifyPublicCommentFailed, QEVNotifyDeleteTopicFailed, QEVNotifyDeleteCommentFailed,
          QEVNotifyPublicLikeFailed, QEVNotifyDeleteLikeFailed, QEVNotifyChangeForumBgImageFailed,
          QEVNotifyChangeHomePageBgImageFailed})
        on(failed, &QEVTopicModel::writeFailed);
    center->observe(QString::fromLatin1(QEVNotifyPublicLike), this, [this](const QVariant& o) {
        likeReplied(o.value<QEVClaimedReply>(), true);
    });
    center->observe(QString::fromLatin1(QEVNotifyDeleteLike), this, [this](const QVariant& o) {
        likeReplied(o.value<QEVClaimedReply>(), false);
    });
    center->observe(QString::fromLatin1(QEVForumPublishTopicSensitiveWordNotify), this,
                    [this](const QVariant& object) {
                        Q_EMIT alertMessage(QStringLiteral("内容包含敏感词（%1）,发送失败。")
                                                .arg(object.toString()));
                    });
    center->observe(QString::fromLatin1(QEVNotifySocketConnectStatusChange), this,
                    [this](const QVariant&) {
                        if (!connection()->isConnected())
                            return;
                        // The list is emptied before the loop because checkTopic puts an id back
                        // when its request cannot be sent.
                        for (const qint64 topicId : std::exchange(m_uncheckedTopics, {}))
                            checkTopic(topicId);
                    });
    center->observe(QString::fromLatin1(QEVNotifyGetUserInfo), this, [this](const QVariant& o) {
        if (!o.canConvert<QEVSetting::ProfileData>())
            return;
        const QEVSetting::ProfileData profile = o.value<QEVSetting::ProfileData>();
        // Removing the ticket is the ownership test and uses it up in one step. A reply without a
        // user also uses up its ticket, but leaves m_userInfo unchanged.
        if (!m_profileTickets.remove(profile.ticket) || !profile.user)
            return;
        m_userInfo = *profile.user;
        Q_EMIT didGetUserInfo(this);
    });
}

// True while an offline load-more waits for its delay or while a busy-raising exchange runs.
// Pending writes do not count, so a comment under way does not block a refresh.
bool QEVTopicModel::isOperating() const
{
    if (m_offlineLoadMore && m_offlineLoadMore->isActive())
        return true;
    return std::any_of(m_exchanges.begin(), m_exchanges.end(),
                       [](const auto& state) { return state->raisesBusy; });
}

// ---- Local pages

void QEVTopicModel::setTopicArray(const TopicList& topics)
{
    m_topicArray = topics;
    settleUnsentComments();
    if (topics.isEmpty())
        return;
    // Topics come newest first, so 90, 80, 70 gives a maximum of 90 and a minimum of 70. An empty
    // list returned above and leaves the previous range in place. Neither end may be null.
    m_maxTopicId = topics.first()->aId;
    m_minTopicId = topics.last()->aId;
}

// Shows the newest stored page and drops older pages loaded before. A single-topic model gets an
// empty page and keeps its state.
QEVTopicModel::TopicList QEVTopicModel::fetchLocalLatestTopics()
{
    TopicList page;
    if (m_modeType == ModeType::Forum) {
        page = store().queryTopics(TopicsOf::Forum, m_forumId, TopicRange::newest(kPageSize));
        // The board's newest topics are on screen: their new-topic notices are seen.
        QEVNoticeDataHandler::handler()->clearUnreadTopicsWithForumId(m_forumId);
    } else if (m_modeType == ModeType::UserPage) {
        page = store().queryTopics(TopicsOf::Author, m_userId, TopicRange::newest(kPageSize));
    } else {
        return page;
    }
    setTopicArray(page);
    // The cursor of the next refresh is the lowest id of this newest page, not its highest: with
    // 90, 80, 70 on the page it is 70. An empty store gives 0.
    m_maxRefreshTopicId = page.isEmpty() ? 0 : page.last()->aId;
    return page;
}

QEVTopicModel::TopicList QEVTopicModel::fetchLocalFormerTopics()
{
    TopicList page;
    if (m_modeType == ModeType::Forum)
        page = store().queryTopics(TopicsOf::Forum, m_forumId,
                                   TopicRange::below(m_minTopicId, kPageSize));
    else if (m_modeType == ModeType::UserPage)
        page = store().queryTopics(TopicsOf::Author, m_userId,
                                   TopicRange::below(m_minTopicId, kPageSize));
    else
        return page;
    // The appended page lowers m_minTopicId, so the next call continues below it. An empty page
    // leaves the list and the range as they were.
    setTopicArray(m_topicArray + page);
    return page;
}

// Queries the loaded id range instead of the newest page, so that older pages the user has
// scrolled to stay on the list after a write.
void QEVTopicModel::reloadLocalTopicArray()
{
    if (m_modeType == ModeType::Forum)
        setTopicArray(store().queryTopics(TopicsOf::Forum, m_forumId,
                                          TopicRange::between(m_maxTopicId, m_minTopicId)));
    else if (m_modeType == ModeType::UserPage)
        setTopicArray(store().queryTopics(TopicsOf::Author, m_userId,
                                          TopicRange::between(m_maxTopicId, m_minTopicId)));
}

// Brings the shown data up to date from the store after a change there: the loaded range for a
// list, the one topic for a topic model.
void QEVTopicModel::rereadAfterWrite()
{
    if (m_modeType != ModeType::Topic) {
        reloadLocalTopicArray();
        return;
    }
    // A topic the store no longer holds (deleted meanwhile) stays shown as it was.
    if (m_topic) {
        // The store's copy is another object, so m_topic is replaced; a pointer a caller took
        // earlier still shows the old comments and likes.
        if (auto stored = store().queryTopicWithId(m_topic->aId))
            m_topic = stored;
    }
    settleUnsentComments();
}

// ---- Refresh and load-more

void QEVTopicModel::fetchRefreshTopics()
{
    // A topic model never asks the server; it must not look busy for good either.
    if (m_modeType == ModeType::Topic || isOperating())
        return;
    m_mode = Exchange::Refresh;
    if (!connection()->isConnected()) {
        // The stored list may be old, or all there is: the parent hears why.
        Q_EMIT browseFailed(this, QString::fromUtf8(kNotSentText));
        const TopicList page = fetchLocalLatestTopics();
        Q_EMIT didRefreshWithTopicArray(this, page);
        return;
    }
    startExchange(Exchange::Refresh);
}

// Without a connection the older page comes from the store after kOfflineLoadMoreMs, and the
// active timer makes isOperating true in the meantime.
void QEVTopicModel::fetchLoadMoreTopics()
{
    if (m_modeType == ModeType::Topic || isOperating())
        return;
    m_mode = Exchange::LoadMore;
    if (!connection()->isConnected()) {
        // Made on first use and kept for later offline load-more calls.
        if (!m_offlineLoadMore) {
            m_offlineLoadMore = std::make_unique<QEVTimer>();
            m_offlineLoadMore->setSingleShot(true);
            connect(m_offlineLoadMore.get(), &QEVTimer::timeout, this, [this] {
                const TopicList page = fetchLocalFormerTopics();
                Q_EMIT didLoadMoreWithTopicArray(this, page);
            });
        }
        m_offlineLoadMore->start(kOfflineLoadMoreMs);
        return;
    }
    startExchange(Exchange::LoadMore);
}

// Builds the request for the kind of page and returns its ticket, 0 when it did not go.
// Single-topic models do not come here, since both fetch methods turn them away.
quint64 QEVTopicModel::sendBrowse(Exchange kind)
{
    const qint8 browseMode = kind == Exchange::Refresh ? 1 : 2;
    // A refresh names the lowest id of the newest page, a load-more the lowest id loaded so far.
    // After a second page the two differ: pages ending at 70 and 40 give 70 for the refresh and 40
    // for the load-more.
    const qint64 cursor = kind == Exchange::Refresh ? m_maxRefreshTopicId : m_minTopicId;
    if (m_modeType == ModeType::UserPage) {
        QEVForumHomepageProtocol codec;
        codec.forumIds = m_forumIds;
        codec.mode = browseMode;
        codec.topicId = cursor;
        codec.userId = m_userId;
        return connection()->userPageBrowser(codec);
    }
    QEVForumBrowseProtocol codec;
    codec.forumId = m_forumId;
    codec.mode = browseMode;
    codec.topicId = cursor;
    return connection()->forumBrowse(codec);
}

// Registers the exchange before anything is sent, because finishExchange ends only a state it
// finds in m_exchanges, and a browse that does not go needs that ending too.
void QEVTopicModel::startExchange(Exchange kind)
{
    auto state = std::make_unique<ExchangeState>();
    state->kind = kind;
    // A personal page's load-more does not hold back its refresh.
    state->raisesBusy = kind == Exchange::Refresh || m_modeType == ModeType::Forum;
    // The state lives on the heap, so this pointer stays good while other exchanges are added or
    // removed; it dies in finishExchange.
    ExchangeState* raw = state.get();
    m_exchanges.push_back(std::move(state));
    const quint64 ticket = sendBrowse(kind);
    if (ticket == 0) {
        Q_EMIT browseFailed(this, QString::fromUtf8(kNotSentText));
        finishExchange(raw);
        return;
    }
    raw->tickets.insert(ticket);
    // The lambda reads the tickets when it fires, so it retires the browse's ticket or those of
    // the topic requests, whichever are still open.
    raw->timer = makeTimeout(this, [this, raw] {
        qCInfo(lcFalen) << "board exchange timed out; ending it from the store";
        // Its replies will not come: the next replies of their commands are the next requests'.
        for (const quint64 ticket : std::as_const(raw->tickets))
            connection()->retire(ticket);
        Q_EMIT browseFailed(this, QString::fromUtf8(kBrowseTimeoutText));
        finishExchange(raw);
    });
}

// Null means that this model has no exchange with the ticket: it may be another model's, that of a
// look at a topic, or one already ended.
QEVTopicModel::ExchangeState* QEVTopicModel::exchangeOf(quint64 ticket) const
{
    if (ticket == 0)
        return nullptr;
    for (const auto& state : m_exchanges) {
        if (state->tickets.contains(ticket))
            return state.get();
    }
    return nullptr;
}

// The first half of an exchange: the browse says which topics changed or were deleted. Deletions
// are applied here, and changed topics are requested in full, which topicsReplied completes.
void QEVTopicModel::browseReplied(const QEVClaimedReply& reply)
{
    ExchangeState* state = exchangeOf(reply.ticket);
    if (!state)
        return;
    std::optional<TopicList> topics;
    if (const auto board = reply.replyAs<QEVForumBrowseProtocol>())
        topics = board->topics;
    else if (const auto page = reply.replyAs<QEVForumHomepageProtocol>())
        topics = page->topics;
    // No list or an empty one means nothing to apply. A refresh then reports nullopt and leaves
    // the shown list alone.
    if (!topics || topics->isEmpty()) {
        finishExchange(state, true);
        return;
    }
    // Deletions first, in one transaction; what changed is fetched whole.
    QList<qint64> changed;
    QList<qint64> deleted;
    {
        // The block ends the transaction before the notice handler is told and before new requests
        // go out.
        QEVSQLiteHandler::Transaction transaction(store());
        for (const auto& topic : *topics) {
            if (!topic)
                continue;
            if (topic->oper == qint8(SyncOperation::Changed)) {
                changed << topic->aId;
                // A changed topic also brings its deleted comments. They are removed here, while
                // the topic's new content comes with the full fetch.
                for (const auto& comment : topic->comments()) {
                    if (comment && comment->oper == qint8(SyncOperation::Deleted))
                        store().deleteCommentWithId(comment->aId);
                }
            } else if (topic->oper == qint8(SyncOperation::Deleted)) {
                store().deleteForumTopicWithId(topic->aId);
                deleted << topic->aId;
            }
        }
        if (!transaction.commit()) {
            qCWarning(lcFalen) << "board deletions not stored";
            // Without the commit the topics count as still stored, so their notices must not be
            // dropped.
            deleted.clear();
        }
    }
    if (!deleted.isEmpty())
        QEVNoticeDataHandler::handler()->topicsDeleted(deleted);
    // Only deletions: there is nothing more to wait for, and the page can be read from the store
    // now.
    if (changed.isEmpty()) {
        finishExchange(state);
        return;
    }
    QSet<quint64> tickets;
    // Splits the ids to fit the limit: 300 changed topics go out as 127, 127 and 46 under three
    // tickets.
    for (qsizetype i = 0; i < changed.size(); i += kTopicsPerRequest) {
        QEVForumGetTopicProtocol codec;
        codec.topicIds = changed.mid(i, kTopicsPerRequest);
        const quint64 ticket = connection()->getTopic(codec);
        if (ticket == 0) {
            finishExchange(state);
            return;
        }
        tickets.insert(ticket);
    }
    // From here the exchange waits for the full topics. The browse's ticket is dropped with the
    // old set, or the set would never become empty.
    state->tickets = tickets;
    // Restarting gives the topic requests a full deadline of their own, shared by all of them and
    // not extended as single replies arrive.
    state->timer->start(replyTimeoutMs());
}

// Serves two askers: an exchange waiting for its changed topics, and a look at one topic after a
// failed write. A ticket no exchange holds is passed to checkReplied.
void QEVTopicModel::topicsReplied(const QEVClaimedReply& reply)
{
    ExchangeState* state = exchangeOf(reply.ticket);
    if (!state) {
        checkReplied(reply);
        return;
    }
    if (const auto full = reply.replyAs<QEVForumGetTopicProtocol>(); full && full->topics) {
        // All the reply's topics or none: a topic is never half stored.
        QEVSQLiteHandler::Transaction transaction(store());
        for (const auto& topic : *full->topics) {
            if (topic)
                store().insertIntoTopicWithTopic(*topic);
        }
        if (!transaction.commit())
            qCWarning(lcFalen) << "fetched board topics not stored";
    }
    // The ticket goes even when the topics were not stored; otherwise the exchange would wait for
    // its deadline. With three requests, the third reply ends it.
    state->tickets.remove(reply.ticket);
    if (state->tickets.isEmpty())
        finishExchange(state);
}

// One failed request ends the whole exchange, and the list is then read from the store with
// whatever earlier replies put there.
void QEVTopicModel::exchangeFailed(const QEVClaimedReply& reply)
{
    if (ExchangeState* state = exchangeOf(reply.ticket)) {
        qCInfo(lcFalen) << "board exchange failed:" << reply.text;
        Q_EMIT browseFailed(this, reply.text.trimmed().isEmpty()
                                      ? QString::fromUtf8(kBrowseFailedText)
                                      : reply.text);
        finishExchange(state);
        return;
    }
    // A look at a topic that failed leaves the store as it was; the write's failure was said.
    // One the connection took with it is asked again on the next.
    const std::unique_ptr<PendingWrite> check = takePending(reply.ticket);
    if (check && check->checkedTopic != 0 && reply.result == QEVClaimedReply::kResultConnectionLost
        && !m_uncheckedTopics.contains(check->checkedTopic))
        m_uncheckedTopics << check->checkedTopic;
}

// The common end of an exchange, whether it succeeded, failed or timed out. It reads the page from
// the store and emits the matching signal, so a screen waiting for the end of a refresh or
// load-more gets it after a failure too.
void QEVTopicModel::finishExchange(ExchangeState* state, bool withoutList)
{
    const auto found = std::find_if(m_exchanges.begin(), m_exchanges.end(),
                                    [state](const auto& held) { return held.get() == state; });
    // A state that already ended is no longer in the list. The pointer is only compared up to
    // here, and read only after this check.
    if (found == m_exchanges.end())
        return;
    const Exchange kind = state->kind;
    // Destroying the state stops its timer, also when the timer called this.
    std::unique_ptr<ExchangeState> ended = std::move(*found);
    // Taken off the list before any signal, so a slot that asks for the next page finds this
    // exchange no longer counted as busy.
    m_exchanges.erase(found);
    // No timer exists when the browse did not go. Otherwise this may run inside the timer's own
    // timeout signal, so the timer leaves the state and the event loop deletes it later.
    if (ended->timer) {
        ended->timer->stop();
        ended->timer.release()->deleteLater();
    }
    if (kind == Exchange::Refresh) {
        if (withoutList) {
            Q_EMIT didRefreshWithTopicArray(this, std::nullopt);
            return;
        }
        const TopicList page = fetchLocalLatestTopics();
        Q_EMIT didRefreshWithTopicArray(this, page);
        return;
    }
    // withoutList makes no difference here: older topics may be in the store even when the server
    // listed none.
    const TopicList page = fetchLocalFormerTopics();
    Q_EMIT didLoadMoreWithTopicArray(this, page);
}

// ---- Profile

void QEVTopicModel::getUserInfo(qint64 userId)
{
    if (const quint64 ticket = connection()->getUserInfo(userId))
        m_profileTickets.insert(ticket);
}

// ---- Writes

QEVTopicModel::PendingWrite* QEVTopicModel::addPending(quint64 ticket, Operation operation)
{
    if (ticket == 0) {
        reportFailure(operation, QString::fromUtf8(kNotSentText));
        return nullptr;
    }
    auto pending = std::make_unique<PendingWrite>();
    pending->ticket = ticket;
    pending->operation = operation;
    pending->timer = makeTimeout(this, [this, ticket] {
        // Taken first, so that the entry is off the list before operationFailed is emitted and a
        // late reply finds nothing to complete.
        std::unique_ptr<PendingWrite> expired = takePending(ticket);
        if (!expired)
            return;
        connection()->retire(ticket);
        if (expired->checkedTopic == 0)
            writeEnded(*expired, QEVClaimedReply::kResultTimedOut,
                       QString::fromUtf8(kTimeoutText));
    });
    PendingWrite* raw = pending.get();
    m_pending.push_back(std::move(pending));
    return raw;
}

// Hands over the entry and removes it in one step, so a write is completed once, by its reply, its
// failure or its deadline, whichever comes first. Null means that this model does not hold the
// ticket.
std::unique_ptr<QEVTopicModel::PendingWrite> QEVTopicModel::takePending(quint64 ticket)
{
    if (ticket == 0)
        return nullptr;
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [ticket](const auto& held) { return held->ticket == ticket; });
    if (found == m_pending.end())
        return nullptr;
    std::unique_ptr<PendingWrite> taken = std::move(*found);
    m_pending.erase(found);
    // The timer may be the caller: it goes once control is back in the event loop.
    taken->timer->stop();
    taken->timer.release()->deleteLater();
    return taken;
}

// Removing the entry also stops its deadline, which would otherwise report a granted cover as
// failed.
void QEVTopicModel::takePendingAndForget(const QEVClaimedReply& reply)
{
    takePending(reply.ticket);
}

// The error fields are set before the signal so that a slot can read them. It emits
// operationFailed, which names the operation, and not the base class's modelFailed.
void QEVTopicModel::reportFailure(Operation operation, const QString& text)
{
    setErrorCode(-1);
    setErrorMsg(text);
    Q_EMIT operationFailed(this, operation, text);
}

void QEVTopicModel::writeFailed(const QEVClaimedReply& reply)
{
    if (std::unique_ptr<PendingWrite> failed = takePending(reply.ticket)) {
        // A look at a topic is no write of the user's, so its failure is not reported as one.
        if (failed->checkedTopic != 0)
            return;
        writeEnded(*failed, reply.result,
                   reply.text.trimmed().isEmpty() ? QString::fromUtf8(kRefusedText) : reply.text);
    }
}

// Ends a failed write in a fixed order: keep a comment's text, set the error fields, emit
// operationFailed, then look at the topic. The text comes first so that a slot can already read it
// through unsentCommentText.
void QEVTopicModel::writeEnded(const PendingWrite& write, qint16 result, const QString& text)
{
    // A refusal's result is the server's; the connection's own are below 0. A write that was
    // sent and not answered may have been done.
    const bool refused = result > 0;
    // The two flags give three cases: a positive result was sent and refused, kResultNotSent never
    // left, and another negative result such as a timeout was sent with its outcome unknown.
    const bool sent = result != kResultNotSent;
    if (write.operation == Operation::PublishComment && write.comment) {
        const qint64 topicId = write.comment->topicId;
        const qint64 answeredId = write.answeredId;
        // One text is kept for each pair of topic and answered comment; the latest attempt
        // replaces the earlier one.
        std::erase_if(m_unsentComments, [&](const UnsentComment& held) {
            return held.topicId == topicId && held.answeredId == answeredId;
        });
        m_unsentComments.push_back({topicId, answeredId, write.comment->content,
                                    write.newestCommentBefore, sent && !refused});
    }
    // A write that never left is reported as -1, the same code reportFailure uses.
    setErrorCode(sent ? result : -1);
    setErrorMsg(text);
    Q_EMIT operationFailed(this, write.operation, text);
    // The server knows what became of the topic: a refusal may say that it is gone, and a write
    // not answered may have been done. A banned word says nothing about the topic.
    const bool bannedWord = write.operation == Operation::PublishComment && result == 3;
    // A cover has topic id 0, so its failure starts no look at a topic.
    if (sent && write.topicId() != 0 && !bannedWord)
        checkTopic(write.topicId());
}

// Asks for one topic in full. The request waits in m_pending with checkedTopic set, which is how
// the reply, failure and deadline handlers tell it from a write.
void QEVTopicModel::checkTopic(qint64 topicId)
{
    QEVForumGetTopicProtocol codec;
    codec.topicIds = {topicId};
    const quint64 ticket = connection()->getTopic(codec);
    if (ticket == 0) {
        // A write not answered may have started the connection again.
        if (!m_uncheckedTopics.contains(topicId))
            m_uncheckedTopics << topicId;
        return;
    }
    auto check = std::make_unique<PendingWrite>();
    check->ticket = ticket;
    check->checkedTopic = topicId;
    check->timer = makeTimeout(this, [this, ticket] {
        // Giving up a look is silent: it only retires the ticket, and the stored topic stays as it
        // is.
        if (takePending(ticket))
            connection()->retire(ticket);
    });
    m_pending.push_back(std::move(check));
}

// Brings the store in line with the server's answer about one topic, then has all live models
// re-read it, since a board, a personal page and a topic screen may show the same one.
void QEVTopicModel::checkReplied(const QEVClaimedReply& reply)
{
    const std::unique_ptr<PendingWrite> check = takePending(reply.ticket);
    if (!check || check->checkedTopic == 0)
        return;
    const qint64 topicId = check->checkedTopic;
    std::shared_ptr<QEVForumTopic> found;
    if (const auto full = reply.replyAs<QEVForumGetTopicProtocol>(); full && full->topics) {
        for (const auto& topic : *full->topics) {
            if (topic && topic->aId == topicId)
                found = topic;
        }
    }
    bool stored = false;
    if (found) {
        // The reply is the whole topic: comments and likes it no longer has go.
        QEVSQLiteHandler::Transaction transaction(store());
        // The old comments and likes go before the new ones are inserted, in one transaction. The
        // chain stops at the first failure, so commit is reached only when each step before it
        // succeeded.
        stored = store().deleteCommentsWithTopicId(topicId)
            && store().deleteLikesWithTopicId(topicId) && store().insertIntoTopicWithTopic(*found)
            && transaction.commit();
    } else {
        // A reply without the topic: the server no longer has it.
        stored = store().deleteForumTopicWithId(topicId);
        // Notices go only when the deletion was stored; otherwise the topic they lead to would
        // still be there.
        if (stored)
            QEVNoticeDataHandler::handler()->topicsDeleted({topicId});
    }
    if (!stored)
        qCWarning(lcFalen) << "checked topic not stored; the next refresh brings it";
    // Every list that shows the topic shows what the server said; a screen that closes on it
    // may take its model along.
    QList<QPointer<QEVTopicModel>> models;
    for (QEVTopicModel* model : liveModels())
        models << model;
    for (const QPointer<QEVTopicModel>& model : models) {
        if (!model)
            continue;
        model->rereadAfterWrite();
        Q_EMIT model->didCheckTopic(model, topicId, found != nullptr);
    }
}

// The text kept for a comment that failed, for example to fill the input field again. answeredId 0
// means a comment on the topic itself; an empty string means that nothing is kept.
QString QEVTopicModel::unsentCommentText(qint64 topicId, qint64 answeredId) const
{
    for (const UnsentComment& held : m_unsentComments) {
        if (held.topicId == topicId && held.answeredId == answeredId)
            return held.text;
    }
    return {};
}

// Drops a kept text once the comment shows up after all, as when a send timed out but the server
// had taken it. It runs after each change of the shown topics, since that is when the comment can
// appear.
void QEVTopicModel::settleUnsentComments()
{
    if (m_unsentComments.empty())
        return;
    const qint64 me = QEVSetting::sharedSetting()->userId();
    // Looks in the single topic first, then in the list. A topic shown in neither leaves its kept
    // text undecided.
    const auto shown = [this](qint64 topicId) -> std::shared_ptr<QEVForumTopic> {
        if (m_topic && m_topic->aId == topicId)
            return m_topic;
        for (const auto& topic : m_topicArray) {
            if (topic && topic->aId == topicId)
                return topic;
        }
        return nullptr;
    };
    const auto settled = std::erase_if(m_unsentComments, [&](const UnsentComment& held) {
        if (!held.unconfirmed)
            return false;
        const auto topic = shown(held.topicId);
        if (!topic)
            return false;
        const auto& comments = topic->comments();
        // Author and text alone could match an earlier identical comment. If 120 was the newest id
        // before sending, the user's same text under 118 does not count, while 125 does.
        return std::any_of(comments.cbegin(), comments.cend(), [&](const auto& comment) {
            return comment && comment->author == me && comment->content == held.text
                && comment->aId > held.newestCommentBefore;
        });
    });
    // One signal covers all texts settled in this pass.
    if (settled > 0)
        Q_EMIT didSettleUnsentComments(this);
}

// On entry the comment's aId is the id being answered, 0 for the topic itself. commentPublished
// later overwrites it in this same object with the new comment's own id, which is why answeredId
// is stored separately.
void QEVTopicModel::replyCommentWithComment(const std::shared_ptr<QEVComment>& comment)
{
    if (!comment)
        return;
    QEVForumPublishCommentProtocol codec;
    codec.forumId = m_forumId;
    codec.topicId = comment->topicId;
    codec.commentId = comment->aId;
    codec.text = comment->content;
    // Taken from the store before sending, as the mark settleUnsentComments compares against. It
    // stays 0 when the topic has no stored comments.
    qint64 newest = 0;
    for (const auto& stored : store().queryCommentsWithTopicId(comment->topicId))
        newest = std::max(newest, stored ? stored->aId : 0);
    const quint64 ticket = connection()->publicComment(codec);
    // Describes the comment for the unsent case. That case goes to writeEnded and not through
    // addPending, which would report the failure but not keep the text.
    PendingWrite write;
    write.operation = Operation::PublishComment;
    write.comment = comment;
    write.answeredId = comment->aId;
    write.newestCommentBefore = newest;
    if (ticket == 0) {
        // Nothing went: the text stays to be sent again.
        writeEnded(write, kResultNotSent, QString::fromUtf8(kNotSentText));
        return;
    }
    // Not null here, because ticket 0 has already returned.
    PendingWrite* pending = addPending(ticket, Operation::PublishComment);
    pending->comment = comment;
    pending->answeredId = write.answeredId;
    pending->newestCommentBefore = newest;
}

void QEVTopicModel::commentPublished(const QEVClaimedReply& reply)
{
    std::unique_ptr<PendingWrite> pending = takePending(reply.ticket);
    if (!pending)
        return;
    const auto codec = reply.replyAs<QEVForumPublishCommentProtocol>();
    // Whatever was kept for the same topic or answer went now, in this or another wording.
    std::erase_if(m_unsentComments, [&](const UnsentComment& held) {
        return held.topicId == pending->comment->topicId && held.answeredId == pending->answeredId;
    });
    // The reply supplies the id the server gave the comment; the object is stored under it.
    if (codec)
        pending->comment->aId = codec->commentId;
    if (!codec || !store().insertIntoCommentWithComment(*pending->comment))
        qCWarning(lcFalen) << "published comment not stored; the next refresh brings it";
    // The success signal follows even if storing failed: the server has the comment, and only the
    // local copy lacks it.
    rereadAfterWrite();
    Q_EMIT didPublishComment(this);
}

// Nothing is removed yet; the store and the list change in topicDeleted, once the server has
// agreed.
void QEVTopicModel::deleteTopic(const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!topic)
        return;
    QEVForumDeletePublishProtocol codec;
    codec.topicId = topic->aId;
    const quint64 ticket = connection()->deleteTopic(codec);
    if (PendingWrite* pending = addPending(ticket, Operation::DeleteTopic))
        pending->topic = topic;
}

void QEVTopicModel::topicDeleted(const QEVClaimedReply& reply)
{
    std::unique_ptr<PendingWrite> pending = takePending(reply.ticket);
    if (!pending)
        return;
    // The notice handler hears of the topic only when the store really dropped it.
    if (store().deleteForumTopicWithId(pending->topic->aId))
        QEVNoticeDataHandler::handler()->topicsDeleted({pending->topic->aId});
    else
        qCWarning(lcFalen) << "deleted topic still stored";
    // The topic's own page keeps showing it until the screen closes.
    if (m_modeType != ModeType::Topic)
        reloadLocalTopicArray();
    Q_EMIT didDeleteTopic(this);
}

void QEVTopicModel::deleteComment(const std::shared_ptr<QEVComment>& comment)
{
    if (!comment)
        return;
    QEVForumDeleteCommentProtocol codec;
    codec.commentId = comment->aId;
    const quint64 ticket = connection()->deleteComment(codec);
    if (PendingWrite* pending = addPending(ticket, Operation::DeleteComment))
        pending->comment = comment;
}

// Removes the comment from the store, then re-reads, so the list and a single topic both lose it
// before the signal.
void QEVTopicModel::commentDeleted(const QEVClaimedReply& reply)
{
    std::unique_ptr<PendingWrite> pending = takePending(reply.ticket);
    if (!pending)
        return;
    if (!store().deleteCommentWithId(pending->comment->aId))
        qCWarning(lcFalen) << "deleted comment still stored";
    rereadAfterWrite();
    Q_EMIT didDeleteComment(this);
}

// Builds the like from the signed-in user's data, with the time of the request. The same shape
// serves to store a like and to name the one to delete.
std::shared_ptr<QEVLike> QEVTopicModel::likeOfSignedInUser(qint64 topicId)
{
    const QEVSetting* setting = QEVSetting::sharedSetting();
    auto like = std::make_shared<QEVLike>();
    like->topicId = topicId;
    like->author = setting->userId();
    like->time = QEVClock::now();
    like->authorName = setting->shownName();
    return like;
}

void QEVTopicModel::likeTopic(const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!topic)
        return;
    const quint64 ticket = connection()->publishLikeWithForumId(m_forumId, topic->aId);
    // The like is prepared now but stored only when likeReplied finds it under the ticket.
    if (PendingWrite* pending = addPending(ticket, Operation::Like))
        pending->like = likeOfSignedInUser(topic->aId);
}

void QEVTopicModel::deleteLikeTopic(const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!topic)
        return;
    const quint64 ticket = connection()->deleteLikeWithTopicId(topic->aId);
    if (PendingWrite* pending = addPending(ticket, Operation::DeleteLike))
        pending->like = likeOfSignedInUser(topic->aId);
}

// Unlike the other write replies, this one makes each model that hears it re-read and signal, not
// only the one that asked.
void QEVTopicModel::likeReplied(const QEVClaimedReply& reply, bool like)
{
    // The model that asked stores the like, whichever model hears the reply first, so that
    // every model re-reads it; the later ones find nothing left to store.
    for (QEVTopicModel* model : liveModels()) {
        // Whichever model runs first takes the entry from its owner, so the like is written to the
        // store once however many models hear the reply.
        std::unique_ptr<PendingWrite> pending = model->takePending(reply.ticket);
        if (!pending || !pending->like)
            continue;
        const bool stored = like ? store().insertLikeWithLike(*pending->like)
                                 : store().deleteLikeWithLike(*pending->like);
        if (!stored)
            qCWarning(lcFalen) << "like not stored; the next refresh brings it";
    }
    rereadAfterWrite();
    if (like)
        Q_EMIT didPublishLike(this);
    else
        Q_EMIT didDeleteLike(this);
}

// Sends the bytes as they are and labels them webp, so the caller must pass an image already in
// that format. The pending entry needs no details, as success changes nothing here.
void QEVTopicModel::changeForumBgImage(const QByteArray& image)
{
    QEVForumChangeBGImageProtocol codec;
    codec.forumId = m_forumId;
    codec.image = image;
    codec.imageSuffix = QStringLiteral("webp");
    addPending(connection()->changeForumBgImage(codec), Operation::ForumCover);
}

// As for the board cover, but the request names no board: this cover belongs to the personal page.
void QEVTopicModel::changeHomepageBGImage(const QByteArray& image)
{
    QEVForumChangeHomepageBGImageProtocol codec;
    codec.image = image;
    codec.imageSuffix = QStringLiteral("webp");
    addPending(connection()->changeHomePageBgImage(codec), Operation::HomepageCover);
}

// Goes by the board id in the reply, not by a ticket, so a board model reacts whichever part of
// the program published the topic.
void QEVTopicModel::topicPublished(const QEVClaimedReply& reply)
{
    // The feed of the board the topic went to shows it: a refresh, and the screen is told at
    // once, before the refreshed page arrives.
    if (m_modeType != ModeType::Forum || reply.forumId != m_forumId)
        return;
    fetchRefreshTopics();
    Q_EMIT didPublishTopic(this);
}
