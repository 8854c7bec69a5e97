#include "model/models/QEVTopicModel.h"

#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "model/FakeForumConnection.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using falen::test::FakeForumConnection;
using falen::test::postRefusal;
using falen::test::postReply;
using TopicList = QEVTopicModel::TopicList;
using Operation = QEVTopicModel::Operation;

constexpr qint64 kBoard = 5;
constexpr qint64 kOtherBoard = 6;
constexpr qint64 kTeacher = 700;

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

std::shared_ptr<QEVComment> comment(qint64 id, qint64 topicId, const QString& text = {}) {
    auto c = std::make_shared<QEVComment>();
    c->aId = id;
    c->topicId = topicId;
    c->author = kTeacher;
    c->authorName = QStringLiteral("王老师");
    c->content = text.isEmpty() ? QStringLiteral("评论%1").arg(id) : text;
    c->time = QDateTime::fromSecsSinceEpoch(1700000000 + id);
    return c;
}

std::shared_ptr<QEVForumTopic> topic(qint64 id, qint64 forumId = kBoard, qint64 author = kTeacher,
                                     const QList<qint64>& commentIds = {}) {
    auto t = std::make_shared<QEVForumTopic>();
    t->aId = id;
    t->forumId = forumId;
    t->type = 1;
    t->author = author;
    t->authorName = QStringLiteral("王老师");
    t->setContent(QStringLiteral("话题%1").arg(id));
    t->time = QDateTime::fromSecsSinceEpoch(1700000000 + id);
    t->imgUrl = {QStringLiteral("http://pic/%1.webp").arg(id)};
    t->thumbUrl = {QStringLiteral("http://pic/%1_s.webp").arg(id)};
    QList<std::shared_ptr<QEVComment>> comments;
    for (const qint64 c : commentIds)
        comments << comment(c, id);
    t->setComments(comments);
    return t;
}

// A skeleton of a browse reply: a topic id with its mark and its comments' marks.
std::shared_ptr<QEVForumTopic> mark(qint64 id, SyncOperation op,
                                    const QList<QPair<qint64, SyncOperation>>& comments = {}) {
    auto t = std::make_shared<QEVForumTopic>();
    t->aId = id;
    t->oper = qint8(op);
    QList<std::shared_ptr<QEVComment>> list;
    for (const auto& [commentId, commentOp] : comments) {
        auto c = std::make_shared<QEVComment>();
        c->aId = commentId;
        c->oper = qint8(commentOp);
        list << c;
    }
    t->setComments(list);
    return t;
}

QList<qint64> ids(const TopicList& topics) {
    QList<qint64> out;
    for (const auto& t : topics)
        out << t->aId;
    return out;
}

QList<qint64> commentIds(const std::shared_ptr<QEVForumTopic>& t) {
    QList<qint64> out;
    for (const auto& c : t->comments())
        out << c->aId;
    return out;
}

void replyBrowse(quint64 ticket, const TopicList& marks) {
    auto body = std::make_shared<QEVForumBrowseProtocol>();
    body->topics = marks;
    postReply(QEVNotifyForumBrowse, ticket, body);
}

void replyTopics(quint64 ticket, const TopicList& topics) {
    auto body = std::make_shared<QEVForumGetTopicProtocol>();
    body->topics = topics;
    postReply(QEVNotifyGetTopic, ticket, body);
}

class QEVTopicModelTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override {
        CoreDataFixture::SetUp();
        QEVNoticeDataHandler::resetForTesting();
        timeline = std::make_unique<QEVManualTimeline>();
        forum = std::make_unique<FakeForumConnection>();
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setUserName(QStringLiteral("李明"));
        setting->setRole(2);
        setting->setRelation(2);
    }
    void TearDown() override {
        forum.reset();
        timeline.reset();
        QEVNoticeDataHandler::resetForTesting();
        CoreDataFixture::TearDown();
    }
    static void storeTopics(const TopicList& topics) {
        for (const auto& t : topics)
            ASSERT_TRUE(store().insertIntoTopicWithTopic(*t));
    }

    std::unique_ptr<QEVManualTimeline> timeline;
    std::unique_ptr<FakeForumConnection> forum;
};

} // namespace

// The refresh cursor is the last id of the newest stored page: 0 before any page was read, then
// 51 after the page 58, 57, 51. Reading a board's newest page clears its new-topic notices.
TEST_F(QEVTopicModelTest, RefreshSendsTheLastIdOfTheNewestStoredPage) {
    storeTopics({topic(58), topic(57), topic(51), topic(60, kOtherBoard)});
    QEVNotice seen;
    seen.forumID = kBoard;
    seen.topicID = 58;
    QEVNotice elsewhere;
    elsewhere.forumID = kOtherBoard;
    elsewhere.topicID = 60;
    ASSERT_TRUE(store().insertTopicNoticeWithNotice(seen));
    ASSERT_TRUE(store().insertTopicNoticeWithNotice(elsewhere));
    QEVNoticeDataHandler::handler()->reloadData();

    const auto model = QEVTopicModel::withForumId(kBoard);
    QSignalSpy refreshed(model.get(), &QEVTopicModel::didRefreshWithTopicArray);
    model->fetchRefreshTopics();
    ASSERT_EQ(forum->browses.size(), 1);
    EXPECT_EQ(forum->browses[0].forumId, kBoard);
    EXPECT_EQ(forum->browses[0].mode, 1);
    EXPECT_EQ(forum->browses[0].topicId, 0);
    EXPECT_TRUE(model->isOperating());
    // While busy, neither a refresh nor a load-more sends anything.
    model->fetchRefreshTopics();
    model->fetchLoadMoreTopics();
    EXPECT_EQ(forum->requests.size(), 1);

    // Nothing marked: no full-topic request, the newest stored page.
    replyBrowse(forum->lastTicket(0x4103), {mark(58, SyncOperation::None)});
    EXPECT_EQ(forum->topicRequests.size(), 0);
    ASSERT_EQ(refreshed.count(), 1);
    const auto page = refreshed.at(0).at(1).value<std::optional<TopicList>>();
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(ids(*page), (QList<qint64>{58, 57, 51}));
    EXPECT_EQ(ids(model->topicArray()), (QList<qint64>{58, 57, 51}));
    EXPECT_EQ(model->maxTopicId(), 58);
    EXPECT_EQ(model->minTopicId(), 51);
    EXPECT_FALSE(model->isOperating());
    EXPECT_EQ(QEVNoticeDataHandler::handler()->unReadTopicCountWithForumId(kBoard), 0);
    EXPECT_EQ(QEVNoticeDataHandler::handler()->unReadTopicCountWithForumId(kOtherBoard), 1);

    model->fetchRefreshTopics();
    ASSERT_EQ(forum->browses.size(), 2);
    EXPECT_EQ(forum->browses[1].topicId, 51);
    // An empty reply leaves the list as shown: the screen gets no list.
    replyBrowse(forum->lastTicket(0x4103), {});
    ASSERT_EQ(refreshed.count(), 2);
    EXPECT_FALSE(refreshed.at(1).at(1).value<std::optional<TopicList>>().has_value());
    EXPECT_EQ(ids(model->topicArray()), (QList<qint64>{58, 57, 51}));

    // A load-more sends the smallest id shown.
    model->fetchLoadMoreTopics();
    ASSERT_EQ(forum->browses.size(), 3);
    EXPECT_EQ(forum->browses[2].mode, 2);
    EXPECT_EQ(forum->browses[2].topicId, 51);
}

// Deleted topics and comments leave the store; changed topics are fetched whole and stored;
// the comment marks of a topic not marked Changed are left alone.
TEST_F(QEVTopicModelTest, BrowseMarksDeleteAndFetchBeforeThePageIsRead) {
    storeTopics({topic(58), topic(57, kBoard, kTeacher, {9, 10}), topic(56, kBoard, kTeacher, {4}),
                 topic(55, kBoard, kTeacher, {3})});
    QEVNotice onDeleted;
    onDeleted.forumID = kBoard;
    onDeleted.topicID = 56;
    onDeleted.replyID = 4;
    onDeleted.date = QDateTime::fromSecsSinceEpoch(1700000100);
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(std::make_shared<QEVNotice>(onDeleted)));
    QEVNotice newTopic;
    newTopic.forumID = kBoard;
    newTopic.topicID = 56;
    ASSERT_TRUE(notices->insertTopicNoticeToDBWithNotice(std::make_shared<QEVNotice>(newTopic)));
    ASSERT_EQ(notices->unReadNoticeCount(), 2);

    const auto model = QEVTopicModel::withForumId(kBoard);
    QSignalSpy refreshed(model.get(), &QEVTopicModel::didRefreshWithTopicArray);
    model->fetchRefreshTopics();
    replyBrowse(
        forum->lastTicket(0x4103),
        {mark(57, SyncOperation::Changed, {{9, SyncOperation::Deleted}, {10, SyncOperation::None}}),
         mark(56, SyncOperation::Deleted),
         mark(55, SyncOperation::None, {{3, SyncOperation::Deleted}}),
         mark(59, SyncOperation::Changed)});
    EXPECT_EQ(commentIds(store().queryTopicWithId(57)), QList<qint64>{10});
    EXPECT_FALSE(store().queryTopicWithId(56));
    EXPECT_TRUE(store().queryCommentsWithTopicId(56).isEmpty());
    EXPECT_TRUE(store().queryImagesWithTopicId(56).isEmpty());
    EXPECT_TRUE(store().queryCommentNoticesWithLimit(10).isEmpty());
    // The deleted topic's notices no longer count: the class tab's marks follow at once.
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 0);
    EXPECT_EQ(notices->unReadTopicNoticeCount(), 0);
    EXPECT_EQ(notices->unReadNoticeCount(), 0);
    EXPECT_EQ(commentIds(store().queryTopicWithId(55)), QList<qint64>{3});
    ASSERT_EQ(forum->topicRequests.size(), 1);
    EXPECT_EQ(forum->topicRequests[0].topicIds, (QList<qint64>{57, 59}));
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_TRUE(model->isOperating());

    auto changed = topic(57, kBoard, kTeacher, {11});
    changed->setContent(QStringLiteral("改过的话题"));
    replyTopics(forum->lastTicket(0x4121), {changed, topic(59)});
    ASSERT_EQ(refreshed.count(), 1);
    EXPECT_FALSE(model->isOperating());
    EXPECT_EQ(ids(model->topicArray()), (QList<qint64>{59, 58, 57, 55}));
    const auto stored = store().queryTopicWithId(57);
    EXPECT_EQ(stored->content(), QStringLiteral("改过的话题"));
    // Comments go only by a Deleted mark: the one the new record no longer lists stays.
    EXPECT_EQ(commentIds(stored), (QList<qint64>{10, 11}));
}

// No exchange waits for ever: a timeout, a refusal or the end of the connection ends it from
// the store, and the next refresh is sent again.
TEST_F(QEVTopicModelTest, TimeoutFailureAndDisconnectEndTheExchange) {
    storeTopics({topic(58), topic(57)});
    const auto model = QEVTopicModel::withForumId(kBoard);
    QSignalSpy refreshed(model.get(), &QEVTopicModel::didRefreshWithTopicArray);
    QSignalSpy loaded(model.get(), &QEVTopicModel::didLoadMoreWithTopicArray);

    model->fetchRefreshTopics();
    timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs - 1);
    EXPECT_TRUE(model->isOperating());
    timeline->advance(1);
    ASSERT_EQ(refreshed.count(), 1);
    EXPECT_EQ(ids(*refreshed.at(0).at(1).value<std::optional<TopicList>>()),
              (QList<qint64>{58, 57}));
    EXPECT_FALSE(model->isOperating());
    // The late reply of the abandoned request changes nothing.
    replyBrowse(forum->lastTicket(0x4103), {mark(58, SyncOperation::Deleted)});
    EXPECT_TRUE(store().queryTopicWithId(58));
    EXPECT_EQ(refreshed.count(), 1);

    // Waiting for the full topics, the connection ends: the exchange ends at once.
    model->fetchRefreshTopics();
    replyBrowse(forum->lastTicket(0x4103), {mark(58, SyncOperation::Changed)});
    ASSERT_TRUE(model->isOperating());
    postRefusal(QEVNotifyGetTopicFailed, forum->lastTicket(0x4121),
                QStringLiteral("网络连接已断开"), QEVClaimedReply::kResultConnectionLost);
    EXPECT_EQ(refreshed.count(), 2);
    EXPECT_FALSE(model->isOperating());

    // A refused load-more ends with the older stored page.
    model->fetchLoadMoreTopics();
    EXPECT_TRUE(model->isOperating());
    postRefusal(QEVNotifyForumBrowseFailed, forum->lastTicket(0x4103), QStringLiteral("忙"));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.at(0).at(1).value<TopicList>().isEmpty());
    EXPECT_FALSE(model->isOperating());
    EXPECT_EQ(timeline->activeTimerCount(), 0);
}

// Offline the model serves the store: a refresh at once, a load-more after 0.5 s, and a second
// load-more during that delay does nothing.
TEST_F(QEVTopicModelTest, OfflinePagesComeFromTheStore) {
    TopicList topics;
    for (qint64 id = 112; id >= 100; --id)
        topics << topic(id);
    storeTopics(topics);
    forum->connected = false;
    const auto model = QEVTopicModel::withForumId(kBoard);
    QSignalSpy refreshed(model.get(), &QEVTopicModel::didRefreshWithTopicArray);
    QSignalSpy loaded(model.get(), &QEVTopicModel::didLoadMoreWithTopicArray);

    model->fetchRefreshTopics();
    ASSERT_EQ(refreshed.count(), 1);
    EXPECT_EQ(model->topicArray().size(), 10);
    EXPECT_EQ(model->minTopicId(), 103);

    model->fetchLoadMoreTopics();
    EXPECT_TRUE(model->isOperating());
    model->fetchLoadMoreTopics();
    model->fetchRefreshTopics();
    timeline->advance(QEVTopicModel::kOfflineLoadMoreMs - 1);
    EXPECT_EQ(loaded.count(), 0);
    timeline->advance(1);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(ids(loaded.at(0).at(1).value<TopicList>()), (QList<qint64>{102, 101, 100}));
    EXPECT_EQ(model->topicArray().size(), 13);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_FALSE(model->isOperating());
    timeline->advance(QEVTopicModel::kOfflineLoadMoreMs);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(forum->requests.isEmpty());
}

// A personal page browses every stored board by author; its load-more does not hold back a
// refresh. A topic's own page never asks the server and never looks busy.
TEST_F(QEVTopicModelTest, PersonalPageAndTopicModes) {
    QList<std::shared_ptr<QEVForum>> boards;
    for (const qint64 id : {kBoard, kOtherBoard}) {
        boards << std::make_shared<QEVForum>();
        boards.last()->forumId = id;
    }
    ASSERT_TRUE(store().insertIntoForumWithForums(boards));
    storeTopics({topic(58, kBoard, 42), topic(57, kOtherBoard, 42), topic(56, kBoard, kTeacher)});
    const auto page = QEVTopicModel::withUserId(42);
    page->fetchLoadMoreTopics();
    EXPECT_FALSE(page->isOperating());
    page->fetchRefreshTopics();
    ASSERT_EQ(forum->pageBrowses.size(), 2);
    EXPECT_EQ(forum->pageBrowses[0].mode, 2);
    EXPECT_EQ(forum->pageBrowses[1].mode, 1);
    EXPECT_EQ(forum->pageBrowses[1].userId, 42);
    EXPECT_EQ(forum->pageBrowses[1].forumIds, (QList<qint64>{kBoard, kOtherBoard}));

    QSignalSpy refreshed(page.get(), &QEVTopicModel::didRefreshWithTopicArray);
    auto body = std::make_shared<QEVForumHomepageProtocol>();
    body->topics = TopicList{mark(58, SyncOperation::None)};
    postReply(QEVNotifyUserPageBrowse, forum->lastTicket(0x4115), body);
    ASSERT_EQ(refreshed.count(), 1);
    EXPECT_EQ(ids(page->topicArray()), (QList<qint64>{58, 57}));

    const auto detail = QEVTopicModel::withTopicId(56, kBoard);
    ASSERT_TRUE(detail->topic());
    EXPECT_EQ(detail->topic()->aId, 56);
    const qsizetype sent = forum->requests.size();
    detail->fetchRefreshTopics();
    detail->fetchLoadMoreTopics();
    EXPECT_FALSE(detail->isOperating());
    EXPECT_EQ(forum->requests.size(), sent);
}

// A like is stored once, by the model that gave it, and every open topic list re-reads; a
// refused like stores nothing and is reported.
TEST_F(QEVTopicModelTest, ALikeIsStoredOnceAndEveryModelRereads) {
    storeTopics({topic(58), topic(57)});
    const auto feed = QEVTopicModel::withForumId(kBoard);
    forum->connected = false;
    feed->fetchRefreshTopics();
    forum->connected = true;
    const auto detail = QEVTopicModel::withTopicId(58, kBoard);
    QSignalSpy feedLiked(feed.get(), &QEVTopicModel::didPublishLike);
    QSignalSpy detailLiked(detail.get(), &QEVTopicModel::didPublishLike);
    QSignalSpy failed(feed.get(), &QEVTopicModel::operationFailed);

    detail->likeTopic(detail->topic());
    ASSERT_EQ(forum->likes.size(), 1);
    EXPECT_EQ(forum->likes[0], qMakePair(kBoard, qint64(58)));
    postReply(QEVNotifyPublicLike, forum->lastTicket(0x4109));
    EXPECT_EQ(feedLiked.count(), 1);
    EXPECT_EQ(detailLiked.count(), 1);
    const auto likes = store().queryLikesWithTopicId(58);
    ASSERT_EQ(likes.size(), 1);
    EXPECT_EQ(likes[0]->author, m_userId);
    EXPECT_EQ(likes[0]->authorName, QStringLiteral("李明妈妈"));
    EXPECT_EQ(detail->topic()->likes.size(), 1);
    EXPECT_EQ(feed->topicArray().first()->likes.size(), 1);

    feed->likeTopic(feed->topicArray().at(1));
    postRefusal(QEVNotifyPublicLikeFailed, forum->lastTicket(0x4109), QStringLiteral("已赞过"));
    EXPECT_TRUE(store().queryLikesWithTopicId(57).isEmpty());
    EXPECT_EQ(feedLiked.count(), 1);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(1).value<Operation>(), Operation::Like);

    detail->deleteLikeTopic(detail->topic());
    QSignalSpy feedUnliked(feed.get(), &QEVTopicModel::didDeleteLike);
    postReply(QEVNotifyDeleteLike, forum->lastTicket(0x4131));
    EXPECT_TRUE(store().queryLikesWithTopicId(58).isEmpty());
    EXPECT_EQ(feedUnliked.count(), 1);
    EXPECT_TRUE(feed->topicArray().first()->likes.isEmpty());
}

TEST_F(QEVTopicModelTest, TheLikeNameCarriesTheRelationExceptForTeachers) {
    const struct {
        qint8 role;
        qint8 relation;
        const char* name;
    } cases[] = {
        {2, 2, "李明妈妈"},
        {2, 1, "李明爸爸"},
        {2, 9, "李明家长"},
        {1, 2, "李明"},
    };
    for (const auto& c : cases) {
        QEVSetting::sharedSetting()->setRole(c.role);
        QEVSetting::sharedSetting()->setRelation(c.relation);
        EXPECT_EQ(QEVTopicModel::likeOfSignedInUser(3)->authorName, QString::fromUtf8(c.name))
            << int(c.role) << " " << int(c.relation);
    }
}

// Writes wait in request order, each reply applying to its own request: two comments sent
// before either reply are stored under their own ids; a refusal removes only its entry.
TEST_F(QEVTopicModelTest, EachReplyAppliesToItsOwnWrite) {
    storeTopics({topic(58, kBoard, kTeacher, {77})});
    const auto detail = QEVTopicModel::withTopicId(58, kBoard);
    QSignalSpy published(detail.get(), &QEVTopicModel::didPublishComment);
    QSignalSpy failed(detail.get(), &QEVTopicModel::operationFailed);

    auto onTopic = comment(0, 58, QStringLiteral("第一条"));
    onTopic->author = m_userId;
    auto answer = comment(77, 58, QStringLiteral("回复"));
    answer->author = m_userId;
    answer->replier = kTeacher;
    answer->replyName = QStringLiteral("王老师");
    auto third = comment(0, 58, QStringLiteral("第三条"));
    detail->replyCommentWithComment(onTopic);
    const quint64 first = forum->lastTicket(0x4107);
    detail->replyCommentWithComment(answer);
    const quint64 second = forum->lastTicket(0x4107);
    detail->replyCommentWithComment(third);
    const quint64 refusedTicket = forum->lastTicket(0x4107);
    ASSERT_EQ(forum->comments.size(), 3);
    EXPECT_EQ(forum->comments[0].commentId, 0);
    EXPECT_EQ(forum->comments[1].commentId, 77);
    EXPECT_EQ(forum->comments[0].forumId, kBoard);

    const auto newId = [](qint64 id) {
        auto body = std::make_shared<QEVForumPublishCommentProtocol>();
        body->commentId = id;
        return body;
    };
    postReply(QEVNotifyPublicComment, first, newId(100));
    postRefusal(QEVNotifyPublicCommentFailed, refusedTicket, QStringLiteral("评论太频繁"));
    postReply(QEVNotifyPublicComment, second, newId(101));
    // Another model's reply is not this model's.
    postReply(QEVNotifyPublicComment, first + 1000, newId(102));

    EXPECT_EQ(published.count(), 2);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(1).value<Operation>(), Operation::PublishComment);
    EXPECT_EQ(failed.at(0).at(2).toString(), QStringLiteral("评论太频繁"));
    EXPECT_EQ(commentIds(detail->topic()), (QList<qint64>{77, 100, 101}));
    const auto stored = store().queryTopicWithId(58)->comments();
    EXPECT_EQ(stored[1]->content, QStringLiteral("第一条"));
    EXPECT_EQ(stored[2]->content, QStringLiteral("回复"));
    EXPECT_EQ(stored[2]->replier, kTeacher);
    EXPECT_EQ(stored[2]->replyName, QStringLiteral("王老师"));

    // A deletion that times out is reported and leaves the store as it was.
    detail->deleteComment(stored[1]);
    timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(1).at(1).value<Operation>(), Operation::DeleteComment);
    EXPECT_EQ(commentIds(store().queryTopicWithId(58)), (QList<qint64>{77, 100, 101}));
    // Offline, nothing is sent and the screen hears why.
    forum->connected = false;
    detail->deleteComment(stored[1]);
    ASSERT_EQ(failed.count(), 3);
    EXPECT_EQ(failed.at(2).at(2).toString(), QString::fromUtf8(QEVTopicModel::kNotSentText));
}

// A granted deletion leaves the store; the topic's own page keeps showing its topic, a feed
// re-reads its window.
TEST_F(QEVTopicModelTest, DeletionsLeaveTheStoreAndTheListsReread) {
    storeTopics({topic(58, kBoard, kTeacher, {9}), topic(57), topic(56)});
    const auto feed = QEVTopicModel::withForumId(kBoard);
    forum->connected = false;
    feed->fetchRefreshTopics();
    forum->connected = true;
    const auto detail = QEVTopicModel::withTopicId(58, kBoard);
    QSignalSpy feedDeleted(feed.get(), &QEVTopicModel::didDeleteTopic);
    QSignalSpy detailDeleted(detail.get(), &QEVTopicModel::didDeleteTopic);
    QSignalSpy commentGone(detail.get(), &QEVTopicModel::didDeleteComment);

    detail->deleteComment(detail->topic()->comments().first());
    EXPECT_EQ(forum->deletedComments, QList<qint64>{9});
    postReply(QEVNotifyDeleteComment, forum->lastTicket(0x4113));
    EXPECT_EQ(commentGone.count(), 1);
    EXPECT_TRUE(detail->topic()->comments().isEmpty());

    detail->deleteTopic(detail->topic());
    postReply(QEVNotifyDeleteTopic, forum->lastTicket(0x4111));
    EXPECT_EQ(detailDeleted.count(), 1);
    EXPECT_EQ(feedDeleted.count(), 0);
    EXPECT_FALSE(store().queryTopicWithId(58));
    ASSERT_TRUE(detail->topic());
    EXPECT_EQ(detail->topic()->aId, 58);

    feed->deleteTopic(feed->topicArray().last());
    postReply(QEVNotifyDeleteTopic, forum->lastTicket(0x4111));
    EXPECT_EQ(feedDeleted.count(), 1);
    EXPECT_EQ(ids(feed->topicArray()), QList<qint64>{57});
}

// A published topic refreshes the feed of its board and tells the screen at once; a busy feed
// only tells. A banned word reaches every live model; a refused cover is reported with the
// server's text.
TEST_F(QEVTopicModelTest, PublishedTopicsBannedWordsAndCovers) {
    const auto feed = QEVTopicModel::withForumId(kBoard);
    const auto other = QEVTopicModel::withForumId(kOtherBoard);
    QSignalSpy told(feed.get(), &QEVTopicModel::didPublishTopic);
    QSignalSpy otherTold(other.get(), &QEVTopicModel::didPublishTopic);
    QSignalSpy refreshed(feed.get(), &QEVTopicModel::didRefreshWithTopicArray);

    QEVClaimedReply published;
    published.ticket = 1;
    published.reply = std::make_shared<QEVForumPublishTopicProtocol>();
    published.forumId = kBoard;
    QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(QEVNotifyPublicTopic),
                                                       published);
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(otherTold.count(), 0);
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_EQ(forum->browses.size(), 1);
    QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(QEVNotifyPublicTopic),
                                                       published);
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(forum->browses.size(), 1);

    QSignalSpy alerts(feed.get(), &QEVTopicModel::alertMessage);
    QSignalSpy otherAlerts(other.get(), &QEVTopicModel::alertMessage);
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVForumPublishTopicSensitiveWordNotify), QStringLiteral("坏词"));
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(otherAlerts.count(), 1);
    EXPECT_EQ(alerts.at(0).at(0).toString(), QStringLiteral("内容包含敏感词（坏词）,发送失败。"));

    QSignalSpy failed(other.get(), &QEVTopicModel::operationFailed);
    other->changeForumBgImage(QByteArray("RIFF"));
    EXPECT_EQ(forum->forumCovers, QList<qint64>{kOtherBoard});
    postRefusal(QEVNotifyChangeForumBgImageFailed, forum->lastTicket(0x4117),
                QStringLiteral("只有管理员可以更换封面"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(1).value<Operation>(), Operation::ForumCover);
    EXPECT_EQ(failed.at(0).at(2).toString(), QStringLiteral("只有管理员可以更换封面"));
    other->changeHomepageBGImage(QByteArray("RIFF"));
    postReply(QEVNotifyChangeHomePageBgImage, forum->lastTicket(0x4125));
    timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    EXPECT_EQ(failed.count(), 1);
}

// A profile reaches only the model that asked for it.
TEST_F(QEVTopicModelTest, AProfileReachesItsRequesterOnly) {
    const auto page = QEVTopicModel::withUserId(42);
    const auto other = QEVTopicModel::withUserId(43);
    QSignalSpy got(page.get(), &QEVTopicModel::didGetUserInfo);
    QSignalSpy otherGot(other.get(), &QEVTopicModel::didGetUserInfo);
    page->getUserInfo(42);
    QEVSetting::ProfileData profile;
    profile.ticket = forum->lastTicket(0x1237);
    profile.user = QEVUserInfo{42, QStringLiteral("张三"), QStringLiteral("a#b"),
                               QStringLiteral("http://cover/42.webp")};
    QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(QEVNotifyGetUserInfo),
                                                       profile);
    ASSERT_EQ(got.count(), 1);
    EXPECT_EQ(otherGot.count(), 0);
    ASSERT_TRUE(page->userInfo());
    EXPECT_EQ(page->userInfo()->userId, 42);
    EXPECT_FALSE(other->userInfo());
}

// After a refused or unanswered write the server is asked for its topic, and every list shows
// what it said: a topic it no longer has leaves the store and the feed, and the detail hears it
// is gone; one it still has is stored whole, without what it no longer holds. A banned word and
// a write that never left ask nothing.
TEST_F(QEVTopicModelTest, AFailedWriteLooksAtItsTopicAndEveryListShowsWhatTheServerSaid) {
    storeTopics({topic(58, kBoard, kTeacher, {9, 10}), topic(57)});
    const auto feed = QEVTopicModel::withForumId(kBoard);
    forum->connected = false;
    feed->fetchRefreshTopics();
    forum->connected = true;
    const auto detail = QEVTopicModel::withTopicId(58, kBoard);
    QSignalSpy detailChecked(detail.get(), &QEVTopicModel::didCheckTopic);
    QSignalSpy feedChecked(feed.get(), &QEVTopicModel::didCheckTopic);

    // A deletion refused because the topic is gone: the detail and the feed hear it.
    detail->deleteTopic(detail->topic());
    postRefusal(QEVNotifyDeleteTopicFailed, forum->lastTicket(0x4111), QStringLiteral("内容不存在"));
    ASSERT_EQ(forum->topicRequests.size(), 1);
    EXPECT_EQ(forum->topicRequests.last().topicIds, QList<qint64>{58});
    replyTopics(forum->lastTicket(0x4121), {});
    ASSERT_EQ(detailChecked.count(), 1);
    EXPECT_EQ(detailChecked.at(0).at(1).toLongLong(), 58);
    EXPECT_FALSE(detailChecked.at(0).at(2).toBool());
    EXPECT_EQ(feedChecked.count(), 1);
    EXPECT_FALSE(store().queryTopicWithId(58));
    EXPECT_EQ(ids(feed->topicArray()), QList<qint64>{57});

    // A like not answered: the topic as the server has it now, comment 9 gone and its like in.
    feed->likeTopic(feed->topicArray().first());
    timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    ASSERT_EQ(forum->topicRequests.size(), 2);
    auto served = topic(57, kBoard, kTeacher, {11});
    auto like = std::make_shared<QEVLike>();
    like->topicId = 57;
    like->author = m_userId;
    served->likes = {like};
    replyTopics(forum->lastTicket(0x4121), {served});
    ASSERT_EQ(feedChecked.count(), 2);
    EXPECT_TRUE(feedChecked.at(1).at(2).toBool());
    EXPECT_EQ(commentIds(feed->topicArray().first()), QList<qint64>{11});
    EXPECT_EQ(feed->topicArray().first()->likes.size(), 1);

    // A look that fails changes nothing; a banned word and an offline like ask nothing.
    feed->deleteComment(feed->topicArray().first()->comments().first());
    postRefusal(QEVNotifyDeleteCommentFailed, forum->lastTicket(0x4113), QStringLiteral("无权删除"));
    ASSERT_EQ(forum->topicRequests.size(), 3);
    postRefusal(QEVNotifyGetTopicFailed, forum->lastTicket(0x4121), QStringLiteral("稍后再试"));
    EXPECT_EQ(feedChecked.count(), 2);
    EXPECT_EQ(commentIds(store().queryTopicWithId(57)), QList<qint64>{11});
    auto banned = comment(0, 57, QStringLiteral("敏感"));
    feed->replyCommentWithComment(banned);
    postRefusal(QEVNotifyPublicCommentFailed, forum->lastTicket(0x4107), QStringLiteral("敏感"), 3);
    forum->connected = false;
    feed->likeTopic(feed->topicArray().first());
    EXPECT_EQ(forum->topicRequests.size(), 3);
}

// A comment that did not go is offered again for its topic or answer: at once when it could not
// be sent or was refused, until one goes. One whose reply did not come is dropped once its
// topic shows it after all, and kept while the topic does not.
TEST_F(QEVTopicModelTest, ACommentThatDidNotGoIsOfferedAgainUntilItGoesOrShows) {
    storeTopics({topic(58, kBoard, kTeacher, {77})});
    const auto detail = QEVTopicModel::withTopicId(58, kBoard);
    const auto mine = [this](qint64 answered, const QString& text) {
        auto c = comment(answered, 58, text);
        c->author = m_userId;
        return c;
    };

    forum->connected = false;
    detail->replyCommentWithComment(mine(0, QStringLiteral("明天见")));
    EXPECT_EQ(detail->unsentCommentText(58, 0), QStringLiteral("明天见"));
    EXPECT_TRUE(detail->unsentCommentText(58, 77).isEmpty());
    EXPECT_TRUE(forum->topicRequests.isEmpty());
    forum->connected = true;
    detail->replyCommentWithComment(mine(77, QStringLiteral("好的")));
    postRefusal(QEVNotifyPublicCommentFailed, forum->lastTicket(0x4107), QStringLiteral("太频繁"));
    EXPECT_EQ(detail->unsentCommentText(58, 77), QStringLiteral("好的"));
    replyTopics(forum->lastTicket(0x4121), {topic(58, kBoard, kTeacher, {77})});
    EXPECT_EQ(detail->unsentCommentText(58, 77), QStringLiteral("好的"));

    // Sent again in other words: it went, and nothing is offered for the topic any more.
    detail->replyCommentWithComment(mine(0, QStringLiteral("明天九点见")));
    auto granted = std::make_shared<QEVForumPublishCommentProtocol>();
    granted->commentId = 80;
    postReply(QEVNotifyPublicComment, forum->lastTicket(0x4107), granted);
    EXPECT_TRUE(detail->unsentCommentText(58, 0).isEmpty());

    // Not answered: offered, until the topic shows it with a newer id than any it had.
    detail->replyCommentWithComment(mine(77, QStringLiteral("好的")));
    timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    EXPECT_EQ(detail->unsentCommentText(58, 77), QStringLiteral("好的"));
    auto served = topic(58, kBoard, kTeacher, {77, 80});
    auto landed = mine(81, QStringLiteral("好的"));
    landed->replier = kTeacher;
    QList<std::shared_ptr<QEVComment>> comments = served->comments();
    comments << landed;
    served->setComments(comments);
    replyTopics(forum->lastTicket(0x4121), {served});
    EXPECT_TRUE(detail->unsentCommentText(58, 77).isEmpty());
}
