// The class-circle tab of the running client against the local service: the root the number of
// boards picks, the feed's likes, comments, answers and deletions through its rows, the comment
// length check, a file card, the full text of a long topic, a post with pictures that another
// parent of the class hears of and reads, a post without a connection, a refused cover, and
// drags from the rows' texts, names and links, which open nothing, as a long press holds the feed.
#include "ClassCircleEndToEndTest.h"

#include "connection/QEVConnectionTransport.h"
#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "model/models/QEVTopicModel.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/forum/QEVBlankClassCirleViewController.h"
#include "screens/forum/QEVClassViewController.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVPostTopicViewController.h"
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
#include "connection/QEVMessageHandler.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <functional>

using falen::devserver::test::RawClient;
using falen::devserver::test::ask;
using falen::test::ClassCircleEndToEndTest;
using falen::test::feedRowOf;
using falen::test::WindowPointer;
using falen::test::flushDeletes;
using falen::test::shownNote;
using falen::test::typeText;

namespace {

using namespace falen::test::classCircle;

const QString kLongText = [] {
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
const Parent kDemo{kMe, QStringLiteral("13900000001"), QStringLiteral("demo1234")};
const Parent kTwoBoards{3003, QStringLiteral("13900000003"), QStringLiteral("parent3003")};
const Parent kNoBoard{3004, QStringLiteral("13900000004"), QStringLiteral("parent3004")};
const Parent kManager{3005, QStringLiteral("13900000005"), QStringLiteral("parent3005")};

// The small school where 3003 is in both classes, 3004 in none, 3005 manages class 101; class
// 101 starts with a file card and a long text of the class teacher.
void addBoardParentsAndTopics(QJsonObject& fixture)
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
    startServerOn(QStringLiteral("own-topics.json"), addOwnTopics,
                  falen::test::schoolFixturePath());
    ASSERT_TRUE(signIn(kDemo));
    QEVTopicListViewController* feed = openFeed();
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
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (!first) {
            AppTest::TearDown();
            AppTest::SetUp();
        }
        first = false;
        startServer(c.serverArgs);
        ASSERT_TRUE(signIn(kDemo));
        QEVTopicListViewController* feed = openFeed();
        ASSERT_NE(feed, nullptr);
        QEVPostTopicViewController* post = openComposer(feed);
        ASSERT_NE(post, nullptr);
        typeText(post->contentTextView(), c.text);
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
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (!first) {
            AppTest::TearDown();
            AppTest::SetUp();
        }
        first = false;
        startServer(c.serverArgs);
        ASSERT_TRUE(signIn(kDemo));
        QEVTopicListViewController* feed = openFeed();
        ASSERT_NE(feed, nullptr);
        QEVPostTopicViewController* post = openComposer(feed);
        ASSERT_NE(post, nullptr);
        typeText(post->contentTextView(), c.text);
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

// The service answers a post before the second tap of a double tap on "发送" lands where "发送"
// was, on the feed's "写话题": that tap opens no composer. A tap there later opens one, and only
// one.
TEST_F(BoardFeedEndToEndTest, ADoubleTapOnSendOpensNoComposerWhenTheAnswerCameFirst)
{
    startServer();
    ASSERT_TRUE(signIn(kDemo));
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);
    QEVPostTopicViewController* post = openComposer(feed);
    ASSERT_NE(post, nullptr);
    const QString text = QStringLiteral("双击发送的话题");
    typeText(post->contentTextView(), text);
    QWidget* send = post->navigationController()->navigationBar()->rightWidget();
    ASSERT_NE(send, nullptr);
    WindowPointer finger(send);
    const QPoint sendPoint = finger.pointOf(send);
    finger.tap(sendPoint);
    // The answer comes before the second tap: the feed waits for nothing any more.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return topicWithText(feed, text) != nullptr && shownNote(feed).isEmpty(); },
        kWaitMs));
    ASSERT_EQ(feed->presentedViewController(), nullptr);
    finger.tapSoonAfter(sendPoint, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(feed->presentedViewController(), nullptr) << "the second tap opened a composer";
    EXPECT_EQ(m_server->stateValue("select count(*) from board_topics where author = ?", kMe),
              QStringLiteral("1"));

    // A tap of its own on "写话题" opens one empty composer.
    finger.tap(sendPoint);
    QCoreApplication::processEvents();
    auto* nav = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
    ASSERT_NE(nav, nullptr);
    post = qobject_cast<QEVPostTopicViewController*>(nav->topViewController());
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(post->contentTextView()->toPlainText().isEmpty());
    EXPECT_EQ(nav->viewControllers().size(), 1);
    tapBarButton(post, false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return feed->presentedViewController() == nullptr; }, kWaitMs));
}

} // namespace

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
    startServerOn(QStringLiteral("drag-feed.json"), addTopicWithCommentsAndLink,
                  falen::test::schoolFixturePath());
    ASSERT_TRUE(signIn(kDemo));
    QEVTopicListViewController* feed = openFeed();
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
