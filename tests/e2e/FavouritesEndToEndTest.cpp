// Favourites in the running client against the local service: saving a board topic's text and
// picture from the feed's long-press menu, "我的收藏" listing them newest first, the detail
// reading a saved text back unchanged, and deletions that reach the service, or lose nothing
// when there is no connection or the service refuses them.
#include "EndToEndTest.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVForumTopic.h"
#include "model/models/QEVFavoriteModel.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/favorite/QEVFavoriteDetailView.h"
#include "screens/favorite/QEVFavoriteDetailViewController.h"
#include "screens/favorite/QEVFavoriteViewController.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/settings/QEVMeViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using falen::test::EndToEndTest;
using falen::test::flushDeletes;
using falen::test::shownNote;

namespace {

// The account whose favourites are counted on the service; it must be the one that the demo phone
// and password sign in, or the counts stay at zero.
constexpr qint64 kParent = 3001;
// The board that publish() writes to and whose feed the tests read.
constexpr qint64 kBoard = 101;
// Quotes, backslashes and a line break are what a wrong escaping step would alter on the way to
// the service or the store, so the detail is compared with this whole string.
const QString kQuoted = QStringLiteral("周五\"家长会\"，资料在 D:\\班级\\文件\n请带好笔");
const QString kPlain = QStringLiteral("明天春游，八点校门口集合");

// A plain picture encoded in memory, so no file is needed; the buffer writes straight into the
// returned bytes.
QByteArray jpeg()
{
    QImage image(240, 120, QImage::Format_RGB32);
    image.fill(QColor(80, 150, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

//! The class teacher writes on a bare connection of its own.
bool publish(quint16 port, const QString& text, const QList<QByteArray>& pictures = {})
{
    // Without a signed-in client nothing can be sent, and the result is false.
    auto teacher = falen::devserver::test::signedInClient(port, 2001, QStringLiteral("teacher2001"));
    if (!teacher)
        return false;
    QEVForumPublishTopicProtocol topic;
    topic.forumId = kBoard;
    topic.text = text;
    topic.image = pictures;
    // Every picture gets a suffix at the same index, so the two lists keep equal lengths; a
    // text-only topic leaves both empty.
    for (qsizetype i = 0; i < pictures.size(); ++i)
        topic.imageSuffixs << QStringLiteral("jpg");
    QEVMessagePacket packet = falen::devserver::test::RawClient::request(0x4105);
    topic.clientPackImpl(packet);
    teacher->send(packet);
    // Packets with another command are skipped until the answer to the request comes. The shorts
    // must be read in this order: first the command, then the result, where 0 means accepted. When
    // next() yields nothing more, the topic counts as not published.
    while (std::optional<QEVMessagePacket> reply = teacher->next()) {
        if (reply->readShort() == 0x4106)
            return reply->readShort() == 0;
    }
    return false;
}

// A test calls start() first, which sets the shell that openFeed() and openFavourites() go
// through. openFavourites() in turn sets the stack that tapRightItem() and confirmDeletion() need.
// Helpers that assert return void and only end themselves, so a caller that must stop with them
// wraps the call in ASSERT_NO_FATAL_FAILURE.
class FavouritesEndToEndTest : public EndToEndTest {
protected:
    void start(const QStringList& serverArgs = {})
    {
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::demoFixturePath(), serverArgs));
        // Both topics are on the service before the client launches, so the feed has no need to be
        // refreshed to hold them.
        ASSERT_TRUE(publish(m_server->tcpPort(), kQuoted));
        ASSERT_TRUE(publish(m_server->tcpPort(), kPlain, {jpeg()}));
        launch();
        ASSERT_NE(signInScreen(), nullptr);
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
        // The root controller is the main shell only after signing in; before that the cast would
        // give null.
        m_shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        ASSERT_NE(m_shell, nullptr);
    }
    void TearDown() override
    {
        // The menu controller is shared across the process, so it is reset while the client still
        // stands and no menu carries over into the next test.
        QEVMenuController::resetForTesting();
        EndToEndTest::TearDown();
    }
    //! The class-circle tab, shown; with one board its first screen is the board's feed.
    QEVTopicListViewController* openFeed()
    {
        tapTab(1);
        settle();
        // value(1) gives null for a missing tab instead of failing, and the casts pass that null
        // on to the caller.
        auto* nav = qobject_cast<QEVNavigationViewController*>(m_shell->viewControllers().value(1));
        return nav ? qobject_cast<QEVTopicListViewController*>(nav->viewControllers().value(0))
                   : nullptr;
    }
    //! The feed's row of the topic with that text, once the feed shows it.
    static QEVTopicListCell* rowWithText(QEVTopicListViewController* feed, const QString& text)
    {
        QEVTopicListCell* found = nullptr;
        // Only visible cells are searched, so a topic scrolled out of view is not found and the
        // wait ends with null after 10 s. With two rows of the same text the later one wins.
        const bool shown = QTest::qWaitFor([&] {
            for (QEVTableViewCell* cell : feed->table()->visibleCells()) {
                auto* row = qobject_cast<QEVTopicListCell*>(cell);
                if (row && row->topic() && row->topic()->content() == text)
                    found = row;
            }
            return found != nullptr;
        }, 10000);
        return shown ? found : nullptr;
    }
    bool chooseMenuItem(const QString& title)
    {
        // Titles and buttons are matched by index. The second bound matters when the menu has more
        // items than buttons: such an item counts as not found.
        QEVMenuController* menu = QEVMenuController::sharedMenuController();
        for (qsizetype i = 0; i < menu->menuItems().size(); ++i) {
            if (menu->menuItems().at(i).title == title && i < menu->itemButtons().size()) {
                tap(menu->itemButtons().at(i));
                return true;
            }
        }
        return false;
    }
    bool noteShows(QWidget* screen, const QString& text)
    {
        // The note must equal the whole text. A note still up from an earlier step satisfies this
        // at once, so waiting for the same text twice running proves nothing about the second
        // step.
        return QTest::qWaitFor([&] { return shownNote(screen) == text; }, 10000);
    }
    //! "我的收藏", opened from its row on the "我" tab.
    QEVFavoriteViewController* openFavourites()
    {
        tapTab(4);
        settle();
        m_meStack = qobject_cast<QEVNavigationViewController*>(m_shell->viewControllers().value(4));
        if (!m_meStack)
            return nullptr;
        auto* me = qobject_cast<QEVMeViewController*>(m_meStack->viewControllers().value(0));
        if (!me)
            return nullptr;
        // Index paths are section then row, both from zero: this is the second row of the second
        // section.
        QEVTableViewCell* row = me->table()->cellForRowAtIndexPath({1, 1});
        if (!row)
            return nullptr;
        tap(row, QPoint(100, row->height() / 2));
        // The stack's top is read only after pending animations have run and the client has
        // settled, or it could still be the screen tapped from.
        m_animations->runPending();
        settle();
        return qobject_cast<QEVFavoriteViewController*>(m_meStack->topViewController());
    }
    std::optional<QString> favouritesOnService() const
    {
        // The count comes back as text, so callers compare it with "2" and not 2; an empty
        // optional equals no string, which keeps a failed query from passing.
        return m_server->stateValue("SELECT count(*) FROM favorites WHERE owner = ?", kParent);
    }
    void tapRow(QEVTableView* table, int row)
    {
        // The same tap opens a favourite or, once the right item has started picking, marks it for
        // deletion.
        QEVTableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        tap(cell, QPoint(100, cell->height() / 2));
        m_animations->runPending();
        settle();
    }
    void tapRightItem()
    {
        // The first tap starts picking; the next one, with rows picked, asks for the deletion.
        tap(m_meStack->navigationBar()->rightWidget());
        settle();
    }
    void confirmDeletion()
    {
        // Rows must have been picked before this, since the tap here is the one that brings up the
        // question. Button 1, counted from zero, is the one that confirms.
        tapRightItem();
        const auto alerts = QEVAlertView::visibleAlerts();
        ASSERT_FALSE(alerts.isEmpty());
        EXPECT_EQ(alerts.last()->title(), QStringLiteral("删除收藏"));
        tap(alerts.last()->buttonAt(1));
        settle();
    }
    //! Opens the feed and saves its quoted text with a long press on it and "收藏": the feed and
    //! the quoted text's row.
    void saveQuotedFromTheFeed(QEVTopicListViewController*& feed, QEVTopicListCell*& quoted)
    {
        // The feed and row go back through references because a function that uses ASSERT macros
        // has to return void.
        feed = openFeed();
        ASSERT_NE(feed, nullptr);
        quoted = rowWithText(feed, kQuoted);
        ASSERT_NE(quoted, nullptr);
        longPress(quoted->contentLabel()->label(), QPoint(3, 8));
        ASSERT_TRUE(chooseMenuItem(QStringLiteral("收藏")));
        ASSERT_TRUE(noteShows(feed, QStringLiteral("已收藏")));
    }

    //! Saves the quoted text and the plain topic's picture from the feed.
    void saveTwoFromTheFeed()
    {
        QEVTopicListViewController* feed = nullptr;
        QEVTopicListCell* quoted = nullptr;
        ASSERT_NO_FATAL_FAILURE(saveQuotedFromTheFeed(feed, quoted));

        QEVTopicListCell* pictured = rowWithText(feed, kPlain);
        ASSERT_NE(pictured, nullptr);
        ASSERT_NE(pictured->girdImageView(), nullptr);
        longPress(pictured->girdImageView()->pictureViews().at(0), QPoint(5, 5));
        ASSERT_TRUE(chooseMenuItem(QStringLiteral("收藏")));
        // The note of the first save has the same text as that of the second and may still be up,
        // so the service's count is what shows that both have arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return favouritesOnService() == QStringLiteral("2"); },
                                    10000));
    }

    // Both pointers are borrowed from the running client and must not be used once it is torn
    // down.
    QEVMainViewController* m_shell = nullptr;
    QEVNavigationViewController* m_meStack = nullptr;
};

} // namespace

TEST_F(FavouritesEndToEndTest, SavedFromTheFeedListedAndDeletedOnBothSides)
{
    start();
    QEVTopicListViewController* feed = nullptr;
    QEVTopicListCell* quoted = nullptr;
    ASSERT_NO_FATAL_FAILURE(saveQuotedFromTheFeed(feed, quoted));
    // The same text again: the service holds it already.
    longPress(quoted->contentLabel()->label(), QPoint(3, 8));
    ASSERT_TRUE(chooseMenuItem(QStringLiteral("收藏")));
    ASSERT_TRUE(noteShows(feed, QStringLiteral("该消息您已收藏过，请勿重复操作")));

    QEVTopicListCell* pictured = rowWithText(feed, kPlain);
    ASSERT_NE(pictured, nullptr);
    longPress(pictured->girdImageView()->pictureViews().at(0), QPoint(5, 5));
    ASSERT_TRUE(chooseMenuItem(QStringLiteral("收藏")));
    ASSERT_TRUE(noteShows(feed, QStringLiteral("已收藏")));
    // One text and one picture make 2; had the repeated save added a row, the count would be 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return favouritesOnService() == QStringLiteral("2"); }, 10000));
    // The address is taken from the topic while its row is at hand, and checked for content so
    // that the later comparison cannot succeed on two empty strings.
    const QString fullSize = pictured->topic()->imgUrl.value(0);
    ASSERT_FALSE(fullSize.isEmpty());

    // Newest first: the picture, then the text.
    QEVFavoriteViewController* list = openFavourites();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->favorites().size() == 2; }, 10000));
    const auto favourites = list->model()->favorites();
    EXPECT_EQ(favourites.at(0)->type, qint8(FavoriteType::Image));
    EXPECT_EQ(FavoriteContent::read(favourites.at(0)->content).url, fullSize);
    EXPECT_EQ(favourites.at(1)->type, qint8(FavoriteType::Text));
    auto* first = qobject_cast<QEVTopicCell*>(list->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    // A picture has no text to list, so its row shows this placeholder.
    EXPECT_EQ(first->messageLabel()->text(), QStringLiteral("[图片]"));
    list->grab().save(falen::test::screenshotDirectory() + QStringLiteral("/favorites-live.png"));

    // The text reads back exactly as it was saved.
    tapRow(list->table(), 1);
    auto* detail = qobject_cast<QEVFavoriteDetailViewController*>(m_meStack->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->favoriteView()->contentLabel(), nullptr);
    EXPECT_EQ(detail->favoriteView()->contentLabel()->text(), kQuoted);
    // Going back without animation puts the list on top again, so the right item tapped next is
    // the list's own.
    m_meStack->popViewController(false);
    settle();

    // Both picked and deleted: gone here, in the store and on the service.
    tapRightItem();
    tapRow(list->table(), 0);
    tapRow(list->table(), 1);
    confirmDeletion();
    // The list and the client's store are checked without waiting, as both are emptied by the time
    // the taps have settled; the service hears of it over the connection and is polled.
    EXPECT_TRUE(list->model()->favorites().isEmpty());
    EXPECT_TRUE(QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(0, 20).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return favouritesOnService() == QStringLiteral("0"); }, 10000));
}

TEST_F(FavouritesEndToEndTest, DeletingOfflineOrRefusedKeepsEverything)
{
    // The last field is the text that the refusal brings back, which the test later expects in the
    // note. Saving is not affected, so both favourites still arrive.
    start({QStringLiteral("--refuse"), QStringLiteral("0x1275:0x1276:1:收藏删除失败")});
    saveTwoFromTheFeed();
    QEVFavoriteViewController* list = openFavourites();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->favorites().size() == 2; }, 10000));

    // Without the network nothing goes.
    QEVNetworkMonitor::setReachableForTesting(false);
    tapRightItem();
    tapRow(list->table(), 0);
    confirmDeletion();
    // No wait is needed: the client finds the missing network by itself and the note is up once
    // the taps settle.
    EXPECT_EQ(shownNote(list), QStringLiteral("没有连接网络"));
    EXPECT_EQ(list->model()->favorites().size(), 2);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(0, 20).size(), 2);
    // Reachability is set for the whole process. Row 0 is still picked after the failed attempt,
    // so the next confirmation follows without picking again.
    QEVNetworkMonitor::setReachableForTesting(true);

    // The service refuses: its text shows and the list comes back whole. (The row leaves at
    // once, but a quick refusal may have brought it back before the taps are over.)
    confirmDeletion();
    // The note is awaited before the count, because the list also holds 2 before the row has left;
    // only the note tells that the refusal has come.
    ASSERT_TRUE(noteShows(list, QStringLiteral("收藏删除失败")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->favorites().size() == 2; }, 10000));
    // The table's rows are checked besides the model's, as a restored model with a table not
    // reloaded would show one row too few.
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(0, 20).size(), 2);
    EXPECT_EQ(favouritesOnService(), QStringLiteral("2"));
}
