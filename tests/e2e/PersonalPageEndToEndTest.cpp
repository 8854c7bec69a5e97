// Personal pages in the running client against the local service: a comment writer's name in the
// board feed opens their page with their topics; a comment there shows once the server took it;
// the topic's author hears of it in "消息" and reads the topic in "详情" from the store; clearing
// the notices; a refused or unanswered page browse ends the wait with its text; a new cover
// from the album shows at once and a refused one gives way to the previous cover.
#include "ClassCircleEndToEndTest.h"
#include "screens/media/ImagePickerTestSupport.h"

#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "entity/QEVComment.h"
#include "entity/QEVForumTopic.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVNoticeModel.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/forum/QEVTopicMsgDetailViewController.h"
#include "screens/forum/QEVTopicMsgListViewController.h"
#include "screens/forum/QEVUserPageDataSource.h"
#include "screens/forum/QEVUserPageListCell.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using falen::devserver::test::RawClient;
using falen::devserver::test::ask;
using falen::test::ClassCircleEndToEndTest;
using falen::test::flushDeletes;
using falen::test::pointOfLink;
using falen::test::shownNote;
using falen::test::typeText;

namespace {

using namespace falen::test::classCircle;

class PersonalPageEndToEndTest : public ClassCircleEndToEndTest {
protected:
    //! The demo school without its advert.
    void startServer(const QStringList& extraArgs = {})
    {
        startServerOn(QStringLiteral("personal-page.json"), {}, falen::test::demoFixturePath(),
                      extraArgs);
    }
    bool signIn() { return signInAs(demoPhone(), demoPassword()); }
    //! The "我" tab's screen, its tab tapped; null when it does not show.
    QEVMeViewController* openMeTab()
    {
        auto* shell = qobject_cast<QEVTabBarController*>(m_delegate->rootViewController());
        QEVTabBar* bar = shell->tabBar();
        tap(bar, bar->tabRect(kMeTab).center());
        auto* stack =
            qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(kMeTab));
        return stack ? qobject_cast<QEVMeViewController*>(stack->viewControllers().value(0))
                     : nullptr;
    }
    //! "我的空间" from the "我" tab's row; null when it does not open.
    QEVUserPageViewController* openOwnPage(QEVMeViewController* me)
    {
        QEVTableViewCell* entry = me->table()->cellForRowAtIndexPath({1, 0});
        if (!entry)
            return nullptr;
        tap(entry, entry->rect().center());
        return qobject_cast<QEVUserPageViewController*>(
            me->navigationController()->topViewController());
    }
    //! The feed once it holds the topic with that text (at once without one).
    QEVTopicListViewController* openFeed(const QString& waitFor)
    {
        if (waitFor.isEmpty())
            return ClassCircleEndToEndTest::openFeed();
        return ClassCircleEndToEndTest::openFeed(
            [&](QEVTopicModel* topics) { return topicIn(topics, waitFor) != nullptr; });
    }
};

TEST_F(PersonalPageEndToEndTest, ANameOpensThePageACommentThereIsHeardAndReadInTheDetail)
{
    startServer();
    std::unique_ptr<RawClient> other = neighbour();
    ASSERT_NE(other, nullptr);
    QEVForumPublishTopicProtocol post;
    post.forumId = kBoard;
    post.text = QStringLiteral("周末一起去科技馆吗？");
    ASSERT_TRUE(ask(*other, 0x4105, post, 0x4106, false));

    ASSERT_TRUE(signIn());
    QEVTopicListViewController* feed = openFeed(post.text);
    ASSERT_NE(feed, nullptr);
    const qint64 topicId = topicIn(feed->topicModel(), post.text)->aId;
    QEVForumPublishCommentProtocol first;
    first.forumId = kBoard;
    first.topicId = topicId;
    first.text = QStringLiteral("好呀，几点出发？");
    ASSERT_TRUE(ask(*other, 0x4107, first, 0x4108, true));
    feed->refresh();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto t = topicIn(feed->topicModel(), post.text);
            return t && !t->comments().isEmpty();
        },
        kWaitMs));

    // The neighbour's name in their comment opens their page with their topic.
    QEVTopicListDataSource* rows = feed->dataSource();
    int row = 0;
    while (row < rows->count() && rows->topicAt(row)->aId != topicId)
        ++row;
    ASSERT_LT(row, rows->count());
    feed->table()->scrollToRowAtIndexPath({0, row}, QEVTableViewScrollPosition::Top, false);
    QCoreApplication::processEvents();
    auto* cell = qobject_cast<QEVTopicListCell*>(feed->table()->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->commentView(), nullptr);
    QEVCommentLabel* commentRow = cell->commentView()->rows().value(0);
    ASSERT_NE(commentRow, nullptr);
    const QPoint nameAt =
        pointOfLink(commentRow->label(), QStringLiteral("USER:%1").arg(kNeighbour));
    ASSERT_GE(nameAt.x(), 0);
    tap(commentRow->label(), nameAt);
    auto* page = top<QEVUserPageViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userId(), kNeighbour);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topicIn(page->topicModel(), post.text) != nullptr; },
                                kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->title().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(shownNote(page).isEmpty());
    EXPECT_FALSE(page->dataSource()->layoutAt(0).showsDelete);
    saveScreenshot(QStringLiteral("personal-page-other.png"));

    // A comment through the row's popup; the row shows it once the server took it.
    auto* pageRow = qobject_cast<QEVUserPageListCell*>(page->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(pageRow, nullptr);
    tap(pageRow->commentButton());
    QEVTopicCommentLikeView* popup = page->actions()->commentLikeView();
    ASSERT_TRUE(popup->isShowing());
    tap(popup->commentButton());
    EXPECT_EQ(page->topicModel()->forumId(), kBoard);
    QEVGrowingTextView* field = page->actions()->inputBarView()->textView();
    typeText(field->internalTextView(), QStringLiteral("我也去"));
    QTest::keyClick(field->internalTextView(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto t = topicIn(page->topicModel(), post.text);
            return t && t->comments().size() == 2;
        },
        kWaitMs));
    pageRow = qobject_cast<QEVUserPageListCell*>(page->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(pageRow, nullptr);
    ASSERT_NE(pageRow->commentView(), nullptr);
    EXPECT_EQ(pageRow->commentView()->rows().size(), 2);

    // The neighbour answers the demo parent's comment: the demo parent hears of it.
    QEVForumPublishCommentProtocol answer;
    answer.forumId = kBoard;
    answer.topicId = topicId;
    answer.commentId = page->topicModel()->topicArray().first()->comments().last()->aId;
    answer.text = QStringLiteral("七点校门口见");
    ASSERT_TRUE(ask(*other, 0x4107, answer, 0x4108, true));
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices->unReadCommentNoticeCount() >= 1; }, kWaitMs));

    // Own page by the own name in the comment block, then its more button: "消息".
    page->actions()->didClickedUserWithUserId(kMe);
    auto* own = top<QEVUserPageViewController>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->title(), QStringLiteral("我的空间"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !own->topicModel()->isOperating(); }, kWaitMs));
    ASSERT_NE(own->navigationRightItem(), nullptr);
    tapBarButton(own);
    QCoreApplication::processEvents();
    auto* list = top<QEVTopicMsgListViewController>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list->table()->numberOfRowsInSection(0) >= 1; }, kWaitMs));
    saveScreenshot(QStringLiteral("personal-page-notices.png"));

    // The notice opens the topic from the store, with every comment, and asks the service nothing.
    QObject spyContext;
    QList<qint16> replies;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     &spyContext, [&](qint16 command) { replies << command; });
    QEVTableViewCell* noticeRow = list->table()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(noticeRow, nullptr);
    tap(noticeRow, noticeRow->rect().center());
    QCoreApplication::processEvents();
    auto* detail = top<QEVTopicMsgDetailViewController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->title(), QStringLiteral("详情"));
    ASSERT_EQ(detail->table()->numberOfRowsInSection(0), 1);
    ASSERT_NE(detail->topicModel()->topic(), nullptr);
    EXPECT_EQ(detail->topicModel()->topic()->aId, topicId);
    EXPECT_EQ(detail->topicModel()->mode(), QEVTopicModel::Exchange::None);
    auto* detailRow =
        qobject_cast<QEVTopicListCell*>(detail->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(detailRow, nullptr);
    ASSERT_NE(detailRow->commentView(), nullptr);
    EXPECT_EQ(detailRow->commentView()->rows().size(),
              detail->topicModel()->topic()->comments().size());
    EXPECT_GE(detail->topicModel()->topic()->comments().size(), 2);
    // The answer sits beside the comment it answers, which keeps its own text and writer.
    QStringList said;
    for (const auto& c : detail->topicModel()->topic()->comments())
        said << QStringLiteral("%1>%2:%3").arg(c->author).arg(c->replier).arg(c->content);
    EXPECT_TRUE(said.contains(QStringLiteral("%1>0:我也去").arg(kMe))) << said.join(u' ').toStdString();
    EXPECT_TRUE(said.filter(QStringLiteral(">%1:七点校门口见").arg(kMe)).size() == 1)
        << said.join(u' ').toStdString();
    QTest::qWait(300);
    for (const qint16 asked : {qint16(0x4104), qint16(0x4116), qint16(0x4122)})
        EXPECT_FALSE(replies.contains(asked)) << asked;
    saveScreenshot(QStringLiteral("personal-page-detail.png"));
    classStack()->popViewController(false);
    QCoreApplication::processEvents();

    // "清空所有消息" empties the list and the counter.
    ASSERT_NE(list->navigationRightItem(), nullptr);
    tapBarButton(list);
    QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
    ASSERT_NE(sheet, nullptr);
    tap(sheet->buttonAt(sheet->destructiveButtonIndex()));
    flushDeletes();
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 0);
}

TEST_F(PersonalPageEndToEndTest, ARefusedOrUnansweredBrowseEndsTheWaitWithItsText)
{
    const struct {
        QStringList args;
        QString note;
        bool silent;
    } cases[] = {
        {{QStringLiteral("--refuse"), QStringLiteral("0x4115:0x4116:1:主页暂时无法访问")},
         QStringLiteral("主页暂时无法访问"), false},
        {{QStringLiteral("--unanswered"), QStringLiteral("0x4115")},
         QString::fromUtf8(QEVTopicModel::kBrowseTimeoutText), true},
    };
    bool firstCase = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        if (!firstCase) {
            AppTest::TearDown();
            AppTest::SetUp();
        }
        firstCase = false;
        startServer(c.args);
        ASSERT_TRUE(signIn());
        // The feed underneath has had its answer and the page is shown: what ends the page's
        // wait is the page's own.
        ASSERT_NE(ClassCircleEndToEndTest::openFeed(
                      [](QEVTopicModel* topics) { return !topics->isOperating(); }),
                  nullptr);
        auto* stack = classStack();
        ASSERT_NE(stack, nullptr);
        auto* page = new QEVUserPageViewController(kNeighbour);
        stack->topViewController()->pushWithBottomBarHidden(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isAppeared(); }, kWaitMs));
        if (c.silent) {
            ASSERT_TRUE(unanswered(0x4115));
            EXPECT_EQ(shownNote(page), QStringLiteral("加载中..."));
            m_timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs + 100);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownNote(page) != QStringLiteral("加载中..."); },
                                    kWaitMs));
        EXPECT_EQ(shownNote(window()), c.note);
        EXPECT_FALSE(page->isRefreshing());
        if (c.silent) {
            // A request given up on starts the connection again, so that its late reply is not
            // taken for the next one's.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    m_timeline->advance(500);
                    return QEVMessageHandler::handler()->isConnected();
                },
                kWaitMs));
        }
        // Refreshing works again: a new browse goes out and ends the same way.
        page->refresh();
        EXPECT_TRUE(page->isRefreshing());
        if (c.silent)
            m_timeline->advance(QEVTopicModel::kDefaultReplyTimeoutMs + 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isRefreshing(); }, kWaitMs));
    }
}

// Offline the profile never comes: "我的空间" shows her name and avatar as the client keeps them.
TEST_F(PersonalPageEndToEndTest, OfflineTheOwnPageShowsHerStoredNameAndAvatar)
{
    startServer();
    ASSERT_TRUE(signIn());
    QEVMeViewController* me = openMeTab();
    ASSERT_NE(me, nullptr);
    // The "我" tab has shown her avatar, which the client keeps.
    QEVSetting* setting = QEVSetting::sharedSetting();
    const QUrl avatar = Utils::smallAvatarURLFromURLString(setting->avatarURL());
    ASSERT_TRUE(avatar.isValid());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QEVImageLoader::shared()->cachedPicture(avatar).isNull(); }, kWaitMs));

    m_server.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                kWaitMs));
    QEVUserPageViewController* page = openOwnPage(me);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("我的空间"));
    EXPECT_FALSE(setting->shownName().isEmpty());
    EXPECT_EQ(page->userNameLabel()->text(), setting->shownName());
    const QImage kept = QEVImageLoader::shared()->cachedPicture(avatar).toImage();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->avatarImageView()->image().toImage() == kept; }, kWaitMs));
    m_timeline->advance(3000);
    QCoreApplication::processEvents();
    saveScreenshot(QStringLiteral("personal-page-own-offline.png"));
}

TEST_F(PersonalPageEndToEndTest, ANewCoverShowsAtOnceAndARefusedOneGivesWayToThePrevious)
{
    const struct {
        QStringList args;
        bool refused;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("--refuse"), QStringLiteral("0x4125:0x4126:1:封面图片太大")}, true},
    };
    bool firstCase = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        if (!firstCase) {
            AppTest::TearDown();
            AppTest::SetUp();
        }
        firstCase = false;
        const QString file = albumOfARedSquare();
        ASSERT_FALSE(file.isEmpty());
        startServer(c.args);
        ASSERT_TRUE(signIn());

        // "我的空间" from the me tab.
        QEVMeViewController* me = openMeTab();
        ASSERT_NE(me, nullptr);
        QEVNavigationViewController* stack = me->navigationController();
        QEVUserPageViewController* page = openOwnPage(me);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), QStringLiteral("我的空间"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->meLabel()->isVisibleTo(page); }, kWaitMs));
        QTest::qWait(100);
        if (!c.refused)
            saveScreenshot(QStringLiteral("personal-page-own.png"));
        const QImage before = page->headBgImageView()->image().toImage();

        tap(page->coverButton());
        QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), QStringLiteral("更换空间封面"));
        const int album = int(sheet->buttonTitles().indexOf(QStringLiteral("手机相册")));
        ASSERT_GE(album, 0);
        tap(sheet->buttonAt(album));
        ASSERT_TRUE(falen::test::pickPicture(page, file));
        ASSERT_TRUE(falen::test::chooseSquare(page, kWaitMs));
        const auto redShown = [&] {
            const QImage shown = page->headBgImageView()->image().toImage();
            if (shown.isNull())
                return false;
            const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            return middle.red() > 180 && middle.green() < 90;
        };
        if (c.refused) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return shownNote(window()) == QStringLiteral("封面图片太大"); }, kWaitMs));
            EXPECT_FALSE(redShown());
            EXPECT_EQ(page->headBgImageView()->image().toImage(), before);
        } else {
            // Shown before any reply; still shown after the server took it.
            ASSERT_TRUE(QTest::qWaitFor(redShown, kWaitMs));
            QTest::qWait(300);
            EXPECT_TRUE(redShown());
            // The next opening shows the cover the profile reports.
            stack->popViewController(false);
            QCoreApplication::processEvents();
            QEVUserPageViewController* again = openOwnPage(me);
            ASSERT_NE(again, nullptr);
            ASSERT_NE(again, page);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto& info = again->topicModel()->userInfo();
                    return info && !info->homepageBackgroundURL.isEmpty();
                },
                kWaitMs));
        }
    }
}

} // namespace
