// "我的收藏" and "收藏内容" offscreen: paging, the edit mode and deletions against a recording
// connection, and the detail's bubbles and what their taps open.
#include "../web/WebTestSupport.h"
#include "support/QuietCheck.h"
#include "../../voice/VoiceHttpServer.h"
#include "model/FakeFavoriteConnection.h"

#include "entity/QEVFavorite.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "foundation/QEVManualTimeline.h"
#include "model/QEVReplyWait.h"
#include "model/models/QEVFavoriteModel.h"
#include "screens/favorite/QEVFavoriteDetailView.h"
#include "screens/favorite/QEVFavoriteDetailViewController.h"
#include "screens/favorite/QEVFavoriteViewController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/message/QEVVoiceView.h"
#include "screens/web/QEVHandOffWebViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVTableView.h"
#include "voice/FLAudioCache.h"
#include "voice/FLAudioManager.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLRecordingAudioOutput.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

using falen::test::FakeFavoriteConnection;

namespace {

// Drives the favourites list and the detail in a real window, with taps and swipes, against a
// connection that records requests. The tests play the server: they post the notification that
// carries a page or a refusal, then compare the model, the table, the store and the recorded
// requests. A test therefore pushes its screen first, checks what was asked, and only then
// answers. The detail tests open a favourite directly, tap its bubble or a link in it, and look at
// what came on top. The voice tests add a local HTTP server and a recording audio output.
constexpr qint64 kOwnId = 3001;
constexpr qint64 kTeacherId = 2001;

// The name follows the author, and the time follows the id: ten minutes earlier for each step
// below 100, so id 100 is now and id 99 is ten minutes old. A higher id is thus also the newer
// favourite, as long as ids stay at 100 or below.
std::shared_ptr<QEVFavorite> favorite(qint64 id, FavoriteType type, const QString& content,
                                      qint64 author = kTeacherId)
{
    auto f = std::make_shared<QEVFavorite>();
    f->favoriteID = id;
    f->authorId = author;
    f->authorName = author == kOwnId ? QStringLiteral("李明爸爸") : QStringLiteral("王老师");
    f->type = qint8(type);
    f->content = content;
    f->time = QDateTime::currentDateTime().addSecs(-600 * (100 - id));
    return f;
}

std::shared_ptr<QEVFavorite> text(qint64 id, const QString& words, qint64 author = kTeacherId)
{
    return favorite(id, FavoriteType::Text, FavoriteContent::make(FavoriteType::Text, words), author);
}

// Ids run downwards from the newest, as a page does: textPage(100, 20) holds 100 to 81. The id is
// written into the words so that a row can be recognised by its label.
QEVFavoriteModel::FavoriteList textPage(qint64 newest, int count)
{
    QEVFavoriteModel::FavoriteList page;
    for (int i = 0; i < count; ++i)
        page << text(newest - i, QStringLiteral("收藏的第%1条消息").arg(newest - i));
    return page;
}

// Stands for the server's reply. The tests decide when it comes, which lets them look at the
// screen while the request is still open.
void answerPage(const QEVFavoriteModel::FavoriteList& page)
{
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVGetFavoriteListNotification), page);
}

// The latest alert, or null when none is up, so callers assert on it before they tap.
QEVAlertView* shownAlert()
{
    const auto alerts = QEVAlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

QEVActionSheet* shownActionSheet()
{
    const auto sheets = QEVActionSheet::visibleSheets();
    return sheets.isEmpty() ? nullptr : sheets.last();
}

class FavoriteScreensTest : public falen::test::WebScreenTest {
protected:
    // The counter gives each test in the run a database of its own, so favourites stored by one do
    // not show up in the next. The database's user differs from the signed-in id, which is set
    // after the base class's own setup and decides whose favourites count as the user's.
    void SetUp() override
    {
        static qint64 user = 87000;
        QEVSQLiteHandler::resetForTesting();
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(++user));
        WebScreenTest::SetUp();
        QEVSetting::sharedSetting()->setUserId(kOwnId);
        QEVSetting::sharedSetting()->setUserName(QStringLiteral("李明爸爸"));
    }
    // Page loads are finished before the check for rest, so that a load still under way is not
    // mistaken for a screen that keeps working. The store is reset last, once the base class has
    // taken its part down.
    void TearDown() override
    {
        falen::test::finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        WebScreenTest::TearDown();
        QEVSQLiteHandler::resetForTesting();
    }
    // The widget is looked up at each tap because the item changes with the mode: the same helper
    // starts editing, and while editing it asks for the deletion.
    void tapRightItem() { QTest::mouseClick(nav->navigationBar()->rightWidget(), Qt::LeftButton); }
    void tapLeftItem() { QTest::mouseClick(nav->navigationBar()->leftWidget(), Qt::LeftButton); }
    //! A finger tap on a row of the list.
    static void tapRow(QEVTableView* table, int row)
    {
        // The rectangle is in the table's content, so the scroll offset is taken off to get a
        // point in the widget. The row has to be in view for the tap to reach it.
        const QRectF rect = table->rectForRowAtIndexPath({0, row});
        QTest::mouseClick(table, Qt::LeftButton, {},
                          QPoint(100, int(rect.center().y() - table->contentOffset().y())));
    }
    // Null when the table has no cell for the row or the cell is of another type.
    static QEVTopicCell* rowOf(QEVTableView* table, int row)
    {
        return qobject_cast<QEVTopicCell*>(table->cellForRowAtIndexPath({0, row}));
    }
    // Reads the model, not the table, so the tests compare the table's row count separately.
    static QList<qint64> shownIds(QEVFavoriteViewController* list)
    {
        QList<qint64> ids;
        for (const auto& f : list->model()->favorites())
            ids << f->favoriteID;
        return ids;
    }
    static void saveScreenshot(QWidget* widget, const QString& name)
    {
        widget->grab().save(falen::test::screenshotDirectory() + QLatin1Char('/') + name);
    }
    // Opens the detail straight away, without a list or a page behind it.
    QEVFavoriteDetailViewController* openDetail(const std::shared_ptr<QEVFavorite>& f)
    {
        return push(new QEVFavoriteDetailViewController(*f));
    }

    // Built anew with the fixture for each test, so the recorded requests start out empty.
    FakeFavoriteConnection server;
};

// ---- The list

TEST_F(FavoriteScreensTest, AFullPageOffersMoreAndAShortOneDoesNot)
{
    auto* list = push(new QEVFavoriteViewController());
    EXPECT_EQ(list->title(), QStringLiteral("我的收藏"));
    // Id 0 asks for the first page.
    EXPECT_EQ(server.pageRequests, QList<qint64>{0});
    // 20 favourites make a full page, which is what keeps the footer in place.
    answerPage(textPage(100, 20));
    QEVTableView* table = list->table();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    EXPECT_TRUE(list->canLoadMore());
    EXPECT_NE(table->tableFooterView(), nullptr);
    QEVTopicCell* first = rowOf(table, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("王老师"));
    EXPECT_EQ(first->messageLabel()->text(), QStringLiteral("收藏的第100条消息"));
    EXPECT_FALSE(first->timeLabel()->isHidden());

    // The footer asks for the page after the last id; a short page ends the paging.
    list->loadMore();
    // The first page ran from 100 down to 81, and its last id marks where the next one starts.
    EXPECT_EQ(server.pageRequests.last(), 81);
    answerPage(textPage(80, 19));
    // 20 + 19: the second page is added to the first, and being one short of 20 it ends the
    // paging.
    EXPECT_EQ(table->numberOfRowsInSection(0), 39);
    EXPECT_FALSE(list->canLoadMore());
    EXPECT_EQ(table->tableFooterView(), nullptr);
}

// A service that is slow to answer leaves no blank list: the stored favourites show at once and
// the page that comes takes their place (the server's, without what was deleted meanwhile; or,
// when none comes in time, the stored page again with the reason), each favourite once.
TEST_F(FavoriteScreensTest, StoredFavouritesShowWhileTheFirstPageIsAwaited)
{
    // Made before the lists are pushed, so that their waiting can be moved on by hand instead of
    // in real time.
    QEVManualTimeline timeline;
    // Five more than a page. The list shows 50 down to 31, and the second round still finds a full
    // page even though the first has deleted one.
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertFavoriteWithFavorites(textPage(50, 25)));
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "timed out");
        auto* list = push(new QEVFavoriteViewController());
        QEVTableView* table = list->table();
        const QList<qint64> stored = shownIds(list);
        ASSERT_EQ(stored.size(), QEVFavoriteModel::kPageSize);
        EXPECT_EQ(table->numberOfRowsInSection(0), QEVFavoriteModel::kPageSize);
        EXPECT_EQ(stored.first(), 50);
        ASSERT_NE(rowOf(table, 0), nullptr);
        EXPECT_EQ(rowOf(table, 0)->messageLabel()->text(), QStringLiteral("收藏的第50条消息"));
        EXPECT_FALSE(list->canLoadMore()); // the server's page decides whether there is more
        if (answered) {
            // Row 1 is id 49, deleted while the first page is still awaited.
            list->commitEditingStyle(table, QEVTableViewCellEditingStyle::Delete, {0, 1});
            EXPECT_EQ(server.deletions.last(), QList<qint64>{49});
            // The answer still carries 49, as a page put together before the deletion would. The
            // list has to leave it out, so 19 of the 20 remain.
            answerPage(textPage(50, 20));
            EXPECT_EQ(shownIds(list).size(), 19);
            EXPECT_FALSE(shownIds(list).contains(49));
        } else {
            // Both waits have to pass: the time allowed for a reply and the delay before the
            // stored page is given instead.
            timeline.advance(QEVReplyWait::kDefaultTimeoutMs + QEVFavoriteModel::kOfflinePageDelayMs);
            EXPECT_EQ(falen::test::shownNote(list), QStringLiteral("网络请求超时"));
            // The same ids again: the stored page replaces the rows already shown and is not added
            // to them.
            EXPECT_EQ(shownIds(list), stored);
        }
        EXPECT_EQ(table->numberOfRowsInSection(0), shownIds(list).size());
        // In the answered round 19 rows are shown, yet there is more to load: the size of the page
        // as it came counts, not what is left of it after the deletion.
        EXPECT_TRUE(list->canLoadMore());
        nav->popViewController(false);
        // Lets the popped list really go, so that it does not react along with the one pushed in
        // the next round.
        falen::test::flushDeletes();
    }
}

TEST_F(FavoriteScreensTest, EditModePicksRowsAndDeletesThemAfterTheConfirmation)
{
    auto* list = push(new QEVFavoriteViewController());
    // One favourite of each of five kinds, ids 9 to 5 in rows 0 to 4. The voice is the user's own,
    // which shows in its name label.
    QEVFavoriteModel::FavoriteList page{
        text(9, QStringLiteral("明天上午九点家长会，请准时到校。")),
        favorite(8, FavoriteType::Image,
                 FavoriteContent::make(FavoriteType::Image, QStringLiteral("图片"),
                                       QStringLiteral("http://127.0.0.1:9/t.jpg#http://127.0.0.1:9/f.jpg"))),
        favorite(7, FavoriteType::Voice,
                 FavoriteContent::make(FavoriteType::Voice, QStringLiteral("录音"),
                                       QStringLiteral("http://127.0.0.1:9/v.amr"), 12), kOwnId),
        favorite(6, FavoriteType::Link,
                 FavoriteContent::make(FavoriteType::Link, QStringLiteral("春季运动会报名"),
                                       QStringLiteral("http://portal.falen.test/apps/sports"))),
        favorite(5, FavoriteType::Video, QStringLiteral("{}")),
    };
    answerPage(page);
    QEVTableView* table = list->table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    // Pictures and videos are summed up by their kind alone, while a link adds its title. The
    // video gets its text even from an empty object.
    EXPECT_EQ(rowOf(table, 1)->messageLabel()->text(), QStringLiteral("[图片]"));
    EXPECT_EQ(rowOf(table, 2)->nameLabel()->text(), QStringLiteral("李明爸爸"));
    EXPECT_EQ(rowOf(table, 3)->messageLabel()->text(), QStringLiteral("[链接]春季运动会报名"));
    EXPECT_EQ(rowOf(table, 4)->messageLabel()->text(), QStringLiteral("[视频]"));
    saveScreenshot(window.get(), QStringLiteral("favorites-list.png"));

    tapRightItem();
    ASSERT_TRUE(table->isEditing());
    // The item is kept, because the same one is expected to become enabled as rows are picked.
    QEVBarButtonItem* remove = list->navigationRightItem();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->title(), QStringLiteral("删除"));
    // With nothing picked there is nothing to delete.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(list->navigationLeftItem()->title(), QStringLiteral("取消"));
    EXPECT_TRUE(rowOf(table, 0)->timeLabel()->isHidden());

    // Rows 3 and 1 picked in that order; row 2 picked and taken back.
    tapRow(table, 3);
    tapRow(table, 2);
    EXPECT_TRUE(remove->isEnabled());
    tapRow(table, 2);
    tapRow(table, 1);
    // Picks are kept in the order of the taps, and a second tap on a row takes it out again.
    EXPECT_EQ(list->selectedIndexPaths(), (QList<QEVIndexPath>{{0, 3}, {0, 1}}));
    // While editing, a tap picks the row and must not open its detail.
    EXPECT_EQ(nav->topViewController(), list);
    saveScreenshot(window.get(), QStringLiteral("favorites-edit.png"));

    // "取消" in the alert keeps everything.
    tapRightItem();
    QEVAlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->buttonTitles(), (QStringList{QStringLiteral("取消"), QStringLiteral("确认")}));
    QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
    // Backing out of the alert returns to the same edit state with both picks, and nothing has
    // been sent.
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(list->selectedIndexPaths().size(), 2);
    EXPECT_TRUE(server.deletions.isEmpty());

    tapRightItem();
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    QTest::mouseClick(alert->buttonAt(1), Qt::LeftButton);
    ASSERT_EQ(server.deletions.size(), 1);
    // One request for both rows. Row 3 (id 6) was picked before row 1 (id 8), but the ids go out
    // in the order of the list.
    EXPECT_EQ(server.deletions.first(), (QList<qint64>{8, 6}));
    EXPECT_EQ(shownIds(list), (QList<qint64>{9, 7, 5}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(list->navigationRightItem()->title(), QStringLiteral("编辑"));
    EXPECT_FALSE(rowOf(table, 0)->timeLabel()->isHidden());

    // Out of edit mode a tap opens the detail.
    tapRow(table, 1);
    auto* detail = qobject_cast<QEVFavoriteDetailViewController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->favorite().favoriteID, 7);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
}

// Two ways of deleting are tried without a connection, the row's own and the edit mode's, and then
// a deletion that the server turns down.
TEST_F(FavoriteScreensTest, DeletionsOfflineOrRefusedLoseNothing)
{
    auto* list = push(new QEVFavoriteViewController());
    answerPage(textPage(3, 3));
    QEVTableView* table = list->table();

    server.connected = false;
    // Offline the deletion is turned away with a note before anything is removed or sent.
    list->commitEditingStyle(table, QEVTableViewCellEditingStyle::Delete, {0, 0});
    EXPECT_EQ(falen::test::shownNote(list), QStringLiteral("没有连接网络"));
    tapRightItem();
    tapRow(table, 0);
    // Called directly, past the confirmation, to reach the connection check of the edit mode's
    // deletion.
    list->deleteFavorites();
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // The page was also written to the store, so the store has to keep its three favourites just
    // as the table does.
    EXPECT_EQ(QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(0, 20).size(), 3);
    EXPECT_TRUE(server.deletions.isEmpty());
    tapLeftItem();
    EXPECT_FALSE(table->isEditing());

    // The row's own delete (a swipe and its button), refused by the server: its text, and the
    // first page again.
    server.connected = true;
    QEVTableViewCell* first = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(first, nullptr);
    // A drag of 150 points to the left uncovers the row's delete button.
    falen::test::drag(first, QPoint(300, 30), QPoint(150, 30));
    ASSERT_NE(first->deleteButton(), nullptr);
    ASSERT_TRUE(first->deleteButton()->isVisible());
    QTest::mouseClick(first->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(server.deletions, (QList<QList<qint64>>{{3}}));
    // The row goes at once, without waiting for the server's word.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // Emptied so that the request seen below can only be the one caused by the refusal.
    server.pageRequests.clear();
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVDelFavoriteFaildNotification), QStringLiteral("收藏不存在"));
    EXPECT_EQ(falen::test::shownNote(list), QStringLiteral("收藏不存在"));
    EXPECT_EQ(server.pageRequests, QList<qint64>{0});
    // Id 3 comes back with this page. After a refusal it must no longer be held back as deleted,
    // unlike 49 in the test with the stored page.
    answerPage(textPage(3, 3));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

// ---- The detail

TEST_F(FavoriteScreensTest, TextLinksOpenTheBrowserAndNumbersOfferACall)
{
    // One text with a phone number, plain words and a web address, so both kinds of link are found
    // in the same label.
    auto* detail = openDetail(text(
        1, QStringLiteral("13800138000 活动详情见 http://www.example.com/a 请报名")));
    EXPECT_EQ(detail->title(), QStringLiteral("收藏内容"));
    QEVFavoriteDetailView* view = detail->favoriteView();
    ASSERT_NE(view->contentLabel(), nullptr);
    EXPECT_EQ(detail->table()->numberOfRowsInSection(0), 1);
    // The table's row takes its height from the view, so the two must agree or the bubble would be
    // cut off.
    EXPECT_EQ(detail->heightForRowAtIndexPath(detail->table(), {0, 0}), view->height());
    EXPECT_TRUE(view->isVisible());
    saveScreenshot(window.get(), QStringLiteral("favorite-detail-text.png"));

    const QPoint tel = falen::test::pointOfLink(view->contentLabel(), QStringLiteral("TEL:13800138000"));
    // (-1, -1) means that the label holds no such link, and a tap there would prove nothing.
    ASSERT_NE(tel, QPoint(-1, -1));
    QTest::mouseClick(view->contentLabel(), Qt::LeftButton, {}, tel);
    QEVActionSheet* sheet = shownActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->buttonTitles().contains(QStringLiteral("呼叫13800138000")));
    // The last button closes the sheet without a call, so nothing is handed to the system.
    QTest::mouseClick(sheet->buttonAt(int(sheet->buttonTitles().size()) - 1), Qt::LeftButton);
    EXPECT_TRUE(platform.urlOpener->opened.isEmpty());

    const QPoint link =
        falen::test::pointOfLink(view->contentLabel(), QStringLiteral("URL:http://www.example.com/a"));
    ASSERT_NE(link, QPoint(-1, -1));
    QTest::mouseClick(view->contentLabel(), Qt::LeftButton, {}, link);
    auto* browser = qobject_cast<QEVWebViewController*>(nav->topViewController());
    ASSERT_NE(browser, nullptr);
    // The address is opened exactly as written in the text, with nothing added.
    EXPECT_EQ(browser->request().url, QUrl(QStringLiteral("http://www.example.com/a")));
    EXPECT_TRUE(browser->hidesBottomBarWhenPushed());
}

// Both kinds open in the same sort of page, and the opened address begins with the favourite's
// own. What differs is the "/sid/" part, present for Link and absent for PublicLink, so that the
// session is not passed on to a public page.
TEST_F(FavoriteScreensTest, LinkBubblesCarryTheTokenOnlyForTheServicesOwnLinks)
{
    const QString address = QStringLiteral("http://portal.falen.test/apps/sports");
    for (const FavoriteType type : {FavoriteType::Link, FavoriteType::PublicLink}) {
        auto* detail = openDetail(favorite(
            1, type, FavoriteContent::make(type, QStringLiteral("春季运动会报名"), address)));
        QEVFavoriteDetailView* view = detail->favoriteView();
        ASSERT_NE(view->tapButton(), nullptr);
        if (type == FavoriteType::Link)
            saveScreenshot(window.get(), QStringLiteral("favorite-detail-link.png"));
        QTest::mouseClick(view->tapButton(), Qt::LeftButton);
        auto* page = qobject_cast<QEVHandOffWebViewController*>(nav->topViewController());
        ASSERT_NE(page, nullptr);
        const QString opened = page->request().url.toString();
        EXPECT_TRUE(opened.startsWith(address));
        EXPECT_EQ(opened.contains(QStringLiteral("/sid/")), type == FavoriteType::Link) << opened.toStdString();
        // Back to the root between the rounds, so that the page on top belongs to the kind under
        // test.
        nav->popToRootViewController(false);
        falen::test::flushDeletes();
    }
}

TEST_F(FavoriteScreensTest, PictureOpensTheFullSizeAndUnknownKindsShowNothing)
{
    // The thumbnail is a file of the media folder here, 400 × 200; the full size is the last
    // "#" part.
    const QString thumb = Utils::cachePathForMedia(QStringLiteral("thumb.png"));
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(QColor(90, 160, 220));
    ASSERT_TRUE(image.save(thumb));
    const QString full = QStringLiteral("http://127.0.0.1:9/full.jpg");
    auto* detail = openDetail(favorite(
        1, FavoriteType::Image,
        FavoriteContent::make(FavoriteType::Image, QStringLiteral("图片"),
                              QUrl::fromLocalFile(thumb).toString() + QStringLiteral("#") + full)));
    QEVFavoriteDetailView* view = detail->favoriteView();
    ASSERT_NE(view->contentImageView(), nullptr);
    EXPECT_EQ(view->height(), 120); // while loading
    // The picture arrives through the event loop, so the test waits for the layout to change, for
    // 5 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->layout().pictureLoaded; }, 5000));
    const qreal side = kQEVChatMessageViewImageMaxSize(QEVWindow::screenSize().width());
    // The picture is twice as wide as high, so its width is held to the largest side and its
    // height is half of that.
    EXPECT_EQ(view->layout().pictureFrame.size(), QSizeF(side, side / 2));
    // Picture, 8 points of bubble and 60 around it: a side of 100 would give 50 + 8 + 60 = 118,
    // less than the 120 while loading.
    EXPECT_EQ(view->layout().height, side / 2 + 8 + 60);
    // The height changed after the row was first laid out, so the table must be given the new one
    // and not the 120 from before.
    EXPECT_EQ(detail->heightForRowAtIndexPath(detail->table(), {0, 0}), view->height());
    EXPECT_EQ(view->contentImageView()->geometry(), view->layout().pictureFrame.toRect());
    saveScreenshot(window.get(), QStringLiteral("favorite-detail-picture.png"));

    QTest::mouseClick(view->tapButton(), Qt::LeftButton);
    // The browser is looked for under the window, as it is not pushed on the navigation stack.
    const auto browsers = window->findChildren<QEVPhotoBrowserController*>();
    ASSERT_EQ(browsers.size(), 1);
    ASSERT_EQ(browsers.first()->photos().size(), 1);
    EXPECT_EQ(browsers.first()->photos().first()->imageURL, QUrl(full));
    // The photo refers to the thumbnail's view in the detail, the one that was tapped.
    EXPECT_EQ(browsers.first()->photos().first()->fromImageView, view->contentImageView());
    // Deleted before the detail is popped, because its photo still points at an image view that
    // belongs to that screen.
    delete browsers.first();

    nav->popToRootViewController(false);
    for (const qint8 type : {qint8(5), qint8(77)}) {
        // The words are a valid text favourite and just the type is changed, so the missing label
        // and the zero height are due to the type.
        auto f = text(2, QStringLiteral("看不见"));
        f->type = type;
        auto* empty = openDetail(f);
        EXPECT_EQ(empty->favoriteView()->height(), 0);
        EXPECT_EQ(empty->favoriteView()->contentLabel(), nullptr);
        nav->popToRootViewController(false);
    }
}

class FavoriteVoiceTest : public FavoriteScreensTest {
protected:
    // The player and the manager are shared objects, so they are reset to keep one test's playback
    // out of the next. The served body is an AMR header followed by 200 blocks of 32 bytes, 6400
    // in all.
    void SetUp() override
    {
        FavoriteScreensTest::SetUp();
        FLAudioManager::resetForTesting();
        FLAudioPlayer::resetForTesting();
        voice.body = QByteArray("#!AMR\n") + QByteArray(200 * 32, '\x3C');
    }
    // The base teardown runs before the resets, so that the screens go while the player they use
    // is still there. The check for rest comes first, as in the base class.
    void TearDown() override
    {
        falen::test::finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        FavoriteScreensTest::TearDown();
        FLAudioPlayer::resetForTesting();
        FLAudioManager::resetForTesting();
    }
    // Collects one entry per started playback, which tells a restarted voice from one that merely
    // went on.
    FLRecordingAudioOutput output;
    falen::test::VoiceHttpServer voice;
};

TEST_F(FavoriteVoiceTest, TheVoiceTogglesAndStopsWhenTheScreenGoes)
{
    const QUrl url = voice.url(QStringLiteral("/favorite.amr"));
    // A copy left in the cache by an earlier run would be used instead of the local server's file.
    QFile::remove(FLAudioCache::cachePathForKey(FLAudioManager::cacheKeyForURL(url)));
    auto* detail = openDetail(favorite(
        1, FavoriteType::Voice,
        FavoriteContent::make(FavoriteType::Voice, QStringLiteral("录音"), url.toString(), 12)));
    QEVFavoriteDetailView* view = detail->favoriteView();
    ASSERT_NE(view->contentVoiceView(), nullptr);
    // The 12 seconds come from the favourite's content, not from the file, so the label is right
    // before anything has been fetched.
    EXPECT_EQ(view->voiceLengthLabel()->text(), QStringLiteral("12\""));
    // The voice view becomes ready by itself once the screen is open; the taps below need it in
    // that state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->contentVoiceView()->state() == QEVVoiceView::Ready; }, 5000));
    saveScreenshot(window.get(), QStringLiteral("favorite-detail-voice.png"));

    QTest::mouseClick(view->tapButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->contentVoiceView()->state() == QEVVoiceView::Playing; }, 5000));
    QTest::mouseClick(view->tapButton(), Qt::LeftButton);
    // Stopping takes effect within the tap, so there is no waiting here, unlike after a start.
    EXPECT_EQ(view->contentVoiceView()->state(), QEVVoiceView::Ready);
    QTest::mouseClick(view->tapButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->contentVoiceView()->state() == QEVVoiceView::Playing; }, 5000));
    // The first and third taps started one playback each, and the second added none. Asserted
    // because entry 1 is read below.
    ASSERT_EQ(output.playbacks.size(), 2u);

    // Leaving stops it.
    nav->popToRootViewController(false);
    // The player is shared and outlives the screen, so the popped screen has to stop it; flushing
    // the deletions makes sure that it has really gone before the check.
    falen::test::flushDeletes();
    EXPECT_FALSE(FLAudioPlayer::sharePlayer()->isPlaying());
    EXPECT_TRUE(output.playbacks[1]->stopped);
}

} // namespace
