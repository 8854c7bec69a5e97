// The signed-in parent's own name in the running client against the local service: what she
// writes on the class circle, her like, her favourite and her own page all call her as the other
// parents of the class see her ("李明妈妈", not her child's name alone), before and after the
// lists are loaded again.
#include "EndToEndTest.h"
#include "FeedRows.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVComment.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "model/models/QEVFavoriteModel.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/favorite/QEVFavoriteViewController.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/settings/QEVMeViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using falen::devserver::test::RawClient;
using falen::test::EndToEndTest;
using falen::test::feedTopicWithText;
using falen::test::feedRowOf;
using falen::test::flushDeletes;

namespace {

constexpr int kWaitMs = 30000;
constexpr qint64 kBoard = 101;
constexpr qint64 kMe = 3001;
constexpr qint64 kNeighbour = 3002;
const QString kOwnTopic = QStringLiteral("周六的亲子阅读会，欢迎大家带上孩子一起来。");
const QString kComment = QStringLiteral("我们也参加");
// How the class's other parents see the demo parent: her child's name and her relation.
const QString kSeenAs = QStringLiteral("李明妈妈");

class OwnNameEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("own-name.json"))));
        // Her own topic, written earlier on another device.
        auto me = falen::devserver::test::signedInClient(m_server->tcpPort(), kMe, demoPassword());
        ASSERT_NE(me, nullptr);
        QEVForumPublishTopicProtocol post;
        post.forumId = kBoard;
        post.text = kOwnTopic;
        ASSERT_TRUE(falen::devserver::test::ask(*me, 0x4105, post, 0x4106, false));
        launch();
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs));
        // The service tells of the other device: "确定".
        ASSERT_TRUE(
            QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, kWaitMs));
        tap(QEVAlertView::visibleAlerts().constFirst()->buttonAt(0));
        settle();
    }
    void TearDown() override
    {
        QEVMenuController::resetForTesting();
        EndToEndTest::TearDown();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        m_animations->runPending();
        flushDeletes();
    }
    QEVTopicListViewController* openFeed()
    {
        tapTab(1);
        settle();
        auto* feed = qobject_cast<QEVTopicListViewController*>(stackOf(1)->topViewController());
        if (feed
            && !QTest::qWaitFor([&] { return feedTopicWithText(feed, kOwnTopic) != nullptr; },
                                kWaitMs))
            return nullptr;
        return feed;
    }
    //! The names the row of her topic shows: the likes line, and each comment row as it reads.
    static QStringList shownLines(QEVTopicListViewController* feed, qint64 topicId)
    {
        QStringList lines;
        QEVTopicListCell* row = feedRowOf(feed, topicId);
        if (!row || !row->commentView())
            return lines;
        if (QEVMessageLable* likes = row->commentView()->likesLabel())
            lines << likes->shownText();
        for (QEVCommentLabel* comment : row->commentView()->rows())
            lines << comment->label()->shownText();
        return lines;
    }
    //! Her topic as the service gives it to the neighbour.
    std::shared_ptr<QEVForumTopic> servedToNeighbour(qint64 topicId) const
    {
        auto neighbour = falen::devserver::test::signedInClient(m_server->tcpPort(), kNeighbour,
                                                                QStringLiteral("parent3002"));
        if (!neighbour)
            return nullptr;
        QEVForumGetTopicProtocol read;
        read.topicIds = {topicId};
        QEVMessagePacket request = RawClient::request(0x4121);
        read.clientPackImpl(request);
        neighbour->send(request);
        while (std::optional<QEVMessagePacket> reply = neighbour->next()) {
            if (reply->readShort() != 0x4122 || reply->readShort() != 0)
                continue;
            QEVForumGetTopicProtocol codec;
            codec.clientUnpackImpl(*reply);
            return codec.topics && !codec.topics->isEmpty() ? codec.topics->first() : nullptr;
        }
        return nullptr;
    }
    //! A row of the "我" tab, tapped.
    QEVViewController* openMeRow(const QEVIndexPath& path)
    {
        tapTab(4);
        settle();
        while (stackOf(4)->viewControllers().size() > 1)
            stackOf(4)->popViewController(false);
        settle();
        auto* me = qobject_cast<QEVMeViewController*>(stackOf(4)->topViewController());
        if (!me)
            return nullptr;
        QEVTableViewCell* row = me->table()->cellForRowAtIndexPath(path);
        if (!row)
            return nullptr;
        tap(row, QPoint(100, row->height() / 2));
        settle();
        return stackOf(4)->topViewController();
    }
};

} // namespace

TEST_F(OwnNameEndToEndTest, WhatSheWritesLikesSavesAndHerPageCallHerAsOthersSeeHer)
{
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);
    const qint64 topicId = feedTopicWithText(feed, kOwnTopic)->aId;

    // A like and a comment through the row's popup and the comment bar.
    QEVTopicListCell* row = feedRowOf(feed, topicId);
    ASSERT_NE(row, nullptr);
    tap(row->commentButton());
    QEVTopicCommentLikeView* popup = feed->actions()->commentLikeView();
    ASSERT_TRUE(popup->isShowing());
    tap(popup->likeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedTopicWithText(feed, kOwnTopic)->likes.isEmpty(); },
                                kWaitMs));
    row = feedRowOf(feed, topicId);
    tap(row->commentButton());
    tap(popup->commentButton());
    QEVGrowingTextView* field = feed->actions()->inputBarView()->textView();
    falen::test::typeText(field->internalTextView(), kComment);
    QTest::keyClick(field->internalTextView(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !feedTopicWithText(feed, kOwnTopic)->comments().isEmpty(); }, kWaitMs));
    settle();
    const QStringList wanted{kSeenAs, kSeenAs + QStringLiteral(":") + kComment};
    EXPECT_EQ(shownLines(feed, topicId), wanted) << "just written";
    saveScreenshot(QStringLiteral("own-name-feed.png"));

    // The service names her so to the others, and so does the feed loaded again.
    const auto served = servedToNeighbour(topicId);
    ASSERT_NE(served, nullptr);
    ASSERT_EQ(served->comments().size(), 1);
    EXPECT_EQ(served->comments().at(0)->authorName, kSeenAs);
    ASSERT_EQ(served->likes.size(), 1);
    EXPECT_EQ(served->likes.at(0)->authorName, kSeenAs);
    EXPECT_EQ(served->authorName, kSeenAs);
    // Pulled down to load again.
    feed->table()->setContentOffset({0, 0});
    const QSize feedSize = feed->table()->size();
    drag(feed->table(), QPoint(feedSize.width() / 2, 80), QPoint(feedSize.width() / 2, 260));
    settle();
    ASSERT_TRUE(feed->isRefreshing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feed->isRefreshing(); }, kWaitMs));
    settle();
    EXPECT_EQ(shownLines(feed, topicId), wanted) << "loaded again";

    // Her topic saved from the feed's long-press menu: "我的收藏" names her the same way, also
    // when the list is loaded again.
    row = feedRowOf(feed, topicId);
    ASSERT_NE(row, nullptr);
    longPress(row->contentLabel()->label(), QPoint(3, 8));
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    qsizetype save = -1;
    for (qsizetype i = 0; i < menu->menuItems().size(); ++i) {
        if (menu->menuItems().at(i).title == QStringLiteral("收藏"))
            save = i;
    }
    ASSERT_TRUE(save >= 0 && save < menu->itemButtons().size());
    tap(menu->itemButtons().at(save));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_server->stateValue("SELECT author_name FROM favorites WHERE owner = ?", kMe)
                == kSeenAs;
        },
        kWaitMs));
    for (const char* visit : {"first", "again"}) {
        SCOPED_TRACE(visit);
        auto* favourites = qobject_cast<QEVFavoriteViewController*>(openMeRow({1, 1}));
        ASSERT_NE(favourites, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return favourites->model()->favorites().size() == 1; }, kWaitMs));
        auto* saved =
            qobject_cast<QEVTopicCell*>(favourites->table()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->nameLabel()->text(), kSeenAs);
    }

    // "我的空间": the header names her as her page does for everyone else.
    for (const char* visit : {"first", "again"}) {
        SCOPED_TRACE(visit);
        auto* page = qobject_cast<QEVUserPageViewController*>(openMeRow({1, 0}));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->meLabel()->isVisible(); }, kWaitMs));
        EXPECT_EQ(page->userNameLabel()->text(), kSeenAs);
        EXPECT_EQ(page->title(), QStringLiteral("我的空间"));
    }
    saveScreenshot(QStringLiteral("own-name-page.png"));
}
