// Posting on the class circle of the running client: a post with pictures that another parent
// hears of and reads, a post without a connection, the wait after a post however it ends, a
// double tap on "发送", and the stored older topics a pull and the end of the list bring offline.
#include "BoardFeedEndToEndTest.h"

#include "connection/QEVConnectionTransport.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "model/models/QEVTopicModel.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"
#include "store/QEVSQLiteHandler.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace falen::test::boardFeed;

namespace {

// ---- Posting

TEST_F(BoardFeedEndToEndTest, APostWithPicturesReachesAnotherParentAndOfflineItStays)
{
    startServer();
    std::unique_ptr<RawClient> other = neighbour();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(signIn(kDemo));
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);

    const auto openPost = [&]() -> QEVPostTopicViewController* {
        tapBarButton(feed);
        QCoreApplication::processEvents();
        auto* nav = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
        return nav ? qobject_cast<QEVPostTopicViewController*>(nav->topViewController())
                   : nullptr;
    };
    const auto addShot = [&](QEVPostTopicViewController* post, const QColor& color) {
        tap(post->addButton());
        QEVActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        choose(sheet, QStringLiteral("拍照"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_platform->camera->pendingShots() == 1; }, kWaitMs));
        QImage shot(1200, 900, QImage::Format_RGB32);
        shot.fill(color);
        ASSERT_TRUE(m_platform->camera->finish(shot));
        QCoreApplication::processEvents();
    };

    QEVPostTopicViewController* post = openPost();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->title(), QStringLiteral("写话题"));
    const QString text = QStringLiteral("运动会的照片");
    typeText(post->contentTextView(), text);
    for (const QColor& color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        addShot(post, color);
    ASSERT_EQ(post->images()->size(), 3);
    saveScreenshot(QStringLiteral("board-feed-post.png"));
    tapBarButton(post);

    // The feed waits, then shows the topic with its three pictures at the top.
    EXPECT_EQ(shownNote(feed), QStringLiteral("加载中..."));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto topic = topicWithText(feed, text);
            return topic && topic->imgUrl.size() == 3 && shownNote(feed).isEmpty();
        },
        kWaitMs));
    const qint64 topicId = topicWithText(feed, text)->aId;
    EXPECT_EQ(feed->topicModel()->topicArray().first()->aId, topicId);

    // The other parent hears of it and reads it.
    bool noticed = false;
    while (std::optional<QEVMessagePacket> packet = other->next()) {
        if (packet->readShort() != 0x4128)
            continue;
        packet->readShort();
        EXPECT_EQ(packet->readLong(), kBoard);
        noticed = packet->readLong() == topicId;
        break;
    }
    EXPECT_TRUE(noticed);
    const auto served = servedTopic(*other, topicId);
    ASSERT_TRUE(served && served->size() == 1);
    EXPECT_EQ(served->first()->content(), text);
    EXPECT_EQ(served->first()->imgUrl.size(), 3);

    // A comment of the other parent on it: the notice bar shows under the cover.
    QEVForumPublishCommentProtocol comment;
    comment.forumId = kBoard;
    comment.topicId = topicId;
    comment.text = QStringLiteral("拍得真好");
    ASSERT_TRUE(ask(*other, 0x4107, comment, 0x4108, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->noticeView()->unReadCount() == 1; }, kWaitMs));
    EXPECT_EQ(feed->table()->tableHeaderView()->height(), 235);
    ASSERT_TRUE(waitForComment(feed, topicId, comment.text));
    feed->table()->setContentOffset(QPointF(0, 0));
    QCoreApplication::processEvents();
    auto* first = qobject_cast<QEVTopicListCell*>(feed->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    tap(first->commentButton());
    saveScreenshot(QStringLiteral("board-feed-notices.png"));
    tap(first->commentButton());
    EXPECT_FALSE(feed->actions()->commentLikeView()->isShowing());

    // One's own topic goes after "确认删除".
    QEVTopicListCell* cell = feedRowOf(feed, topicId);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->deleteButton()->isVisible());
    tap(cell->deleteButton());
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    choose(sheet, QStringLiteral("确认删除"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topicWithText(feed, text) == nullptr; }, kWaitMs));

    // Without a connection the screen stays with what was written.
    m_server.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                kWaitMs));
    post = openPost();
    ASSERT_NE(post, nullptr);
    typeText(post->contentTextView(), QStringLiteral("断网时写的"));
    addShot(post, Qt::yellow);
    tapBarButton(post);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNote(window()), QStringLiteral("没有连接网络"));
    auto* nav = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->topViewController(), post);
    EXPECT_EQ(post->contentTextView()->toPlainText(), QStringLiteral("断网时写的"));
    EXPECT_EQ(post->images()->size(), 1);
}

// Fourteen topics of the demo parent's own on the board, newest first.
void addOwnTopics(QJsonObject& fixture)
{
    addBoardParentsAndTopics(fixture);
    QJsonArray topics;
    for (int i = 1; i <= 14; ++i)
        topics.append(QJsonObject{{QStringLiteral("class"), kBoard},
                                  {QStringLiteral("from"), kMe},
                                  {QStringLiteral("text"), QStringLiteral("第%1条班级圈").arg(i)},
                                  {QStringLiteral("minutesAgo"), 200 - i}});
    fixture.insert(QStringLiteral("boardTopics"), topics);
}

// A pull on a list of the class circle, then fingers up its length until it has no more pages:
// true once it has none, the load-more footer gone with its "正在加载...".
bool pullThenPageToEnd(QEVTableViewController* screen, QEVManualTimeline& timeline)
{
    QEVTableView* table = screen->table();
    WindowPointer finger(table);
    const QPoint low = finger.pointOf(table, QPoint(table->width() / 2, table->height() - 40));
    const QPoint high = finger.pointOf(table, QPoint(table->width() / 2, 40));
    for (int stroke = 0; stroke < 20 && table->contentOffset().y() > 0; ++stroke)
        finger.drag(high, low);
    finger.drag(finger.pointOf(table, QPoint(table->width() / 2, 10)),
                finger.pointOf(table, QPoint(table->width() / 2, 320)));
    if (!QTest::qWaitFor([&] { return !screen->isRefreshing(); }, kWaitMs))
        return false;
    for (int stroke = 0; stroke < 20 && screen->canLoadMore(); ++stroke) {
        finger.drag(low, high);
        timeline.advance(QEVTopicModel::kOfflineLoadMoreMs + 100);
        if (!QTest::qWaitFor([&] { return !screen->isLoadingMore(); }, kWaitMs))
            return false;
    }
    return !screen->canLoadMore() && table->tableFooterView() != screen->loadFooterView();
}

// Without the service, a pull answers at once from the store; the end of the list then brings
// the stored older topics and the paging ends, on the feed and on the parent's own page alike.
TEST_F(BoardFeedEndToEndTest, OfflineAPullThenTheEndOfTheListBringsTheStoredOlderTopics)
{
    QEVTopicListViewController* feed = demoFeedOn(QStringLiteral("own-topics.json"), addOwnTopics);
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(pullThenPageToEnd(feed, *m_timeline));
    ASSERT_EQ(feed->topicModel()->topicArray().size(), 14);

    m_server->stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                kWaitMs));
    EXPECT_TRUE(pullThenPageToEnd(feed, *m_timeline));
    EXPECT_EQ(feed->topicModel()->topicArray().size(), 14);
    saveScreenshot(QStringLiteral("board-feed-offline-end.png"));

    // Her own page, from her avatar on a row.
    QEVTopicListCell* row = feedRowOf(feed, feed->topicModel()->topicArray().first()->aId);
    ASSERT_NE(row, nullptr);
    tap(row->avatarImageView());
    auto* page = qobject_cast<QEVUserPageViewController*>(classStack()->topViewController());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->canLoadMore(); }, kWaitMs));
    EXPECT_TRUE(pullThenPageToEnd(page, *m_timeline));
    EXPECT_EQ(page->topicModel()->topicArray().size(), 14);
    saveScreenshot(QStringLiteral("personal-page-offline-end.png"));
}

// The feed's first request goes unanswered: when it is overdue the wait ends with a word, over
// what the store holds, and a pull asks again and brings the board.
TEST_F(BoardFeedEndToEndTest, AFeedRequestThatTimesOutSaysSoAndAPullLoadsIt)
{
    startServer({QStringLiteral("--unanswered"), QStringLiteral("0x4103"),
                 QStringLiteral("--unanswered-times"), QStringLiteral("1")});
    ASSERT_TRUE(signIn(kDemo));
    tapClassTab();
    auto* feed = qobject_cast<QEVTopicListViewController*>(classStack()->topViewController());
    ASSERT_NE(feed, nullptr);
    // The service has the request and keeps silent: the feed still waits when its time runs out.
    ASSERT_TRUE(unanswered(0x4103));
    EXPECT_EQ(shownNote(feed), QStringLiteral("加载中..."));
    m_timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(feed).isEmpty(); }, kWaitMs));
    EXPECT_EQ(shownNote(window()), QString::fromUtf8(QEVTopicModel::kBrowseTimeoutText));
    EXPECT_TRUE(feed->topicModel()->topicArray().isEmpty());
    EXPECT_FALSE(feed->isRefreshing());
    saveScreenshot(QStringLiteral("board-feed-timed-out.png"));

    m_timeline->advance(3000);
    drag(feed->table(), QPoint(feed->table()->width() / 2, 10),
         QPoint(feed->table()->width() / 2, 320));
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->topicModel()->topicArray().size() == 2; },
                                kWaitMs));
    EXPECT_FALSE(feed->isRefreshing());
    EXPECT_EQ(feed->table()->numberOfRowsInSection(0), 2);
}

// The feed's "加载中..." after a post ends however the post ends: refused, banned or unanswered;
// each says so (an unanswered one that its result is not known), and the next "写话题" opens with
// the text the server did not take, once the feed said it does not hold it.
TEST_F(BoardFeedEndToEndTest, TheWaitAfterAPostEndsOnARefusalABannedWordOrATimeout)
{
    struct Case {
        QStringList serverArgs;
        QString text;
        QString alert;
        QString note;
        bool silent;
    };
    const Case cases[] = {
        {{QStringLiteral("--refuse"), QStringLiteral("0x4105:0x4106:1:发布失败")},
         QStringLiteral("被拒绝的话题"), QString(), QStringLiteral("发布失败"), false},
        {{}, QStringLiteral("含有违禁词的话题"),
         QStringLiteral("内容包含敏感词（内容包含敏感词）,发送失败。"), QString(), false},
        {{QStringLiteral("--unanswered"), QStringLiteral("0x4105")},
         QStringLiteral("没有回音的话题"), QString(),
         QString::fromUtf8(QEVTopicListViewController::kPostUnconfirmedText), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QEVTopicListViewController* feed = nullptr;
        QEVPostTopicViewController* post = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            typePostOnAFreshStart(&c != cases, c.serverArgs, c.text, feed, post));
        tapBarButton(post);
        EXPECT_EQ(shownNote(feed), QStringLiteral("加载中..."));
        if (c.silent) {
            // Nothing comes back: the wait ends when a reply is overdue.
            ASSERT_TRUE(unanswered(0x4105));
            EXPECT_EQ(shownNote(feed), QStringLiteral("加载中..."));
            m_timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs + 100);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(feed).isEmpty(); }, kWaitMs));
        if (!c.alert.isEmpty()) {
            ASSERT_FALSE(QEVAlertView::visibleAlerts().isEmpty());
            EXPECT_EQ(QEVAlertView::visibleAlerts().last()->message(), c.alert);
            QEVAlertView* alert = QEVAlertView::visibleAlerts().last();
            tap(alert->buttonAt(0));
            flushDeletes();
        } else {
            EXPECT_EQ(shownNote(window()), c.note);
        }
        EXPECT_EQ(topicWithText(feed, c.text), nullptr);
        if (c.silent)
            saveScreenshot(QStringLiteral("board-feed-post-unanswered.png"));
        m_timeline->advance(3000);
        tapBarButton(feed);
        QEVNavigationViewController* nav = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                nav = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
                return nav != nullptr;
            },
            kWaitMs));
        post = qobject_cast<QEVPostTopicViewController*>(nav->topViewController());
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->contentTextView()->toPlainText(), c.text);
        EXPECT_FALSE(post->placeHolderLabel()->isVisible());
        if (c.silent)
            saveScreenshot(QStringLiteral("board-feed-post-kept.png"));
    }
}

// A post whose result is not known at first: a reply later than the wait (the parent is told the
// result is not known yet), or one a cut connection took with it. Either way the topic shows in
// the feed once it landed, without a pull, and the next "写话题" opens empty: it is never offered
// again. A double tap on "发送" posts once and opens nothing.
TEST_F(BoardFeedEndToEndTest, APostThatLandsUnansweredShowsWithoutAPullAndIsNeverOfferedAgain)
{
    struct Case {
        QStringList serverArgs;
        QString text;
        bool timesOut;
    };
    const Case cases[] = {
        {{QStringLiteral("--delay-ms"), QStringLiteral("1500")}, QStringLiteral("回音迟到的话题"),
         true},
        {{QStringLiteral("--drop-after-frames"), QStringLiteral("1:0x4105"),
          QStringLiteral("--drop-points"), QStringLiteral("reply")},
         QStringLiteral("回音丢失的话题"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QEVTopicListViewController* feed = nullptr;
        QEVPostTopicViewController* post = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            typePostOnAFreshStart(&c != cases, c.serverArgs, c.text, feed, post));
        QWidget* send = post->navigationController()->navigationBar()->rightWidget();
        ASSERT_NE(send, nullptr);
        WindowPointer finger(send);
        const QPoint sendPoint = finger.pointOf(send);
        finger.tap(sendPoint);
        finger.tap(sendPoint);
        EXPECT_EQ(shownNote(feed), QStringLiteral("加载中..."));
        if (c.timesOut) {
            m_timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs + 100);
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(feed).isEmpty(); }, kWaitMs));
            EXPECT_EQ(shownNote(window()),
                      QString::fromUtf8(QEVTopicListViewController::kPostUnconfirmedText));
        } else {
            // The cut connection comes back after its delay.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !QEVMessageHandler::handler()->isConnected(); }, kWaitMs));
            m_timeline->advance(QEVConnectionTransport::kReconnectDelayMs);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return topicWithText(feed, c.text) != nullptr; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(feed).isEmpty(); }, kWaitMs));
        EXPECT_EQ(feed->presentedViewController(), nullptr) << "the second tap opened nothing";
        EXPECT_EQ(m_server->stateValue("select count(*) from board_topics where author = ?", kMe),
                  QStringLiteral("1"));

        m_timeline->advance(3000);
        post = openComposer(feed);
        ASSERT_NE(post, nullptr);
        EXPECT_TRUE(post->contentTextView()->toPlainText().isEmpty());
        tapBarButton(post, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return feed->presentedViewController() == nullptr; },
                                    kWaitMs));
    }
}

// The service answers a post before the further taps on "发送" land where "发送" was, on the
// feed's "写话题", while the composer slides away (300 ms) or just after: a double tap at 200 or
// 400 ms, or a triple tap at 150 ms, opens no composer. A tap there later opens one, and only one.
TEST_F(BoardFeedEndToEndTest, FurtherTapsOnSendOpenNoComposerWhenTheAnswerCameFirst)
{
    constexpr int kComposerSlideMs = 300;
    const struct {
        const char* name;
        QList<int> gaps;
    } cases[] = {
        {"double tap at 200 ms", {200}},
        {"double tap at 400 ms", {400}},
        {"triple tap at 150 ms", {150, 150}},
    };
    startServer();
    ASSERT_TRUE(signIn(kDemo));
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);
    int posted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QEVPostTopicViewController* post = openComposer(feed);
        ASSERT_NE(post, nullptr);
        const QString text = QStringLiteral("连点发送的话题") + QString::fromLatin1(c.name);
        typeText(post->contentTextView(), text);
        QWidget* send = post->navigationController()->navigationBar()->rightWidget();
        ASSERT_NE(send, nullptr);
        WindowPointer finger(send);
        const QPoint sendPoint = finger.pointOf(send);
        finger.tap(sendPoint);
        ++posted;
        // The answer comes before the further taps: the feed waits for nothing any more.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return topicWithText(feed, text) != nullptr && shownNote(feed).isEmpty(); },
            kWaitMs));
        ASSERT_EQ(feed->presentedViewController(), nullptr);
        // Animations end at once here: the clock runs on only for what passes after the slide.
        int elapsed = 0;
        int advanced = 0;
        for (const int gap : c.gaps) {
            elapsed += gap;
            const int due = std::max(0, elapsed - kComposerSlideMs);
            m_timeline->advance(due - advanced);
            advanced = due;
            finger.tapSoonAfter(sendPoint, gap);
            QCoreApplication::processEvents();
            EXPECT_EQ(feed->presentedViewController(), nullptr)
                << "the tap " << elapsed << " ms after the first opened a composer";
        }
        EXPECT_EQ(m_server->stateValue("select count(*) from board_topics where author = ?", kMe),
                  QString::number(posted));

        // A tap of its own on "写话题", a moment later, opens one empty composer.
        m_timeline->advance(1000);
        finger.tap(sendPoint);
        QCoreApplication::processEvents();
        auto* nav = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
        ASSERT_NE(nav, nullptr);
        post = qobject_cast<QEVPostTopicViewController*>(nav->topViewController());
        ASSERT_NE(post, nullptr);
        EXPECT_TRUE(post->contentTextView()->toPlainText().isEmpty());
        EXPECT_EQ(nav->viewControllers().size(), 1);
        tapBarButton(post, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return feed->presentedViewController() == nullptr; },
                                    kWaitMs));
        m_timeline->advance(1000);
    }
}


} // namespace
