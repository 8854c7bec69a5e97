// The long-press menu of real topic rows: which items each press offers, the favourite it
// fills from the topic, copying, and the notes that answer a save.
#include "ui/UiTestSupport.h"
#include "model/FakeFavoriteConnection.h"

#include "entity/QEVComment.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVForumTopic.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicAppShareView.h"
#include "screens/forum/QEVTopicFavoriteMenu.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "screens/forum/QEVTopicPubShareView.h"
#include "screens/forum/QEVTopicShareView.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVViewController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace {

constexpr qint64 kOwnId = 1000;
constexpr qint64 kAuthorId = 2000;

// The type decides which view the row builds: below, 1 is used for text and pictures, 7, 8 and 9
// for the three kinds of card and 31 for a performance. The time is set ten minutes back from now,
// so it lies in the past whenever the test runs.
std::shared_ptr<QEVForumTopic> topicOf(qint8 type, const QString& content, qint64 author = kAuthorId)
{
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = 41;
    topic->type = type;
    topic->author = author;
    topic->authorName = QStringLiteral("王芳妈妈");
    topic->time = QDateTime::currentDateTime().addSecs(-600);
    topic->setContent(content);
    return topic;
}

// Titles in menu order; choose relies on that order matching the item buttons.
QStringList menuTitles()
{
    QStringList titles;
    for (const QEVMenuItem& item : QEVMenuController::sharedMenuController()->menuItems())
        titles << item.title;
    return titles;
}

// Runs real topic rows against a fake connection. A long press fills the menu's favourite,
// choosing an item acts on it, a save lands in server.saved, and the test itself posts the answer
// that the board then shows as a note.
class TopicFavoriteMenuTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        QEVContactDataHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
        QEVMenuController::resetForTesting();
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kOwnId));
        QEVSetting::sharedSetting()->setUserId(kOwnId);
        // A father whom the service names "李明" and the class "李明爸爸".
        QEVSetting::sharedSetting()->setUserName(QStringLiteral("李明"));
        // Role and relation are what turn the plain name into "李明爸爸" when the user's own topic is
        // saved.
        QEVSetting::sharedSetting()->setRole(2);
        QEVSetting::sharedSetting()->setRelation(1);
        host = new QEVViewController(window.get());
        host->setGeometry(0, 0, QEVWindow::kWidth, 600);
        host->show();
        menu = new QEVTopicFavoriteMenu(host);
    }
    void TearDown() override
    {
        QEVMenuController::resetForTesting();
        KeyWindowTest::TearDown();
        QEVContactDataHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
        // These tests post their answers through the default center, which the whole process
        // shares, so no observer may be left to hear the posts of a later test.
        QEVNotificationCenter::resetForTesting();
    }
    // The caller has to hold the topic while the cell is in use. Every cell sits at the top of the
    // host, so a test that needs a second one deletes the first, which would otherwise lie in the
    // same place.
    QEVTopicListCell* cellFor(const std::shared_ptr<QEVForumTopic>& topic)
    {
        auto* cell = new QEVTopicListCell(topic, 1, 0, false, host);
        // The cell works out its height from the topic, possibly with a fraction, and the frame
        // rounds it up.
        cell->setGeometry(0, 0, QEVWindow::kWidth, int(std::ceil(cell->height())));
        cell->show();
        menu->attachToCell(cell);
        return cell;
    }
    // The release comes after the minimum duration has passed on the manual timeline, so the press
    // counts as long without real waiting.
    void longPress(QWidget* widget, QPoint at = QPoint(5, 5))
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    //! Taps the shown menu's item of that title.
    static bool choose(const QString& title)
    {
        QEVMenuController* shared = QEVMenuController::sharedMenuController();
        const QStringList titles = menuTitles();
        const int index = int(titles.indexOf(title));
        // A title that is not offered, or a menu without a button for it, gives false instead of
        // an index out of range; callers ASSERT on the result.
        if (index < 0 || index >= shared->itemButtons().size())
            return false;
        QTest::mouseClick(shared->itemButtons().at(index), Qt::LeftButton);
        return true;
    }
    // Stands in for the service's reply to a save. A favourite id above 0 means it was stored, 0
    // that it was there already.
    static void answer(qint64 favoriteID)
    {
        auto reply = std::make_shared<QEVUserAddFavoriteProtocol>();
        reply->favoriteID = favoriteID;
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVAddFavoriteNotification), reply);
    }

    QEVManualTimeline timeline;
    // Keeps the favourites sent to it in saved and leaves the reply to answer().
    falen::test::FakeFavoriteConnection server;
    QEVViewController* host = nullptr;
    QEVTopicFavoriteMenu* menu = nullptr;
};

TEST_F(TopicFavoriteMenuTest, TheTextIsCopiedOrSavedAsAValidJsonText)
{
    // Quotes, backslash and line break are characters JSON has to escape. The text must come back
    // unchanged from FavoriteContent::read, which fails if the content is put together without
    // escaping.
    const QString text = QStringLiteral("家长会\"周五\"见，路径 C:\\资料\n第二行");
    // The row keeps no topic alive: the board's list does.
    const auto topic = topicOf(1, text);
    QEVTopicListCell* cell = cellFor(topic);
    longPress(cell->contentLabel()->label(), QPoint(3, 8));
    EXPECT_TRUE(QEVMenuController::sharedMenuController()->isMenuVisible());
    EXPECT_EQ(menuTitles(), (QStringList{QStringLiteral("复制"), QStringLiteral("收藏")}));

    ASSERT_TRUE(choose(QStringLiteral("复制")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), menu->tempText());
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(menu->tempText().isEmpty());

    longPress(cell->contentLabel()->label(), QPoint(3, 8));
    ASSERT_TRUE(choose(QStringLiteral("收藏")));
    ASSERT_EQ(server.saved.size(), 1);
    // A reference into the server's list, which a later save may reallocate; read it before the
    // next one.
    const QEVFavorite& saved = server.saved.first();
    EXPECT_EQ(saved.type, qint8(FavoriteType::Text));
    EXPECT_EQ(saved.authorId, kAuthorId);
    EXPECT_EQ(saved.authorName, QStringLiteral("王芳妈妈"));
    const FavoriteContent content = FavoriteContent::read(saved.content);
    EXPECT_TRUE(content.valid);
    EXPECT_EQ(content.text, text);

    // The answers, shown on the board.
    answer(12);
    EXPECT_EQ(falen::test::shownNote(host), QStringLiteral("已收藏"));
    longPress(cell->contentLabel()->label(), QPoint(3, 8));
    ASSERT_TRUE(choose(QStringLiteral("收藏")));
    answer(0);
    EXPECT_EQ(falen::test::shownNote(host), QStringLiteral("该消息您已收藏过，请勿重复操作"));
    longPress(cell->contentLabel()->label(), QPoint(3, 8));
    ASSERT_TRUE(choose(QStringLiteral("收藏")));
    // The note has its own fixed wording; the reason carried by the notification is not shown.
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVAddFavoriteFaildNotification), QStringLiteral("服务器繁忙"));
    EXPECT_EQ(falen::test::shownNote(host), QStringLiteral("收藏失败"));
    // An answer to a save this board did not send is not its business.
    answer(13);
    EXPECT_NE(falen::test::shownNote(host), QStringLiteral("已收藏"));
}

TEST_F(TopicFavoriteMenuTest, PicturesAndCardsAreSavedByTheirKind)
{
    auto pictures = topicOf(1, QString(), kOwnId);
    pictures->imgUrl = {QStringLiteral("http://127.0.0.1:9/big0.jpg"),
                        QStringLiteral("http://127.0.0.1:9/big1.jpg")};
    pictures->thumbUrl = {QStringLiteral("http://127.0.0.1:9/small0.jpg"),
                          QStringLiteral("http://127.0.0.1:9/small1.jpg")};
    QEVTopicListCell* grid = cellFor(pictures);
    // The second picture, so that a mix-up of positions would show. The large address is saved,
    // not the thumbnail's.
    longPress(grid->girdImageView()->pictureViews().at(1));
    EXPECT_EQ(menuTitles(), QStringList{QStringLiteral("收藏")});
    // The favourite is filled by the press itself, before an item is chosen.
    EXPECT_EQ(menu->favorite().type, qint8(FavoriteType::Image));
    EXPECT_EQ(FavoriteContent::read(menu->favorite().content).url,
              QStringLiteral("http://127.0.0.1:9/big1.jpg"));
    // A picture has no text of its own, so a fixed word takes its place.
    EXPECT_EQ(FavoriteContent::read(menu->favorite().content).text, QStringLiteral("图片"));
    // The user's own topic carries the user's own name, as the class sees it.
    EXPECT_EQ(menu->favorite().authorName, QStringLiteral("李明爸爸"));
    EXPECT_EQ(menu->currentTopic(), pictures);
    delete grid;

    // Types 7 and 9 are both saved as ordinary links, while 8 has a kind of its own. The title
    // becomes the favourite's text and the url its address.
    const struct {
        qint8 topicType;
        FavoriteType saved;
    } cards[] = {{7, FavoriteType::Link}, {9, FavoriteType::Link}, {8, FavoriteType::PublicLink}};
    for (const auto& c : cards) {
        SCOPED_TRACE(int(c.topicType));
        auto topic = topicOf(c.topicType, QString());
        topic->title = QStringLiteral("期末复习资料");
        topic->fileformat = QStringLiteral("pdf");
        topic->url = QStringLiteral("http://files.test/a.pdf");
        QEVTopicListCell* cell = cellFor(topic);
        QWidget* card = c.topicType == 7   ? static_cast<QWidget*>(cell->shareView())
                        : c.topicType == 8 ? static_cast<QWidget*>(cell->pubShareView())
                                           : static_cast<QWidget*>(cell->appShareView());
        // Each type has its own card view, so a null here means the row was built for another
        // kind.
        ASSERT_NE(card, nullptr);
        longPress(card, QPoint(100, 20));
        EXPECT_EQ(menuTitles(), QStringList{QStringLiteral("收藏")});
        ASSERT_TRUE(choose(QStringLiteral("收藏")));
        // The saves of all rounds collect in one list, so the current one is the last.
        const QEVFavorite& saved = server.saved.last();
        EXPECT_EQ(saved.type, qint8(c.saved));
        EXPECT_EQ(FavoriteContent::read(saved.content).text, QStringLiteral("期末复习资料"));
        EXPECT_EQ(FavoriteContent::read(saved.content).url, QStringLiteral("http://files.test/a.pdf"));
        delete cell;
    }
}

TEST_F(TopicFavoriteMenuTest, ACommentOnlyCopiesAndAPerformanceSavesItsCardText)
{
    // A performance topic without its own content saves the text on its card.
    auto performance = topicOf(31, QString());
    QEVTopicListCell* card = cellFor(performance);
    ASSERT_NE(card->performanceView(), nullptr);
    longPress(card->performanceView(), QPoint(100, 20));
    EXPECT_EQ(menuTitles(), (QStringList{QStringLiteral("复制"), QStringLiteral("收藏")}));
    // A copy, not a reference: it is compared with the menu's favourite again after the comment
    // has been pressed.
    const QEVFavorite before = menu->favorite();
    EXPECT_EQ(FavoriteContent::read(before.content).text, card->performanceView()->label()->text());
    delete card;

    auto topic = topicOf(1, QStringLiteral("周五家长会"));
    auto note = std::make_shared<QEVComment>();
    note->topicId = 41;
    note->author = 3003;
    note->authorName = QStringLiteral("赵雪妈妈");
    note->content = QStringLiteral("收到，谢谢老师");
    topic->setComments({note});
    QEVTopicListCell* cell = cellFor(topic);
    ASSERT_FALSE(cell->commentView()->rows().isEmpty());
    // Presses a label deep inside the cell; attaching the menu to the cell covers its comment rows
    // too.
    longPress(cell->commentView()->rows().first()->label(), QPoint(10, 8));
    EXPECT_EQ(menuTitles(), QStringList{QStringLiteral("复制")});
    EXPECT_EQ(menu->tempText(), QStringLiteral("收到，谢谢老师"));
    // The favourite stays the one of the last press that offered it.
    EXPECT_EQ(menu->favorite().content, before.content);
    // The comment belongs to another topic, yet the current topic stays with the favourite it was
    // filled for. The performance variable still holds that topic, so the pointers can be
    // compared.
    EXPECT_EQ(menu->currentTopic(), performance);
}

} // namespace
