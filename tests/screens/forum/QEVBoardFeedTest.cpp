// The board feed on its own, offline over a real store: its header and notice bar, paging by
// pages of ten, the cover a manager changes (and gets back when the change is refused), the
// comment bar with its keyboard arithmetic, and the sheets the topic actions offer.
#include "BoardScreensFixture.h"
#include "support/QuietCheck.h"

#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using falen::test::flushDeletes;
using falen::test::kOwnId;
using falen::test::shownNote;

namespace {

constexpr qint64 kBoard = 101;

std::shared_ptr<QEVForum> board(qint64 id, qint32 role = 1, const QString& cover = {})
{
    auto forum = std::make_shared<QEVForum>();
    forum->forumId = id;
    forum->forumName = QStringLiteral("一年级(%1)班").arg(id);
    forum->role = role;
    forum->backgroundImage = cover;
    return forum;
}

// `count` topics of the board, ids 1..count, each with one comment of another parent.
void storeTopics(int count, qint64 forumId = kBoard)
{
    for (int i = 1; i <= count; ++i) {
        QEVForumTopic topic;
        topic.aId = i;
        topic.type = 1;
        topic.forumId = forumId;
        topic.author = i % 2 ? kOwnId : 3002;
        topic.authorName = i % 2 ? QStringLiteral("李明妈妈") : QStringLiteral("张华爸爸");
        topic.time = QDateTime::fromSecsSinceEpoch(1700000000 + i * 60);
        topic.setContent(QStringLiteral("话题%1").arg(i));
        auto comment = std::make_shared<QEVComment>();
        comment->aId = 5000 + i;
        comment->topicId = i;
        comment->forumId = forumId;
        comment->author = 3002;
        comment->authorName = QStringLiteral("张华爸爸");
        comment->content = QStringLiteral("评论%1").arg(i);
        topic.setComments({comment});
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoTopicWithTopic(topic));
    }
}

std::shared_ptr<QEVNotice> commentNotice(qint64 replyId, qint64 forumId)
{
    auto n = std::make_shared<QEVNotice>();
    n->replyID = replyId;
    n->commentID = replyId;
    n->forumID = forumId;
    n->topicID = 1;
    n->followerID = 3002;
    n->followerName = QStringLiteral("张华爸爸");
    n->content = QStringLiteral("评论");
    n->date = QDateTime::fromSecsSinceEpoch(1700000000 + replyId);
    return n;
}

class BoardFeedTest : public falen::test::BoardScreensFixture {
protected:
    BoardFeedTest()
        : BoardScreensFixture(true)
    {
    }
    QEVTopicListViewController* openFeed(const std::shared_ptr<QEVForum>& forum)
    {
        QEVForumModel::shareForumModel()->responesForums({forum});
        // The list keeps copies; the feed works on the model's record as the shell hands it.
        return push(new QEVTopicListViewController(
            QEVForumModel::shareForumModel()->forumArray().value(0, forum)));
    }
};

// ---- Header and notices

TEST_F(BoardFeedTest, HeaderGrowsWithCommentNoticesOnlyWhileTheFeedIsOnTop)
{
    QEVTopicListViewController* feed = openFeed(board(kBoard));
    QEVNoticeView* bar = feed->noticeView();
    EXPECT_EQ(feed->table()->tableHeaderView()->height(), 190);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->y(), 195);
    EXPECT_EQ(bar->height(), 35);

    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(commentNotice(1, kBoard)));
    EXPECT_EQ(bar->unReadCount(), 1);
    // The whole bar lies in the header, with the gap above it below it too.
    EXPECT_EQ(feed->table()->tableHeaderView()->height(), 235);
    EXPECT_TRUE(feed->table()->tableHeaderView()->rect().contains(bar->geometry()));
    EXPECT_TRUE(bar->isVisibleTo(feed));
    EXPECT_EQ(bar->label()->text(), QStringLiteral("1条新消息"));

    // Another screen on top: the feed waits until it is shown again.
    auto* above = new QEVViewController();
    nav->pushViewController(above, false);
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(commentNotice(2, kBoard)));
    EXPECT_EQ(bar->unReadCount(), 1);
    nav->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->unReadCount(), 2);

    // A board's notices read elsewhere: the bar goes and the header shrinks back.
    notices->clearUnreadCommentsWithForumId(kBoard);
    EXPECT_EQ(bar->unReadCount(), 0);
    EXPECT_EQ(feed->table()->tableHeaderView()->height(), 190);
}

TEST_F(BoardFeedTest, BarItemsFollowTheBoards)
{
    // A single board is the tab's root: no back item.
    QEVTopicListViewController* feed = openFeed(board(kBoard));
    EXPECT_EQ(feed->leftBarButtonItem(), nullptr);
    EXPECT_NE(feed->rightBarButtonItem(), nullptr);

    QEVForumModel::shareForumModel()->responesForums({board(kBoard), board(102)});
    auto* second = new QEVTopicListViewController(board(102));
    nav->pushViewController(second, false);
    EXPECT_NE(second->leftBarButtonItem(), nullptr);

    // Without a board the feed explains itself and offers nothing.
    auto* none = new QEVTopicListViewController(nullptr);
    nav->pushViewController(none, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(none->rightBarButtonItem(), nullptr);
    EXPECT_EQ(shownNote(none), QStringLiteral("该功能对任课教师或班主任开放"));
    EXPECT_EQ(none->topicModel()->topicArray().size(), 0);
}

// ---- Loading

TEST_F(BoardFeedTest, PagingStaysOnWhileTheLastAnswerHeldMoreThanNine)
{
    struct Case {
        int stored;
        bool afterRefresh;
        QList<int> pages; // sizes of the load-mores that follow
    };
    const Case cases[] = {
        {9, false, {}},
        {10, true, {0}},
        {25, true, {10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetUp();
        storeTopics(c.stored);
        QEVTopicListViewController* feed = openFeed(board(kBoard));
        EXPECT_TRUE(shownNote(feed).isEmpty()) << "the wait ends with the first page";
        EXPECT_EQ(feed->topicModel()->topicArray().size(), std::min(c.stored, 10));
        EXPECT_EQ(feed->canLoadMore(), c.afterRefresh);
        int shown = int(feed->topicModel()->topicArray().size());
        for (int page : c.pages) {
            feed->loadMore();
            // Offline, the next page comes after a short delay.
            timeline.advance(QEVTopicModel::kOfflineLoadMoreMs);
            shown += page;
            EXPECT_EQ(feed->topicModel()->topicArray().size(), shown);
            EXPECT_EQ(feed->canLoadMore(), page > 9);
        }
        TearDown();
    }
}

// ---- Cover

TEST_F(BoardFeedTest, OnlyAManagerChangesTheCover)
{
    QEVTopicListViewController* member = openFeed(board(kBoard, 1));
    EXPECT_EQ(member->coverEditBadge(), nullptr);
    member->coverButton()->click();
    EXPECT_EQ(shownSheet(), nullptr);

    auto* manager = new QEVTopicListViewController(board(102, 2));
    nav->pushViewController(manager, false);
    ASSERT_NE(manager->coverEditBadge(), nullptr);
    EXPECT_EQ(manager->coverEditBadge()->geometry(),
              QRect(QEVWindow::kWidth - 30, 160, 30, 30));
    manager->coverButton()->click();
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("选择图片"));
    EXPECT_TRUE(sheet->buttonTitles().contains(QStringLiteral("手机相册")));
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
}

TEST_F(BoardFeedTest, ARefusedCoverGivesBackThePreviousOneInRecordAndStore)
{
    const QString serverCover = QStringLiteral("http://127.0.0.1:9/cover/101.webp");
    QEVTopicListViewController* feed = openFeed(board(kBoard, 2, serverCover));
    const std::shared_ptr<QEVForum> forum = feed->forum();
    QSignalSpy failed(feed->topicModel(), &QEVTopicModel::operationFailed);

    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    feed->setNewCover(red);
    // Offline the new cover cannot be sent: it is refused as soon as it is encoded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 10000));
    EXPECT_EQ(forum->backgroundImage, serverCover);
    EXPECT_EQ(store().queryForums().value(0)->backgroundImage, serverCover);
    EXPECT_FALSE(shownNote(window.get()).isEmpty());
}

TEST_F(BoardFeedTest, ALocalCoverShowsFromItsFileOnlyInTheMediaFolder)
{
    // A cover changed earlier: its JPEG bytes under a WebP name in the media folder, as the
    // change writes it. The same field from the server naming a file elsewhere is not read.
    QImage green(200, 100, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString own = Utils::createImagePathForWebP();
    const QString elsewhere = QDir::temp().filePath(
        QStringLiteral("falen-feed-cover-%1.webp").arg(QCoreApplication::applicationPid()));
    for (const QString& path : {own, elsewhere}) {
        ASSERT_TRUE(green.save(path, "JPEG", 100));
        QEVTopicListViewController* feed = openFeed(board(kBoard, 2, path));
        const QImage shown = feed->headBgImageView()->image().toImage();
        ASSERT_FALSE(shown.isNull());
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_EQ(middle.green() > 200 && middle.red() < 60, path == own) << path.toStdString();
        QFile::remove(path);
    }
}

// ---- Comment bar and actions

TEST_F(BoardFeedTest, CommentsAreCheckedBeforeTheModelSendsThem)
{
    storeTopics(3);
    QEVTopicListViewController* feed = openFeed(board(kBoard));
    QEVTopicActionsController* actions = feed->actions();
    QEVTopicModel* model = feed->topicModel();
    QSignalSpy failed(model, &QEVTopicModel::operationFailed);
    const auto topic = model->topicArray().at(0);

    actions->commentOnTopic(topic);
    QEVGrowingTextView* field = actions->inputBarView()->textView();
    EXPECT_EQ(field->internalTextView()->placeholderText(), QStringLiteral("评论"));
    EXPECT_TRUE(actions->isBarShown());

    struct Case {
        QString text;
        bool answer;
        bool alert;
        int sent;
    };
    const Case cases[] = {
        {QStringLiteral(" \n\t "), true, false, 0},
        {QString(251, QLatin1Char('a')), false, true, 0},
        {QString(250, QLatin1Char('a')), true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        failed.clear();
        field->setText(c.text);
        EXPECT_EQ(actions->sendComment(), c.answer);
        QEVAlertView* alert = shownAlert();
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->message(), QStringLiteral("评论内容不能超过250个字"));
            EXPECT_EQ(field->text(), c.text) << "a refused text stays in the field";
            alert->dismissWithClickedButtonIndex(0);
            flushDeletes();
        }
        // Offline the model reports a comment it was handed as not sent.
        EXPECT_EQ(failed.count(), c.sent);
    }
}

TEST_F(BoardFeedTest, TappingACommentFollowsWhoseItIsAndWhoTaps)
{
    storeTopics(2);
    QEVTopicListViewController* member = openFeed(board(kBoard, 1));
    QEVTopicActionsController* actions = member->actions();
    const auto topic = member->topicModel()->topicArray().at(1);
    const auto others = topic->comments().at(0);
    QEVGrowingTextView* field = actions->inputBarView()->textView();

    // A member on another's comment types the answer at once.
    field->setText(QStringLiteral("旧的"));
    actions->didClickedReplyCommentWithComment(others, topic);
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(field->internalTextView()->placeholderText(), QStringLiteral("回复张华爸爸"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(actions->currentTopicIndex(), 1);

    // One's own comment: the delete sheet, for a manager too.
    auto own = std::make_shared<QEVComment>(*others);
    own->author = kOwnId;
    actions->didClickedReplyCommentWithComment(own, topic);
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("删除评论"));
    EXPECT_EQ(sheet->buttonTitles().value(sheet->destructiveButtonIndex()), QStringLiteral("确认"));
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    flushDeletes();

    actions->setRole(2);
    actions->didClickedReplyCommentWithComment(own, topic);
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("删除评论"));
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    flushDeletes();

    // A manager on another's comment chooses; answering keeps what was typed.
    field->setText(QStringLiteral("草稿"));
    actions->didClickedReplyCommentWithComment(others, topic);
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->title().isEmpty());
    EXPECT_EQ(sheet->buttonTitles().value(sheet->destructiveButtonIndex()),
              QStringLiteral("删除评论"));
    const int answer = int(sheet->buttonTitles().indexOf(QStringLiteral("回复评论")));
    ASSERT_GE(answer, 0);
    sheet->dismissWithClickedButtonIndex(answer, false);
    flushDeletes();
    EXPECT_EQ(field->internalTextView()->placeholderText(), QStringLiteral("回复张华爸爸"));
    EXPECT_EQ(field->text(), QStringLiteral("草稿"));
    EXPECT_EQ(actions->tempComment(), others);
}

TEST_F(BoardFeedTest, TheKeyboardLiftsTheBarAndTheCommentedRow)
{
    storeTopics(1);
    QEVTopicListViewController* feed = openFeed(board(kBoard));
    QEVTopicActionsController* actions = feed->actions();
    QEVTableView* table = feed->table();
    ASSERT_LT(table->contentSize().height(), table->height());
    QEVInputBarView* bar = actions->inputBarView();
    EXPECT_EQ(bar->y(), feed->height());
    EXPECT_TRUE(bar->isHidden());
    const auto rowBottom = [&](int row) {
        return table->mapTo(feed, table->rectForRowAtIndexPath({0, row}).bottomLeft()
                                      - table->contentOffset())
            .y();
    };

    QEVKeyboardInfo keyboard;
    keyboard.endFrame = QRectF(feed->mapToGlobal(QPoint(0, feed->height() - 216)),
                               QSizeF(feed->width(), 216));
    // The first row ends under where the bar comes: the list moves it just above the bar.
    actions->commentOnTopic(feed->topicModel()->topicArray().at(0));
    QEVKeyboardEvents::instance()->postWillShow(keyboard);
    const int barTop = feed->height() - (bar->height() + 216);
    EXPECT_EQ(bar->y(), barTop);
    EXPECT_TRUE(bar->isVisibleTo(feed));
    ASSERT_GT(table->contentOffset().y(), 0);
    EXPECT_NEAR(rowBottom(0), barTop, 1);

    // Over a list shorter than the table, the offset goes back to 0 and never below.
    QEVKeyboardEvents::instance()->postWillHide(keyboard);
    EXPECT_EQ(bar->y(), feed->height());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(table->contentOffset().y(), 0);
}

} // namespace
