// The class boards of a signed-in parent against the local service, with a teacher writing on a
// bare connection of its own: notices and their counters, refreshes that store what changed,
// comments and likes kept in step with their replies, and exchanges that end when the server
// stays silent or the connection is cut.
#include "e2e/ClientCore.h"

#include "connection/QEVForumRequests.h"
#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVNotice.h"
#include "foundation/FalenConfig.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QDir>
#include <QSignalSpy>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using falen::devserver::test::RawClient;
using falen::devserver::test::ask;
using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

const QString kPhone = QStringLiteral("13900000001");
const QString kPassword = QStringLiteral("demo1234");
constexpr qint64 kMe = 3001;
constexpr qint64 kBoard = 101;

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

// The class teacher on a bare connection.
std::unique_ptr<RawClient> teacher(const DevServer& server) {
    return falen::devserver::test::signedInClient(server.tcpPort(), 2001,
                                                  QStringLiteral("teacher2001"));
}

std::optional<qint64> publish(RawClient& client, const QString& text) {
    QEVForumPublishTopicProtocol topic;
    topic.forumId = kBoard;
    topic.text = text;
    return ask(client, 0x4105, topic, 0x4106, false);
}

bool like(RawClient& client, qint64 topicId) {
    QEVMessagePacket packet = RawClient::request(0x4109);
    packet.appendLong(kBoard);
    packet.appendLong(topicId);
    client.send(packet);
    while (std::optional<QEVMessagePacket> reply = client.next()) {
        if (reply->readShort() == 0x4110)
            return reply->readShort() == 0;
    }
    return false;
}

// Refreshes a board feed and waits for the page.
std::optional<QEVTopicModel::TopicList> refresh(QEVTopicModel& model, int waitMs = 10000) {
    QSignalSpy refreshed(&model, &QEVTopicModel::didRefreshWithTopicArray);
    model.fetchRefreshTopics();
    if (!QTest::qWaitFor([&] { return refreshed.count() > 0; }, waitMs))
        return std::nullopt;
    return refreshed.at(0).at(1).value<std::optional<QEVTopicModel::TopicList>>().value_or(
        QEVTopicModel::TopicList());
}

// The newest topic of the board written by `author`, as the parent's store holds it.
std::shared_ptr<QEVForumTopic> storedTopicOf(qint64 author) {
    const auto topics = store().queryTopics(QEVSQLiteHandler::TopicsOf::Forum, kBoard,
                                            QEVSQLiteHandler::TopicRange::newest(50));
    for (const auto& topic : topics) {
        if (topic->author == author)
            return topic;
    }
    return nullptr;
}

std::shared_ptr<QEVComment> commentOn(qint64 topicId, const QString& text) {
    auto comment = std::make_shared<QEVComment>();
    comment->topicId = topicId;
    comment->author = kMe;
    comment->authorName = QStringLiteral("李明妈妈");
    comment->content = text;
    comment->time = QDateTime::currentDateTime();
    return comment;
}

} // namespace

// A fresh sign-in has the boards in the store before the shell is built; the teacher's topic and
// the comment on the parent's own topic raise the counters of the board; a refresh stores every
// topic with its comment and like and clears the board's topic notices.
TEST(ClassBoardTrafficTest, TheTeachersWritingReachesTheParentsBoard) {
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    QList<qint64> boardsAtShell;
    core.router.onMainPage = [&] {
        for (const auto& board : store().queryForums())
            boardsAtShell << board->forumId;
        for (const auto& board : QEVForumModel::shareForumModel()->forumArray())
            boardsAtShell << board->forumId;
    };
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    EXPECT_EQ(boardsAtShell, (QList<qint64>{kBoard, kBoard}));

    // The parent posts; the teacher comments on it, posts a topic of its own and likes.
    QEVForumPublishTopicProtocol own;
    own.forumId = kBoard;
    own.text = QStringLiteral("李明的画");
    ASSERT_NE(QEVMessageHandler::handler()->forumRequests().publicTopic(own), 0u);
    auto writer = teacher(server);
    ASSERT_TRUE(writer);
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x4106); }, 5000));
    // The teacher finds the parent's topic as the parent's own refresh stores it.
    auto feed = QEVTopicModel::withForumId(kBoard);
    ASSERT_TRUE(refresh(*feed));
    const auto mine = storedTopicOf(kMe);
    ASSERT_TRUE(mine);
    QEVForumPublishCommentProtocol comment;
    comment.forumId = kBoard;
    comment.topicId = mine->aId;
    comment.text = QStringLiteral("画得真好");
    const auto commentId = ask(*writer, 0x4107, comment, 0x4108, true);
    ASSERT_TRUE(commentId);
    ASSERT_TRUE(like(*writer, mine->aId));
    ASSERT_TRUE(publish(*writer, QStringLiteral("明天带水彩笔")));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return notices->unReadCommentCountWithForumId(kBoard) == 1 &&
                   notices->unReadTopicCountWithForumId(kBoard) == 1;
        },
        5000))
        << notices->unReadCommentNoticeCount() << " " << notices->unReadTopicNoticeCount();
    EXPECT_EQ(notices->unReadNoticeCount(), 2);
    EXPECT_EQ(notices->unReadCommentNoticeCountFrom(kBoard), 1);
    ASSERT_EQ(notices->unReadCommentNoticesWithForumId(kBoard).size(), 1);
    EXPECT_EQ(notices->unReadCommentNoticesWithForumId(kBoard).first()->followerID, 2001);

    const auto page = refresh(*feed);
    ASSERT_TRUE(page);
    const auto theirs = storedTopicOf(2001);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->content(), QStringLiteral("明天带水彩笔"));
    const auto stored = store().queryTopicWithId(mine->aId);
    ASSERT_EQ(stored->comments().size(), 1);
    EXPECT_EQ(stored->comments().first()->aId, *commentId);
    ASSERT_EQ(stored->likes.size(), 1);
    EXPECT_EQ(stored->likes.first()->author, 2001);
    EXPECT_EQ(feed->topicArray().size(), 2);
    EXPECT_EQ(notices->unReadTopicNoticeCount(), 0);
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 1);
}

// A topic whose four pictures the service moved to other addresses keeps four pictures, the new
// ones, when a refresh stores it again.
TEST(ClassBoardTrafficTest, ATopicStoredAgainKeepsItsOwnPictures) {
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    auto writer = teacher(server);
    ASSERT_TRUE(writer);
    QEVForumPublishTopicProtocol four;
    four.forumId = kBoard;
    four.text = QStringLiteral("春游照片");
    for (char i = '1'; i <= '4'; ++i) {
        four.imageSuffixs << QStringLiteral("jpg");
        four.image << QByteArray("picture ") + i;
    }
    ASSERT_TRUE(ask(*writer, 0x4105, four, 0x4106, false));
    auto feed = QEVTopicModel::withForumId(kBoard);
    ASSERT_TRUE(refresh(*feed));
    const auto stored = storedTopicOf(2001);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->imgUrl.size(), 4);

    {
        SQLite::Database state(
            QDir(server.dataDirectory()).filePath(QStringLiteral("devserver.sqlite")).toStdString(),
            SQLite::OPEN_READWRITE);
        state.exec("UPDATE board_pictures SET thumb = '/moved' || thumb, "
                   "full_url = '/moved' || full_url");
    }
    ASSERT_TRUE(refresh(*feed));
    const auto again = store().queryTopicWithId(stored->aId);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->imgUrl.size(), 4);
    ASSERT_EQ(again->thumbUrl.size(), 4);
    for (const QString& address : again->imgUrl + again->thumbUrl)
        EXPECT_TRUE(address.contains(QLatin1String("/moved/"))) << qPrintable(address);
}

// With every reply slowed down, a second comment sent before the first reply is stored once under
// its own id; a refused like stores nothing and is reported.
TEST(ClassBoardTrafficTest, SlowRepliesMeetTheirOwnRequests) {
    DevServer server{{QStringLiteral("--delay-ms"), QStringLiteral("150"),
                      QStringLiteral("--refuse"), QStringLiteral("0x4109:0x4110:1:暂时不能点赞")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    auto writer = teacher(server);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(publish(*writer, QStringLiteral("家长会通知")));
    auto feed = QEVTopicModel::withForumId(kBoard);
    ASSERT_TRUE(refresh(*feed));
    const auto topic = storedTopicOf(2001);
    ASSERT_TRUE(topic);

    const auto detail = QEVTopicModel::withTopicId(topic->aId, kBoard);
    QSignalSpy published(detail.get(), &QEVTopicModel::didPublishComment);
    QSignalSpy failed(detail.get(), &QEVTopicModel::operationFailed);
    detail->replyCommentWithComment(commentOn(topic->aId, QStringLiteral("收到")));
    detail->replyCommentWithComment(commentOn(topic->aId, QStringLiteral("准时到")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() == 2; }, 5000));
    const auto comments = store().queryTopicWithId(topic->aId)->comments();
    ASSERT_EQ(comments.size(), 2);
    EXPECT_NE(comments[0]->aId, comments[1]->aId);
    EXPECT_EQ(comments[0]->content, QStringLiteral("收到"));
    EXPECT_EQ(comments[1]->content, QStringLiteral("准时到"));
    EXPECT_EQ(detail->topic()->comments().size(), 2);

    detail->likeTopic(detail->topic());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 5000));
    EXPECT_EQ(failed.at(0).at(2).toString(), QStringLiteral("暂时不能点赞"));
    EXPECT_TRUE(store().queryLikesWithTopicId(topic->aId).isEmpty());
}

// A browse the server never answers ends at the timeout, and the connection starts again so that
// no late reply is taken for a later request; one under way when the connection is cut ends at
// once, and the write cut with it is reported.
TEST(ClassBoardTrafficTest, SilentServerAndCutConnectionEndTheExchange) {
    DevServer server{{QStringLiteral("--unanswered"), QStringLiteral("0x4103"),
                      QStringLiteral("--drop-after-frames"), QStringLiteral("1:0x4109")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    FalenConfig::instance().set(QStringLiteral("forum/replyTimeoutMs"), QStringLiteral("300"));
    auto feed = QEVTopicModel::withForumId(kBoard);
    ASSERT_TRUE(refresh(*feed, 5000)) << "the timeout ends the refresh";
    EXPECT_FALSE(feed->isOperating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.count(0x1102) == 2; }, 10000))
        << "signed in again after the lost reply";

    FalenConfig::instance().set(QStringLiteral("forum/replyTimeoutMs"), QStringLiteral("60000"));
    QSignalSpy refreshed(feed.get(), &QEVTopicModel::didRefreshWithTopicArray);
    QSignalSpy failed(feed.get(), &QEVTopicModel::operationFailed);
    feed->fetchRefreshTopics();
    ASSERT_TRUE(feed->isOperating());
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = 1;
    // The like's request cuts the connection.
    feed->likeTopic(topic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed.count() == 1; }, 5000));
    EXPECT_FALSE(feed->isOperating());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(1).value<QEVTopicModel::Operation>(), QEVTopicModel::Operation::Like);
    FalenConfig::instance().set(QStringLiteral("forum/replyTimeoutMs"), QString());
}

// The service loses three board replies in a row. Each time the reply is overdue the connection
// starts again, so that no later reply is taken for the lost one: the fourth request gets its own
// answer and the feed loads.
TEST(ClassBoardTrafficTest, AfterLostRepliesTheNextRequestGetsItsOwnAnswer) {
    DevServer server{{QStringLiteral("--unanswered"), QStringLiteral("0x4103"),
                      QStringLiteral("--unanswered-times"), QStringLiteral("3")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    FalenConfig::instance().set(QStringLiteral("forum/replyTimeoutMs"), QStringLiteral("4000"));
    FalenConfig::instance().set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("1000"));
    // Restarts for lost replies back off; here the back-off is short.
    FalenConfig::instance().set(QStringLiteral("server/unansweredRestartMs"),
                                QStringLiteral("100"));
    auto feed = QEVTopicModel::withForumId(kBoard);
    QSignalSpy failed(feed.get(), &QEVTopicModel::browseFailed);
    for (int lost = 1; lost <= 3; ++lost) {
        ASSERT_TRUE(refresh(*feed)) << lost;
        ASSERT_EQ(failed.count(), lost);
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.count(0x1102) == lost + 1; }, 10000))
            << "signed in again after the lost reply " << lost;
    }

    // The teacher writes meanwhile: the fourth answer brings it.
    auto writer = teacher(server);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(publish(*writer, QStringLiteral("第四次才到")));
    ASSERT_TRUE(refresh(*feed));
    EXPECT_EQ(failed.count(), 3);
    const auto theirs = storedTopicOf(2001);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->content(), QStringLiteral("第四次才到"));
    FalenConfig::instance().set(QStringLiteral("forum/replyTimeoutMs"), QString());
    FalenConfig::instance().set(QStringLiteral("server/replyTimeoutMs"), QString());
    FalenConfig::instance().set(QStringLiteral("server/unansweredRestartMs"), QString());
}
