#pragma once

#include "ClassCircleEndToEndTest.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVComment.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"

#include <QJsonArray>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace falen::test::boardFeed {

using namespace falen::test::classCircle;
using falen::devserver::test::ask;
using falen::devserver::test::RawClient;
using falen::test::feedRowOf;
using falen::test::flushDeletes;
using falen::test::shownNote;
using falen::test::typeText;
using falen::test::WindowPointer;

inline const QString kLongText = [] {
    QStringList lines;
    for (int i = 1; i <= 13; ++i)
        lines << QStringLiteral("第%1行：春游注意事项").arg(i);
    return lines.join(QLatin1Char('\n'));
}();

struct Parent {
    qint64 id;
    QString phone;
    QString password;
};
inline const Parent kDemo{kMe, QStringLiteral("13900000001"), QStringLiteral("demo1234")};
inline const Parent kTwoBoards{3003, QStringLiteral("13900000003"), QStringLiteral("parent3003")};
inline const Parent kNoBoard{3004, QStringLiteral("13900000004"), QStringLiteral("parent3004")};
inline const Parent kManager{3005, QStringLiteral("13900000005"), QStringLiteral("parent3005")};

// The small school where 3003 is in both classes, 3004 in none, 3005 manages class 101; class
// 101 starts with a file card and a long text of the class teacher.
inline void addBoardParentsAndTopics(QJsonObject& fixture)
{
    QJsonArray classes = fixture.value(QStringLiteral("classes")).toArray();
    for (int i = 0; i < classes.size(); ++i) {
        QJsonObject c = classes[i].toObject();
        if (c.value(QStringLiteral("id")).toInteger() == kBoard)
            c.insert(QStringLiteral("managers"), QJsonArray{2001, kManager.id});
        classes[i] = c;
    }
    fixture.insert(QStringLiteral("classes"), classes);
    QJsonArray parents = fixture.value(QStringLiteral("parents")).toArray();
    for (int i = 0; i < parents.size(); ++i) {
        QJsonObject parent = parents[i].toObject();
        if (parent.value(QStringLiteral("id")).toInteger() == kTwoBoards.id)
            parent.insert(QStringLiteral("classes"), QJsonArray{101, 102});
        parents[i] = parent;
    }
    const auto parent = [](const Parent& p, const QString& name, const QJsonArray& classes) {
        return QJsonObject{{QStringLiteral("id"), p.id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("phone"), p.phone},
                           {QStringLiteral("password"), p.password},
                           {QStringLiteral("sex"), 2},
                           {QStringLiteral("province"), QStringLiteral("奥维亚")},
                           {QStringLiteral("childName"), name},
                           {QStringLiteral("relation"), 2},
                           {QStringLiteral("classes"), classes}};
    };
    parents.append(parent(kNoBoard, QStringLiteral("周杰"), QJsonArray{}));
    parents.append(parent(kManager, QStringLiteral("吴迪"), QJsonArray{kBoard}));
    fixture.insert(QStringLiteral("parents"), parents);
    fixture.insert(
        QStringLiteral("boardTopics"),
        QJsonArray{QJsonObject{{QStringLiteral("class"), kBoard},
                               {QStringLiteral("from"), 2001},
                               {QStringLiteral("type"), 7},
                               {QStringLiteral("text"), QStringLiteral("本学期课程安排")},
                               {QStringLiteral("title"), QStringLiteral("课程安排.pdf")},
                               {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/f/plan")},
                               {QStringLiteral("filetype"), 1},
                               {QStringLiteral("fileformat"), QStringLiteral("pdf")},
                               {QStringLiteral("minutesAgo"), 120}},
                   QJsonObject{{QStringLiteral("class"), kBoard},
                               {QStringLiteral("from"), 2001},
                               {QStringLiteral("type"), 1},
                               {QStringLiteral("text"), kLongText},
                               {QStringLiteral("minutesAgo"), 60}}});
}

//! The class circle of the board school, where parents sit in two boards, in one or in none.
class BoardFeedEndToEndTest : public ClassCircleEndToEndTest {
protected:
    //! The board school without its advert.
    void startServer(const QStringList& extraArgs = {})
    {
        startServerOn(QStringLiteral("board-feed.json"), addBoardParentsAndTopics,
                      falen::test::schoolFixturePath(), extraArgs);
    }
    bool signIn(const Parent& parent) { return signInAs(parent.phone, parent.password); }
    //! The feed on the class tab once its first page shows.
    QEVTopicListViewController* openFeed()
    {
        return ClassCircleEndToEndTest::openFeed(
            [](QEVTopicModel* topics) { return topics->topicArray().size() >= 2; });
    }
    //! The service on the board school changed by `edit` (written as `name`) and the demo
    //! parent signed in: her feed once its first page shows, else null.
    QEVTopicListViewController* demoFeedOn(const QString& name,
                                           const std::function<void(QJsonObject&)>& edit)
    {
        startServerOn(name, edit, falen::test::schoolFixturePath());
        return signIn(kDemo) ? openFeed() : nullptr;
    }
    static std::shared_ptr<QEVForumTopic> topicWhere(
        QEVTopicListViewController* feed, const std::function<bool(const QEVForumTopic&)>& test)
    {
        for (const auto& topic : feed->topicModel()->topicArray()) {
            if (topic && test(*topic))
                return topic;
        }
        return nullptr;
    }
    static std::shared_ptr<QEVForumTopic> topicWithText(QEVTopicListViewController* feed,
                                                        const QString& text)
    {
        return topicWhere(feed, [&](const QEVForumTopic& t) { return t.content() == text; });
    }
    //! A finger on the feed's "写话题": the composer it opened over the feed, else null.
    QEVPostTopicViewController* openComposer(QEVTopicListViewController* feed)
    {
        tapBarButton(feed);
        QCoreApplication::processEvents();
        auto* nav = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
        return nav ? qobject_cast<QEVPostTopicViewController*>(nav->topViewController()) : nullptr;
    }
    //! One case of a table of posts: a fresh client after the case before (`restart`), the
    //! service started with the case's arguments, the demo parent's feed open, and `text` typed
    //! into the composer "写话题" opened over it.
    void typePostOnAFreshStart(bool restart, const QStringList& serverArgs, const QString& text,
                               QEVTopicListViewController*& feed, QEVPostTopicViewController*& post)
    {
        if (restart) {
            AppTest::TearDown();
            AppTest::SetUp();
        }
        startServer(serverArgs);
        ASSERT_TRUE(signIn(kDemo));
        feed = openFeed();
        ASSERT_NE(feed, nullptr);
        post = openComposer(feed);
        ASSERT_NE(post, nullptr);
        typeText(post->contentTextView(), text);
    }
    //! A finger on the right end of a comment row, away from the names.
    bool tapComment(QEVTopicListCell* cell, const QString& text)
    {
        for (QEVCommentLabel* row : cell->commentView()->rows()) {
            if (row->obj() && row->obj()->content == text) {
                tap(row, QPoint(row->width() - 3, row->height() / 2));
                return true;
            }
        }
        return false;
    }
    static void choose(QEVActionSheet* sheet, const QString& title)
    {
        const int index = int(sheet->buttonTitles().indexOf(title));
        ASSERT_GE(index, 0) << qPrintable(title);
        QWidget* button = sheet->buttonAt(index);
        WindowPointer(button).tap(button);
        flushDeletes();
    }
    //! Types into the comment bar and presses its send key.
    static void typeAndSend(QEVTopicListViewController* feed, const QString& text)
    {
        QEVGrowingTextView* field = feed->actions()->inputBarView()->textView();
        typeText(field->internalTextView(), text);
        QTest::keyClick(field->internalTextView(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    static bool hasComment(const QEVForumTopic& topic, const QString& text)
    {
        return std::any_of(topic.comments().cbegin(), topic.comments().cend(),
                           [&](const auto& c) { return c->content == text; });
    }
    bool waitForComment(QEVTopicListViewController* feed, qint64 topicId, const QString& text,
                        bool present = true)
    {
        return QTest::qWaitFor(
            [&] {
                const auto topic = topicWhere(
                    feed, [&](const QEVForumTopic& t) { return t.aId == topicId; });
                return topic && hasComment(*topic, text) == present;
            },
            kWaitMs);
    }
    //! The topic as the service gives it to another parent, asked for on their connection;
    //! empty when no reply came.
    static std::optional<QList<std::shared_ptr<QEVForumTopic>>> servedTopic(RawClient& client,
                                                                            qint64 topicId)
    {
        QEVForumGetTopicProtocol read;
        read.topicIds = {topicId};
        QEVMessagePacket request = RawClient::request(0x4121);
        read.clientPackImpl(request);
        client.send(request);
        while (std::optional<QEVMessagePacket> reply = client.next()) {
            if (reply->readShort() != 0x4122 || reply->readShort() != 0)
                continue;
            QEVForumGetTopicProtocol codec;
            codec.clientUnpackImpl(*reply);
            return codec.topics;
        }
        return std::nullopt;
    }
    //! The neighbour's topic with the neighbour's comment under it, in a reader's feed.
    struct NeighbourTopic {
        std::unique_ptr<RawClient> other;
        QEVTopicListViewController* feed = nullptr;
        qint64 topicId = 0;
        QEVForumPublishTopicProtocol post;
        QEVForumPublishCommentProtocol comment;
    };
    //! The service started and the neighbour's topic posted; `reader` signs in and finds it in
    //! the feed, then the neighbour comments on it and the refreshed feed shows the comment.
    void openNeighbourTopic(const Parent& reader, const QString& text, const QString& commentText,
                            NeighbourTopic& scene)
    {
        startServer();
        std::unique_ptr<RawClient>& other = scene.other;
        other = neighbour();
        ASSERT_NE(other, nullptr);
        QEVForumPublishTopicProtocol& post = scene.post;
        post.forumId = kBoard;
        post.text = text;
        ASSERT_TRUE(ask(*other, 0x4105, post, 0x4106, false));

        ASSERT_TRUE(signIn(reader));
        QEVTopicListViewController*& feed = scene.feed;
        feed = openFeed();
        ASSERT_NE(feed, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return topicWithText(feed, post.text) != nullptr; },
                                    kWaitMs));
        qint64& topicId = scene.topicId;
        topicId = topicWithText(feed, post.text)->aId;
        QEVForumPublishCommentProtocol& comment = scene.comment;
        comment.forumId = kBoard;
        comment.topicId = topicId;
        comment.text = commentText;
        ASSERT_TRUE(ask(*other, 0x4107, comment, 0x4108, true));
        feed->refresh();
        ASSERT_TRUE(waitForComment(feed, topicId, comment.text));
    }
};

} // namespace falen::test::boardFeed
