// Writes on the class circle that do not go, in the running client against the local service:
// a comment typed while the service is stopped stays in the bar, is said, and goes once the
// service is back; one left unanswered is said and offered again once the topic was asked for;
// a like or a deletion that cannot go is said; a refused like shows the service's words; and a
// topic deleted from another client of the parent leaves the feed, its detail closing, when her
// own deletion is refused.
#include "ClassCircleEndToEndTest.h"

#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "entity/QEVComment.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVNotice.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVNoticeModel.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/forum/QEVTopicMsgDetailViewController.h"
#include "screens/forum/QEVTopicMsgListViewController.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"

#include <QTest>
#include <QTextEdit>

using falen::devserver::test::RawClient;
using falen::devserver::test::ask;
using falen::test::ClassCircleEndToEndTest;
using falen::test::feedRowOf;
using falen::test::flushDeletes;
using falen::test::shownNote;
using falen::test::typeText;

namespace {

using namespace falen::test::classCircle;

//! The demo parent's own topic in the demo school's class circle.
const QString kOwnTopic = QStringLiteral("李明今天终于学会骑自行车啦！摔了好几次也没哭，为他点赞！");
const QString kNotConnected = QString::fromUtf8(QEVTopicModel::kNotSentText);

class ClassCircleWritesEndToEndTest : public ClassCircleEndToEndTest {
protected:
    void startServer(const QStringList& extraArgs = {})
    {
        startServerOn(QStringLiteral("class-circle-writes.json"), {},
                      falen::test::demoFixturePath(), extraArgs);
    }
    //! The demo parent signed in, on the feed once it shows her own topic.
    QEVTopicListViewController* signInToFeed()
    {
        if (!signInAs(demoPhone(), demoPassword()))
            return nullptr;
        return openFeed(
            [](QEVTopicModel* topics) { return topicIn(topics, kOwnTopic) != nullptr; });
    }
    std::shared_ptr<QEVForumTopic> ownTopic(QEVTopicListViewController* feed) const
    {
        return topicIn(feed->topicModel(), kOwnTopic);
    }
    QEVGrowingTextView* field(QEVTopicListViewController* feed) const
    {
        return feed->actions()->inputBarView()->textView();
    }
    //! The row's comment button, then the popup's "评论" or "赞"/"取消".
    void tapPopup(QEVTopicListViewController* feed, qint64 topicId, bool comment)
    {
        QEVTopicListCell* cell = feedRowOf(feed, topicId);
        ASSERT_NE(cell, nullptr);
        tap(cell->commentButton());
        QEVTopicCommentLikeView* popup = feed->actions()->commentLikeView();
        ASSERT_TRUE(popup->isShowing());
        tap(comment ? popup->commentButton() : popup->likeButton());
    }
    //! Types into the raised bar and presses its send key.
    void typeAndSend(QEVTopicListViewController* feed, const QString& text)
    {
        ASSERT_TRUE(feed->actions()->isBarShown());
        typeText(field(feed)->internalTextView(), text);
        QTest::keyClick(field(feed)->internalTextView(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    //! The bar closed as a drag of the list closes it.
    void closeBar(QEVTopicListViewController* feed)
    {
        QEVTableView* table = feed->table();
        drag(table, QPoint(table->width() / 2, 300), QPoint(table->width() / 2, 250));
        QCoreApplication::processEvents();
    }
    //! How many comments of the demo parent with that text the service holds.
    int servedComments(const QString& text) const
    {
        return m_server
            ->stateValue(qPrintable(QStringLiteral(
                             "SELECT count(*) FROM board_comments WHERE author = ? AND "
                             "deleted = 0 AND content = '%1'")
                                        .arg(text)),
                         kMe)
            .value_or(QString())
            .toInt();
    }
    //! Runs `action`, then whether the client handles a reply of `command` within the time; the
    //! finger's clock moves on meanwhile, as a connection started again may need it to.
    bool handles(qint16 command, const std::function<void()>& action)
    {
        bool seen = false;
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 handled) { seen = seen || handled == command; });
        action();
        return QTest::qWaitFor(
            [&] {
                m_timeline->advance(100);
                return seen;
            },
            kWaitMs);
    }
};

bool likedByMe(const QEVForumTopic& topic)
{
    return std::any_of(topic.likes.cbegin(), topic.likes.cend(),
                       [](const auto& like) { return like && like->author == kMe; });
}

} // namespace

// The service stops: the comment typed stays in the raised bar and "没有连接网络" says why; closed
// and opened again, the bar still holds it. A like and a deletion say the same and change
// nothing. Once the service is back the comment goes as it was typed, once.
TEST_F(ClassCircleWritesEndToEndTest, WithTheServiceStoppedACommentStaysAndGoesOnceItIsBack)
{
    startServer();
    QEVTopicListViewController* feed = signInToFeed();
    ASSERT_NE(feed, nullptr);
    const qint64 topicId = ownTopic(feed)->aId;
    const bool liked = likedByMe(*ownTopic(feed));
    m_server->stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                kWaitMs));

    const QString text = QStringLiteral("周末去公园一起骑车吧");
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, topicId, true));
    ASSERT_NO_FATAL_FAILURE(typeAndSend(feed, text));
    EXPECT_EQ(shownNote(window()), kNotConnected);
    EXPECT_TRUE(feed->actions()->isBarShown());
    EXPECT_EQ(field(feed)->text(), text);
    saveScreenshot(QStringLiteral("class-circle-comment-offline.png"));
    ASSERT_NO_FATAL_FAILURE(closeBar(feed));
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, topicId, true));
    EXPECT_EQ(field(feed)->text(), text);
    ASSERT_NO_FATAL_FAILURE(closeBar(feed));

    const struct {
        const char* name;
        std::function<void()> act;
    } writes[] = {
        {"赞", [&] { tapPopup(feed, topicId, false); }},
        {"删除",
         [&] {
             QEVTopicListCell* cell = feedRowOf(feed, topicId);
             ASSERT_NE(cell, nullptr);
             tap(cell->deleteButton());
             QEVActionSheet* sheet = shownSheet();
             ASSERT_NE(sheet, nullptr);
             tap(sheet->buttonAt(sheet->destructiveButtonIndex()));
             flushDeletes();
         }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        // Each says so anew: the previous note is gone first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                m_animations->runPending();
                return shownNote(window()).isEmpty();
            },
            kWaitMs));
        ASSERT_NO_FATAL_FAILURE(write.act());
        EXPECT_EQ(shownNote(window()), kNotConnected);
        ASSERT_NE(ownTopic(feed), nullptr);
        EXPECT_EQ(likedByMe(*ownTopic(feed)), liked);
    }

    ASSERT_TRUE(m_server->restart());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            m_timeline->advance(500);
            return QEVMessageHandler::handler()->isConnected();
        },
        kWaitMs));
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, topicId, true));
    EXPECT_EQ(field(feed)->text(), text);
    QTest::keyClick(field(feed)->internalTextView(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto topic = ownTopic(feed);
            return topic && std::any_of(topic->comments().cbegin(), topic->comments().cend(),
                                        [&](const auto& c) { return c->content == text; });
        },
        kWaitMs));
    EXPECT_EQ(servedComments(text), 1);
    // Nothing is kept for the topic any more.
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, topicId, true));
    EXPECT_TRUE(field(feed)->text().isEmpty());
}

// The service takes the comment and never answers: when the wait runs out "网络请求超时" says so,
// the topic is asked for, and as the service does not hold the comment the bar offers it again.
TEST_F(ClassCircleWritesEndToEndTest, ACommentLeftUnansweredIsSaidAndOfferedAgain)
{
    startServer({QStringLiteral("--unanswered"), QStringLiteral("0x4107")});
    QEVTopicListViewController* feed = signInToFeed();
    ASSERT_NE(feed, nullptr);
    const qint64 topicId = ownTopic(feed)->aId;

    const QString text = QStringLiteral("下次叫上我们");
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, topicId, true));
    ASSERT_NO_FATAL_FAILURE(typeAndSend(feed, text));
    EXPECT_FALSE(feed->actions()->isBarShown());
    ASSERT_TRUE(unanswered(0x4107));
    ASSERT_TRUE(handles(0x4122, [&] {
        m_timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs + 100);
        EXPECT_EQ(shownNote(window()), QString::fromUtf8(QEVTopicModel::kTimeoutText));
    }));
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, topicId, true));
    EXPECT_EQ(field(feed)->text(), text);
    EXPECT_EQ(servedComments(text), 0);
}

// A like the service refuses shows its words and the topic stays unliked. Her own topic, deleted
// from another client of hers, then deleted in "详情": the service's "内容不存在" shows, the detail
// closes and the topic leaves the feed.
TEST_F(ClassCircleWritesEndToEndTest,
       ARefusedLikeIsSaidAndATopicGoneLeavesTheFeedItsDetailAndItsNotices)
{
    const QString refusal = QStringLiteral("点赞太频繁，请稍后再试");
    startServer({QStringLiteral("--refuse"), QStringLiteral("0x4109:0x4110:1:") + refusal});
    QEVTopicListViewController* feed = signInToFeed();
    ASSERT_NE(feed, nullptr);
    const qint64 topicId = ownTopic(feed)->aId;

    std::shared_ptr<QEVForumTopic> unliked;
    for (const auto& topic : feed->topicModel()->topicArray()) {
        if (!unliked && !likedByMe(*topic))
            unliked = topic;
    }
    ASSERT_NE(unliked, nullptr);
    ASSERT_NO_FATAL_FAILURE(tapPopup(feed, unliked->aId, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(window()) == refusal; }, kWaitMs));
    EXPECT_FALSE(likedByMe(*topicIn(feed->topicModel(), unliked->content())));

    // A neighbour's comment on her topic puts a notice in "消息" of her own page.
    std::unique_ptr<RawClient> other = neighbour();
    ASSERT_NE(other, nullptr);
    QEVForumPublishCommentProtocol comment;
    comment.forumId = kBoard;
    comment.topicId = topicId;
    comment.text = QStringLiteral("改天一起去公园骑车吧");
    ASSERT_TRUE(ask(*other, 0x4107, comment, 0x4108, true));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QEVNoticeDataHandler::handler()->unReadCommentNoticeCount() >= 1; }, kWaitMs));
    tapTab(kMeTab);
    QEVNavigationViewController* meStack = stackOf(kMeTab);
    auto* me = qobject_cast<QEVMeViewController*>(meStack->topViewController());
    ASSERT_NE(me, nullptr);
    QEVTableViewCell* pageRow = me->table()->cellForRowAtIndexPath({1, 0});
    ASSERT_NE(pageRow, nullptr);
    tap(pageRow, QPoint(100, pageRow->height() / 2));
    auto* page = qobject_cast<QEVUserPageViewController*>(meStack->topViewController());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->topicModel()->isOperating(); }, kWaitMs));
    tapBarButton(page);
    QCoreApplication::processEvents();
    auto* notices = qobject_cast<QEVTopicMsgListViewController*>(meStack->topViewController());
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices->table()->numberOfRowsInSection(0) >= 1; },
                                kWaitMs));
    QEVTableViewCell* noticeRow = notices->table()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(noticeRow, nullptr);
    tap(noticeRow, noticeRow->rect().center());
    auto* detail = qobject_cast<QEVTopicMsgDetailViewController*>(meStack->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->topicModel()->topic(), nullptr);
    ASSERT_EQ(detail->topicModel()->topic()->aId, topicId);

    // Deleted from her other client; the detail still shows what the store holds.
    const auto elsewhere = falen::devserver::test::signedInClient(m_server->tcpPort(), kMe,
                                                                  demoPassword());
    ASSERT_NE(elsewhere, nullptr);
    QEVForumDeletePublishProtocol deletion;
    deletion.topicId = topicId;
    ASSERT_TRUE(ask(*elsewhere, 0x4111, deletion, 0x4112, false));
    auto* row = qobject_cast<QEVTopicListCell*>(detail->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->deleteButton()->isVisible());
    tap(row->deleteButton());
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("删除主题"));
    tap(sheet->buttonAt(sheet->destructiveButtonIndex()));
    flushDeletes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meStack->topViewController() == notices; }, kWaitMs));
    EXPECT_EQ(shownNote(window()), QStringLiteral("内容不存在"));
    EXPECT_EQ(topicIn(feed->topicModel(), kOwnTopic), nullptr);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryTopicWithId(topicId), nullptr);
    EXPECT_EQ(topicIn(page->topicModel(), kOwnTopic), nullptr);
    // Its notice leads nowhere now: it leaves "消息", and the class tab no longer counts it.
    const auto aboutTopic = [topicId](const QList<std::shared_ptr<QEVNotice>>& list) {
        return std::count_if(list.cbegin(), list.cend(), [topicId](const auto& notice) {
            return notice && notice->topicID == topicId;
        });
    };
    EXPECT_EQ(aboutTopic(notices->model()->noticeArray()), 0);
    EXPECT_EQ(notices->table()->numberOfRowsInSection(0),
              notices->model()->noticeArray().size());
    EXPECT_EQ(aboutTopic(QEVNoticeDataHandler::handler()->unReadCommentNotices()), 0);
    EXPECT_EQ(shell()->tabBar()->badgeValue(kClassTab),
              QEVNoticeDataHandler::handler()->unReadCommentNoticeCount() > 0
                  ? QString::number(QEVNoticeDataHandler::handler()->unReadCommentNoticeCount())
                  : QString());
}
