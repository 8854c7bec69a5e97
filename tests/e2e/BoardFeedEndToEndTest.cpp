// The class-circle tab of the running client against the local service: the root the number of
// boards picks, the feed's likes, comments, answers and deletions through its rows, the comment
// length check, a file card, the full text of a long topic, a refused cover, and drags from the
// rows' texts, names and links, which open nothing, as a long press holds the feed.
#include "BoardFeedEndToEndTest.h"

#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "model/models/QEVTopicModel.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/forum/QEVBlankClassCirleViewController.h"
#include "screens/forum/QEVClassViewController.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVShowContentViewController.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCardView.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/forum/QEVTopicShareView.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVPageControl.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"
#include "store/QEVSQLiteHandler.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using namespace falen::test::boardFeed;

// ---- The root of the tab

TEST_F(BoardFeedEndToEndTest, TheTabRootFollowsTheNumberOfBoards)
{
    struct Case {
        Parent parent;
        const char* root;
    };
    const Case cases[] = {
        {kDemo, "QEVTopicListViewController"},
        {kTwoBoards, "QEVClassViewController"},
        {kNoBoard, "QEVBlankClassCirleViewController"},
    };
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent.id);
        if (m_delegate) {
            AppTest::TearDown();
            AppTest::SetUp();
            m_server->configureClient();
        }
        ASSERT_TRUE(signIn(c.parent));
        tapClassTab();
        QEVViewController* root = classStack()->viewControllers().value(0);
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->metaObject()->className(), c.root);
        if (auto* blank = qobject_cast<QEVBlankClassCirleViewController*>(root)) {
            // The picture stands centred above the reason, not in the corner under it.
            const QRect picture = blank->promptImageView()->geometry();
            const QRect reason = blank->promptLabel()->geometry();
            EXPECT_EQ(picture.top(),
                      int(QEVBlankClassCirleViewController::promptImageTop(QEVWindow::kHeight)));
            EXPECT_NEAR(picture.center().x(), reason.center().x(), 1);
            EXPECT_EQ(reason.top(), picture.bottom() + 1 + 10);
        }
        saveScreenshot(QStringLiteral("board-root-%1.png").arg(QLatin1String(c.root)));
    }
}

// ---- The feed's actions through its rows

TEST_F(BoardFeedEndToEndTest, LikeCommentAnswerAndDeleteThroughTheRows)
{
    // The neighbour wrote a topic and commented on it.
    NeighbourTopic scene;
    ASSERT_NO_FATAL_FAILURE(openNeighbourTopic(kDemo, QStringLiteral("周末一起去科技馆吗？"),
                                               QStringLiteral("好呀，几点出发？"), scene));
    auto& [other, feed, topicId, post, comment] = scene;

    // Like through the popup; the like shows once the server agreed, and the popup then offers
    // to take it back.
    QEVTopicListCell* cell = feedRowOf(feed, topicId);
    ASSERT_NE(cell, nullptr);
    tap(cell->commentButton());
    QEVTopicCommentLikeView* popup = feed->actions()->commentLikeView();
    ASSERT_TRUE(popup->isShowing());
    EXPECT_EQ(popup->likeButton()->text(), QStringLiteral("赞"));
    saveScreenshot(QStringLiteral("board-feed-popup.png"));
    tap(popup->likeButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto t = topicWithText(feed, post.text);
            return t && std::any_of(t->likes.cbegin(), t->likes.cend(),
                                    [](const auto& l) { return l->author == kMe; });
        },
        kWaitMs));
    cell = feedRowOf(feed, topicId);
    tap(cell->commentButton());
    EXPECT_TRUE(popup->isShowing());
    EXPECT_EQ(popup->likeButton()->text(), QStringLiteral("取消"));

    // A comment through the popup.
    tap(popup->commentButton());
    EXPECT_TRUE(feed->actions()->isBarShown());
    typeAndSend(feed, QStringLiteral("我也去"));
    ASSERT_TRUE(waitForComment(feed, topicId, QStringLiteral("我也去")));

    // A member answers another's comment directly.
    cell = feedRowOf(feed, topicId);
    ASSERT_TRUE(tapComment(cell, comment.text));
    EXPECT_EQ(shownSheet(), nullptr);
    QEVGrowingTextView* field = feed->actions()->inputBarView()->textView();
    EXPECT_EQ(field->internalTextView()->placeholderText(), QStringLiteral("回复张华爸爸"));
    typeAndSend(feed, QStringLiteral("九点校门口"));
    ASSERT_TRUE(waitForComment(feed, topicId, QStringLiteral("九点校门口")));
    const auto answered = topicWithText(feed, post.text);
    const auto answer = std::find_if(answered->comments().cbegin(), answered->comments().cend(),
                                     [](const auto& c) { return c->content == "九点校门口"; });
    ASSERT_NE(answer, answered->comments().cend());
    EXPECT_EQ((*answer)->replier, kNeighbour);
    EXPECT_EQ((*answer)->author, kMe);

    // 251 characters are refused with nothing sent; 250 go.
    cell = feedRowOf(feed, topicId);
    tap(cell->commentButton());
    tap(popup->commentButton());
    const QString tooLong(251, QChar(u'长'));
    typeAndSend(feed, tooLong);
    ASSERT_FALSE(QEVAlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(QEVAlertView::visibleAlerts().last()->message(),
              QStringLiteral("评论内容不能超过250个字"));
    tap(QEVAlertView::visibleAlerts().last()->buttonAt(0));
    flushDeletes();
    EXPECT_EQ(field->text(), tooLong);
    field->setText(QString());
    const QString longest(250, QChar(u'长'));
    typeAndSend(feed, longest);
    ASSERT_TRUE(waitForComment(feed, topicId, longest));
    EXPECT_FALSE(hasComment(*topicWithText(feed, post.text), tooLong));

    // One's own comment: "删除评论" → "确认".
    cell = feedRowOf(feed, topicId);
    ASSERT_TRUE(tapComment(cell, QStringLiteral("我也去")));
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("删除评论"));
    choose(sheet, QStringLiteral("确认"));
    ASSERT_TRUE(waitForComment(feed, topicId, QStringLiteral("我也去"), false));
    EXPECT_TRUE(hasComment(*topicWithText(feed, post.text), comment.text));

    // The file card opens the browser with the user token.
    const auto card = topicWhere(feed, [](const QEVForumTopic& t) { return t.type == 7; });
    ASSERT_NE(card, nullptr);
    cell = feedRowOf(feed, card->aId);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->shareView(), nullptr);
    tap(cell->shareView());
    auto* browser = qobject_cast<QEVWebViewController*>(classStack()->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->hidesBottomBarWhenPushed());
    classStack()->popViewController(false);
    flushDeletes();

    // A tap on the clipped 13-line text opens "全文", whose "复制" copies the raw text.
    const auto longTopic = topicWithText(feed, kLongText);
    ASSERT_NE(longTopic, nullptr);
    cell = feedRowOf(feed, longTopic->aId);
    ASSERT_NE(cell, nullptr);
    tap(cell->contentLabel(), QPoint(cell->contentLabel()->width() - 4, 4));
    auto* fullText =
        qobject_cast<QEVShowContentViewController*>(classStack()->topViewController());
    ASSERT_NE(fullText, nullptr);
    saveScreenshot(QStringLiteral("board-feed-full-text.png"));
    QGuiApplication::clipboard()->clear();
    longPress(fullText->label(), QPoint(4, 4));
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    ASSERT_EQ(menu->itemButtons().size(), 1);
    // The menu stays on the screen, off the bar with the title.
    EXPECT_GE(menu->menuView()->mapTo(window(), QPoint(0, 0)).y(),
              fullText->mapTo(window(), QPoint(0, 0)).y());
    saveScreenshot(QStringLiteral("board-feed-full-text-menu.png"));
    tap(menu->itemButtons().first());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kLongText);
}

// ---- Touches where the finger is

// Pictures, the avatar and the text of a topic react to a finger pressed through the window:
// a picture opens the browser on itself with the others a swipe away, the avatar opens the
// author's page, and a slow drag that starts on the text scrolls the feed with no menu.
TEST_F(BoardFeedEndToEndTest, PicturesTheAvatarAndTheTextAnswerTheFingerWhereItLands)
{
    startServer();
    std::unique_ptr<RawClient> other = neighbour();
    ASSERT_NE(other, nullptr);
    QEVForumPublishTopicProtocol post;
    post.forumId = kBoard;
    post.text = QStringLiteral("运动会的三张照片");
    for (const QColor& color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPG"));
        post.image << bytes;
        post.imageSuffixs << QStringLiteral("jpg");
    }
    ASSERT_TRUE(ask(*other, 0x4105, post, 0x4106, false));
    ASSERT_TRUE(signIn(kDemo));
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topicWithText(feed, post.text) != nullptr; },
                                kWaitMs));
    const auto topic = topicWithText(feed, post.text);
    ASSERT_EQ(topic->imgUrl.size(), 3);

    // The second picture opens the browser on it; a swipe brings the third.
    QEVTopicListCell* cell = feedRowOf(feed, topic->aId);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->girdImageView(), nullptr);
    tap(cell->girdImageView()->pictureViews().at(1));
    falen::test::ManualAnimations::runPending();
    auto* browser = window()->findChild<QEVPhotoBrowserController*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->photos().size(), 3);
    EXPECT_EQ(browser->currentIndex(), 1);
    EXPECT_EQ(browser->photos().value(1)->imageURL, QUrl(topic->imgUrl.at(1)));
    m_timeline->advance(QEVPhotoBrowserController::kShowPhotosDelayMsec);
    EXPECT_EQ(browser->pageControl()->currentPage(), 1);
    saveScreenshot(QStringLiteral("board-feed-photo-browser.png"));
    QEVPagingScrollView* pager = browser->scrollView();
    drag(pager, QPoint(pager->width() - 40, 300), QPoint(40, 300));
    falen::test::ManualAnimations::runPending();
    EXPECT_EQ(browser->pageControl()->currentPage(), 2);
    // A single tap closes it.
    const QPointer<QEVPhotoBrowserController> shown = browser;
    tap(pager, QPoint(pager->width() / 2, 300));
    m_timeline->advance(1000);
    falen::test::ManualAnimations::runPending();
    flushDeletes();
    EXPECT_TRUE(!shown || !shown->isVisible());

    // A slow drag from the text: the feed scrolls, and no menu comes however long it takes.
    cell = feedRowOf(feed, topic->aId);
    ASSERT_NE(cell, nullptr);
    QEVContentLabel* text = cell->contentLabel();
    ASSERT_NE(text, nullptr);
    const qreal offset = feed->table()->contentOffset().y();
    WindowPointer finger(window());
    const QPoint start = finger.pointOf(text, QPoint(10, text->height() / 2));
    finger.press(start);
    for (int step = 1; step <= 8; ++step) {
        finger.move(start - QPoint(0, 10 * step));
        WindowPointer::wait(150);
    }
    EXPECT_GT(feed->table()->contentOffset().y(), offset);
    EXPECT_FALSE(QEVMenuController::sharedMenuController()->isMenuVisible());
    finger.release(start - QPoint(0, 80));
    m_timeline->advance(1000);
    EXPECT_FALSE(QEVMenuController::sharedMenuController()->isMenuVisible());
    EXPECT_FALSE(text->isHighlighted());

    // The avatar opens the author's page.
    cell = feedRowOf(feed, topic->aId);
    ASSERT_NE(cell, nullptr);
    tap(cell->avatarImageView());
    auto* page = qobject_cast<QEVUserPageViewController*>(classStack()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userId(), kNeighbour);
}

// ---- A manager's choices

TEST_F(BoardFeedEndToEndTest, AManagerAnswersThroughTheSheetAndDeletesAnothersComment)
{
    NeighbourTopic scene;
    ASSERT_NO_FATAL_FAILURE(openNeighbourTopic(kManager, QStringLiteral("孩子的手工作业"),
                                               QStringLiteral("明天交吗？"), scene));
    auto& [other, feed, topicId, post, comment] = scene;

    // "回复评论" answers the comment with what is typed.
    ASSERT_TRUE(tapComment(feedRowOf(feed, topicId), comment.text));
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->title().isEmpty());
    EXPECT_EQ(sheet->buttonTitles().value(sheet->destructiveButtonIndex()),
              QStringLiteral("删除评论"));
    choose(sheet, QStringLiteral("回复评论"));
    EXPECT_EQ(feed->actions()->inputBarView()->textView()->internalTextView()->placeholderText(),
              QStringLiteral("回复张华爸爸"));
    typeAndSend(feed, QStringLiteral("周五前交"));
    ASSERT_TRUE(waitForComment(feed, topicId, QStringLiteral("周五前交")));

    // "删除评论" removes the parent's comment, on the service too.
    ASSERT_TRUE(tapComment(feedRowOf(feed, topicId), comment.text));
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    choose(sheet, QStringLiteral("删除评论"));
    ASSERT_TRUE(waitForComment(feed, topicId, comment.text, false));

    const auto served = servedTopic(*other, topicId);
    ASSERT_TRUE(served && served->size() == 1);
    EXPECT_FALSE(hasComment(*served->first(), comment.text));
    EXPECT_TRUE(hasComment(*served->first(), QStringLiteral("周五前交")));
}

// A cover the service refuses shows its text, and the previous cover comes back in the
// record and the store.
TEST_F(BoardFeedEndToEndTest, ARefusedCoverPutsBackThePreviousOne)
{
    startServer({QStringLiteral("--refuse"), QStringLiteral("0x4117:0x4118:1:封面图片太大")});
    ASSERT_TRUE(signIn(kManager));
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);
    const QString before = feed->forum()->backgroundImage;
    ASSERT_NE(feed->coverEditBadge(), nullptr);

    tap(feed->coverButton());
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("选择图片"));
    choose(sheet, QStringLiteral("拍照"));
    QImage shot(640, 480, QImage::Format_RGB32);
    shot.fill(QColor(200, 60, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_platform->camera->pendingShots() == 1; }, kWaitMs));
    ASSERT_TRUE(m_platform->camera->finish(shot));
    QCoreApplication::processEvents();
    // The square to keep: "选取".
    QPushButton* keep = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QPushButton* b : window()->findChildren<QPushButton*>()) {
                if (b->isVisible() && b->text() == QStringLiteral("选取"))
                    keep = b;
            }
            return keep != nullptr;
        },
        kWaitMs));
    tap(keep);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shownNote(window()) == QStringLiteral("封面图片太大"); }, kWaitMs));
    EXPECT_EQ(feed->forum()->backgroundImage, before);
    const auto stored = QEVSQLiteHandler::handler().queryForums();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->backgroundImage, before);
}

// ---- Drags and long presses are no taps

namespace {

const QString kLinkTopic = QStringLiteral("http://127.0.0.1:9/album 春游的照片都在相册里，请大家查看");
const QString kRouteComment = QStringLiteral("路线 http://127.0.0.1:9/route");

// The board school with a topic of the neighbour's that holds a link, its comment, the demo
// parent's answer to it, her own comment with a link and both parents' likes, under enough other
// topics to scroll.
void addTopicWithCommentsAndLink(QJsonObject& fixture)
{
    addBoardParentsAndTopics(fixture);
    QJsonArray topics = fixture.value(QStringLiteral("boardTopics")).toArray();
    for (int i = 0; i < 4; ++i)
        topics.append(QJsonObject{{QStringLiteral("class"), kBoard},
                                  {QStringLiteral("from"), 2001},
                                  {QStringLiteral("text"), kLongText},
                                  {QStringLiteral("minutesAgo"), 50 - i}});
    topics.append(QJsonObject{
        {QStringLiteral("class"), kBoard},
        {QStringLiteral("from"), kNeighbour},
        {QStringLiteral("text"), kLinkTopic},
        {QStringLiteral("minutesAgo"), 10},
        {QStringLiteral("likes"), QJsonArray{kNeighbour, kMe}},
        {QStringLiteral("comments"),
         QJsonArray{QJsonObject{{QStringLiteral("from"), kNeighbour},
                                {QStringLiteral("text"), QStringLiteral("好呀，几点出发？")}},
                    QJsonObject{{QStringLiteral("from"), kMe},
                                {QStringLiteral("replyTo"), 0},
                                {QStringLiteral("text"), QStringLiteral("九点校门口")}},
                    QJsonObject{{QStringLiteral("from"), kMe},
                                {QStringLiteral("text"), kRouteComment}}}}});
    fixture.insert(QStringLiteral("boardTopics"), topics);
}

} // namespace

TEST_F(BoardFeedEndToEndTest, ADragFromARowOpensNothingAndALongPressHoldsTheFeed)
{
    QEVTopicListViewController* feed =
        demoFeedOn(QStringLiteral("drag-feed.json"), addTopicWithCommentsAndLink);
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topicWithText(feed, kLinkTopic) != nullptr; },
                                kWaitMs));
    const qint64 topicId = topicWithText(feed, kLinkTopic)->aId;
    const auto commentBy = [](QEVTopicListCell* cell, qint64 author) -> QWidget* {
        for (QEVCommentLabel* row : cell->commentView()->rows()) {
            if (row->obj() && row->obj()->author == author)
                return row;
        }
        return nullptr;
    };
    // Where a finger lands on the row: a part of it and a point of that part.
    struct Spot {
        const char* name;
        std::function<QWidget*(QEVTopicListCell*)> part;
        std::function<QPoint(QWidget*)> at;
    };
    const auto rightEnd = [](QWidget* w) { return QPoint(w->width() - 3, w->height() / 2); };
    // The first link of a text, where its first line begins.
    const auto firstCharacter = [](QWidget* w) {
        auto* label = qobject_cast<QEVMessageLable*>(w);
        if (!label)
            label = w->findChild<QEVMessageLable*>();
        for (int y = 1; label && y < label->height(); ++y) {
            if (!label->linkAt(QPointF(4, y)).isEmpty())
                return label->mapTo(w, QPoint(4, y + 2));
        }
        return QPoint(4, 4);
    };
    const Spot spots[] = {
        {"own comment", [&](QEVTopicListCell* c) { return commentBy(c, kMe); }, rightEnd},
        {"another's comment", [&](QEVTopicListCell* c) { return commentBy(c, kNeighbour); },
         rightEnd},
        {"a name in a comment", [&](QEVTopicListCell* c) { return commentBy(c, kNeighbour); },
         firstCharacter},
        {"a liker's name", [](QEVTopicListCell* c) { return c->commentView()->likesLabel(); },
         firstCharacter},
        {"a link in the text", [](QEVTopicListCell* c) { return c->contentLabel(); },
         firstCharacter},
    };
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        QEVTopicListCell* cell = feedRowOf(feed, topicId);
        ASSERT_NE(cell, nullptr);
        QWidget* part = spot.part(cell);
        ASSERT_NE(part, nullptr);
        const qreal offset = feed->table()->contentOffset().y();
        const QPoint from = spot.at(part);
        drag(part, from, from - QPoint(0, 150));
        m_timeline->advance(1000);
        QCoreApplication::processEvents();
        EXPECT_GT(feed->table()->contentOffset().y(), offset + 100);
        EXPECT_EQ(shownSheet(), nullptr);
        EXPECT_FALSE(feed->actions()->isBarShown());
        EXPECT_EQ(classStack()->viewControllers().size(), 1);
        EXPECT_FALSE(menu->isMenuVisible());
    }

    // A long press on the text brings its menu; dragging on from there moves neither the feed
    // nor the menu off its row.
    QEVTopicListCell* cell = feedRowOf(feed, topicId);
    ASSERT_NE(cell, nullptr);
    QEVContentLabel* text = cell->contentLabel();
    WindowPointer finger(window());
    const QPoint held = finger.pointOf(text, QPoint(text->width() - 10, text->height() / 2));
    finger.hold(held);
    ASSERT_TRUE(menu->isMenuVisible());
    ASSERT_EQ(menu->itemButtons().size(), 2);
    EXPECT_EQ(menu->itemButtons().at(0)->text(), QStringLiteral("复制"));
    EXPECT_EQ(menu->itemButtons().at(1)->text(), QStringLiteral("收藏"));
    const qreal offset = feed->table()->contentOffset().y();
    const QRect bar = menu->menuView()->geometry();
    finger.moveTo(held - QPoint(0, 150));
    finger.release(held - QPoint(0, 150));
    m_timeline->advance(1000);
    EXPECT_EQ(feed->table()->contentOffset().y(), offset);
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuView()->geometry(), bar);
    EXPECT_TRUE(text->isHighlighted());
    saveScreenshot(QStringLiteral("board-feed-long-press-held.png"));
    tap(feed->table(), QPoint(feed->table()->width() / 2, 5));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_FALSE(text->isHighlighted());

    // Taps on the same places still do what they do.
    cell = feedRowOf(feed, topicId);
    tap(commentBy(cell, kMe), rightEnd(commentBy(cell, kMe)));
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("删除评论"));
    choose(sheet, QStringLiteral("取消"));
    cell = feedRowOf(feed, topicId);
    tap(cell->contentLabel(), firstCharacter(cell->contentLabel()));
    auto* browser = qobject_cast<QEVWebViewController*>(classStack()->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->request().url, QUrl(QStringLiteral("http://127.0.0.1:9/album")));
    // Back on the feed, which reloads its rows as it shows again: the next finger comes after.
    const auto back = [&] {
        m_animations->runPending();
        QSignalSpy refreshed(feed->topicModel(), &QEVTopicModel::didRefreshWithTopicArray);
        classStack()->popViewController(false);
        flushDeletes();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !refreshed.isEmpty(); }, kWaitMs));
        QCoreApplication::processEvents();
    };
    back();
    // A name in a comment, or a liker's, is a link that takes the tap: the row does nothing
    // with it, before or after.
    for (const auto& part :
         std::initializer_list<std::function<QWidget*(QEVTopicListCell*)>>{
             [](QEVTopicListCell* c) { return c->commentView()->likesLabel(); },
             [&](QEVTopicListCell* c) { return commentBy(c, kNeighbour); }}) {
        cell = feedRowOf(feed, topicId);
        tap(part(cell), firstCharacter(part(cell)));
        auto* page = qobject_cast<QEVUserPageViewController*>(classStack()->topViewController());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->userId(), kNeighbour);
        EXPECT_EQ(shownSheet(), nullptr);
        back();
        EXPECT_FALSE(feed->actions()->isBarShown());
    }
    // The address in her own comment opens its page, and only that: no sheet to delete the
    // comment, there or back on the feed.
    cell = feedRowOf(feed, topicId);
    QEVCommentLabel* route = nullptr;
    for (QEVCommentLabel* row : cell->commentView()->rows()) {
        if (row->obj() && row->obj()->content == kRouteComment)
            route = row;
    }
    ASSERT_NE(route, nullptr);
    QPoint address(-1, -1);
    for (int x = 1; x < route->label()->width() && address.x() < 0; ++x) {
        for (int y = 1; y < route->label()->height() && address.x() < 0; ++y) {
            if (route->label()->linkAt(QPointF(x, y)).startsWith(QLatin1String("URL:")))
                address = route->label()->mapTo(route, QPoint(x + 2, y + 2));
        }
    }
    ASSERT_GE(address.x(), 0);
    tap(route, address);
    browser = qobject_cast<QEVWebViewController*>(classStack()->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->request().url, QUrl(QStringLiteral("http://127.0.0.1:9/route")));
    EXPECT_EQ(shownSheet(), nullptr);
    back();
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_FALSE(feed->actions()->isBarShown());
    cell = feedRowOf(feed, topicId);
    tap(commentBy(cell, kNeighbour), rightEnd(commentBy(cell, kNeighbour)));
    EXPECT_TRUE(feed->actions()->isBarShown());
    EXPECT_EQ(feed->actions()->inputBarView()->textView()->internalTextView()->placeholderText(),
              QStringLiteral("回复张华爸爸"));
}
