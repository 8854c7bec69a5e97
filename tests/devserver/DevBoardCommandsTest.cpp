// The local service's class boards as a running process: the board list with the user's role and
// the stored cover, received pictures served over HTTP at the addresses it hands out, what a
// board's manager may delete, requests it is told to leave unanswered, and the comment the fixture
// has a neighbour post after the author signs in.
#include "devserver/DevRawClient.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumListProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

using falen::devserver::test::RawClient;
using falen::test::DevServer;

namespace {

constexpr qint64 kClass = 101;
constexpr qint64 kOtherClass = 102;

std::unique_ptr<RawClient> signIn(const DevServer& server, qint64 userId, const QString& password)
{
    return falen::devserver::test::signedInClient(server.tcpPort(), userId, password);
}

// The reply of `replyCode` to the codec's request, after its result code; nothing when none came
// within the wait.
std::optional<QEVMessagePacket> ask(RawClient& client, qint16 command, const QEVProtocol& codec,
                                    qint16 replyCode, qint16* result, int waitMs = 5000)
{
    QEVMessagePacket packet = RawClient::request(command);
    codec.clientPackImpl(packet);
    client.send(packet);
    while (std::optional<QEVMessagePacket> reply = client.next(waitMs)) {
        if (reply->readShort() != replyCode)
            continue;
        *result = reply->readShort();
        return reply;
    }
    return std::nullopt;
}

QList<std::shared_ptr<QEVForum>> boards(RawClient& client)
{
    qint16 result = -1;
    auto reply = ask(client, 0x4101, QEVProtocol(), 0x4102, &result);
    QEVForumListProtocol list;
    if (reply && result == 0)
        list.clientUnpackImpl(*reply);
    return list.forums.value_or(QList<std::shared_ptr<QEVForum>>());
}

QByteArray fetch(const QString& address, int* status)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) << qPrintable(address);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

} // namespace

TEST(DevBoardCommandsTest, ManagersCoversAndPicturesOverHttp)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    const auto manager = signIn(server, 2001, QStringLiteral("teacher2001"));
    const auto parent = signIn(server, 3001, QStringLiteral("demo1234"));
    const auto otherParent = signIn(server, 3002, QStringLiteral("parent3002"));
    ASSERT_TRUE(manager && parent && otherParent);

    // Roles: the fixture names 2001 the manager of both classes, the parents are members.
    const auto managed = boards(*manager);
    ASSERT_EQ(managed.size(), 2);
    EXPECT_EQ(managed.at(0)->role, 2);
    EXPECT_EQ(managed.at(1)->role, 2);
    const auto member = boards(*parent);
    ASSERT_EQ(member.size(), 1);
    EXPECT_EQ(member.at(0)->forumId, kClass);
    EXPECT_EQ(member.at(0)->role, 1);
    EXPECT_TRUE(member.at(0)->backgroundImage.isEmpty());

    // A member may not change the cover; the manager's cover is listed and served.
    QEVForumChangeBGImageProtocol cover;
    cover.forumId = kClass;
    cover.imageSuffix = QStringLiteral("webp");
    cover.image = QByteArray("RIFF-cover-bytes");
    qint16 result = -1;
    ASSERT_TRUE(ask(*parent, 0x4117, cover, 0x4118, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(ask(*manager, 0x4117, cover, 0x4118, &result));
    EXPECT_EQ(result, 0);
    const QString coverAddress = boards(*parent).value(0)->backgroundImage;
    EXPECT_TRUE(coverAddress.startsWith(
        QStringLiteral("http://127.0.0.1:%1/board-files/").arg(server.httpPort())))
        << qPrintable(coverAddress);
    int status = 0;
    EXPECT_EQ(fetch(coverAddress, &status), cover.image);
    EXPECT_EQ(status, 200);
    fetch(QStringLiteral("http://127.0.0.1:%1/board-files/none.webp").arg(server.httpPort()),
          &status);
    EXPECT_EQ(status, 404);

    // A parent's topic with a picture and a comment of the other parent.
    QEVForumPublishTopicProtocol publish;
    publish.forumId = kClass;
    publish.text = QStringLiteral("运动会照片");
    publish.imageSuffixs = {QStringLiteral("webp")};
    publish.image = {QByteArray("RIFF-picture-bytes")};
    ASSERT_TRUE(ask(*parent, 0x4105, publish, 0x4106, &result));
    QEVForumBrowseProtocol browse;
    browse.forumId = kClass;
    browse.mode = 1;
    auto changes = ask(*parent, 0x4103, browse, 0x4104, &result);
    ASSERT_TRUE(changes);
    browse.clientUnpackImpl(*changes);
    ASSERT_TRUE(browse.topics && !browse.topics->isEmpty());
    const qint64 topicId = browse.topics->first()->aId;
    QEVForumGetTopicProtocol get;
    get.topicIds = {topicId};
    auto full = ask(*parent, 0x4121, get, 0x4122, &result);
    ASSERT_TRUE(full);
    get.clientUnpackImpl(*full);
    ASSERT_TRUE(get.topics && get.topics->size() == 1);
    ASSERT_EQ(get.topics->first()->imgUrl.size(), 1);
    EXPECT_EQ(fetch(get.topics->first()->imgUrl.first(), &status), publish.image.first());
    EXPECT_EQ(fetch(get.topics->first()->thumbUrl.first(), &status), publish.image.first());
    // Served to whoever names it, so named by 128 random bits; the topic's id names nothing.
    const QRegularExpression unguessable(QStringLiteral("/board-files/[0-9a-f]{32}\\.webp$"));
    EXPECT_TRUE(unguessable.match(get.topics->first()->imgUrl.first()).hasMatch())
        << qPrintable(get.topics->first()->imgUrl.first());
    EXPECT_TRUE(unguessable.match(coverAddress).hasMatch()) << qPrintable(coverAddress);
    for (const QString& guess :
         {QStringLiteral("picture-%1-0.webp"), QStringLiteral("thumb-%1-0.webp")}) {
        fetch(QStringLiteral("http://127.0.0.1:%1/board-files/").arg(server.httpPort())
                  + guess.arg(topicId),
              &status);
        EXPECT_EQ(status, 404) << qPrintable(guess);
    }

    QEVForumPublishCommentProtocol comment;
    comment.forumId = kClass;
    comment.topicId = topicId;
    comment.text = QStringLiteral("拍得真好");
    auto commented = ask(*otherParent, 0x4107, comment, 0x4108, &result);
    ASSERT_TRUE(commented);
    comment.clientUnpackImpl(*commented);

    // Neither parent may delete the other's writing; the manager deletes both.
    QEVForumDeleteCommentProtocol dropComment;
    dropComment.commentId = comment.commentId;
    QEVForumDeletePublishProtocol dropTopic;
    dropTopic.topicId = topicId;
    ASSERT_TRUE(ask(*parent, 0x4113, dropComment, 0x4114, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(ask(*otherParent, 0x4111, dropTopic, 0x4112, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(ask(*manager, 0x4113, dropComment, 0x4114, &result));
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(ask(*manager, 0x4111, dropTopic, 0x4112, &result));
    EXPECT_EQ(result, 0);
    // Gone for good: deleting again is refused.
    ASSERT_TRUE(ask(*manager, 0x4111, dropTopic, 0x4112, &result));
    EXPECT_EQ(result, 1);

    // A manager of one board has no rights on another: 2002 manages 102 only.
    const auto otherManager = signIn(server, 2002, QStringLiteral("teacher2002"));
    ASSERT_TRUE(otherManager);
    EXPECT_EQ(boards(*otherManager).value(0)->forumId, kOtherClass);
    publish.image.clear();
    publish.imageSuffixs.clear();
    ASSERT_TRUE(ask(*parent, 0x4105, publish, 0x4106, &result));
    changes = ask(*parent, 0x4103, browse, 0x4104, &result);
    ASSERT_TRUE(changes);
    browse.clientUnpackImpl(*changes);
    dropTopic.topicId = browse.topics->first()->aId;
    ASSERT_TRUE(ask(*otherManager, 0x4111, dropTopic, 0x4112, &result));
    EXPECT_EQ(result, 1);
}

TEST(DevBoardCommandsTest, UnansweredRequestsAreReadAndDropped)
{
    DevServer server({QStringLiteral("--unanswered"), QStringLiteral("0x4103")});
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    const auto parent = signIn(server, 3001, QStringLiteral("demo1234"));
    ASSERT_TRUE(parent);
    QEVForumBrowseProtocol browse;
    browse.forumId = kClass;
    browse.mode = 1;
    qint16 result = -1;
    EXPECT_FALSE(ask(*parent, 0x4103, browse, 0x4104, &result, 1000));
    // The connection still answers everything else.
    EXPECT_EQ(boards(*parent).size(), 1);
}

TEST(DevBoardCommandsTest, ALaterCommentComesOnceEvenWhenTheServiceStoppedBeforeIt)
{
    // The small school with one topic of 3001 on which 3002 comments two seconds after 3001
    // signs in.
    QTemporaryDir root;
    QFile source(falen::test::schoolFixturePath());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QJsonObject fixture = QJsonDocument::fromJson(source.readAll()).object();
    const QJsonObject later{{QStringLiteral("from"), 3002},
                            {QStringLiteral("text"), QStringLiteral("太厉害了！")},
                            {QStringLiteral("afterSignInSeconds"), 2}};
    fixture.insert(QStringLiteral("boardTopics"),
                   QJsonArray{QJsonObject{{QStringLiteral("class"), kClass},
                                          {QStringLiteral("from"), 3001},
                                          {QStringLiteral("text"), QStringLiteral("学会骑车啦")},
                                          {QStringLiteral("minutesAgo"), 60},
                                          {QStringLiteral("laterComment"), later}}});
    QFile written(root.filePath(QStringLiteral("later.json")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QJsonDocument(fixture).toJson());
    written.close();
    const QString state = root.filePath(QStringLiteral("state"));
    const QStringList args{QStringLiteral("--fixture"), written.fileName(), QStringLiteral("--data"),
                           state};
    const auto count = [&](const char* sql) {
        SQLite::Database db((state + QStringLiteral("/devserver.sqlite")).toStdString(),
                            SQLite::OPEN_READONLY);
        return db.execAndGet(sql).getInt();
    };
    const auto comments = [&] { return count("SELECT COUNT(*) FROM board_comments"); };
    // Later comments still to be posted.
    const auto pending = [&] { return count("SELECT COUNT(*) FROM board_later_comments"); };
    const auto commentNotice = [](RawClient& client, int waitMs) {
        while (std::optional<QEVMessagePacket> packet = client.next(waitMs)) {
            if (packet->readShort() == 0x4127)
                return true;
        }
        return false;
    };

    // The author signs in and the service stops before the comment's time.
    {
        DevServer first(args);
        ASSERT_TRUE(first.isRunning()) << qPrintable(first.output());
        ASSERT_TRUE(signIn(first, 3001, QStringLiteral("demo1234")));
    }
    EXPECT_EQ(comments(), 0);

    // On the kept state the next sign-in brings it; a further sign-in brings no second one.
    DevServer second(args);
    ASSERT_TRUE(second.isRunning()) << qPrintable(second.output());
    const auto author = signIn(second, 3001, QStringLiteral("demo1234"));
    ASSERT_TRUE(author);
    EXPECT_TRUE(commentNotice(*author, 10000));
    EXPECT_EQ(comments(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending() == 0; }, 10000));
    const auto again = signIn(second, 3001, QStringLiteral("demo1234"));
    ASSERT_TRUE(again);
    // Nothing is left to post: the sign-in sets no second comment going.
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(comments(), 1);
}
