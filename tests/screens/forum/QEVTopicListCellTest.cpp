// Real topic rows offscreen: what taps, long presses and the folds report, the picture grid
// opening the browser, the cards, the like-and-comment bar, and screenshots of the row's looks.
#include "ui/UiTestSupport.h"
#include "support/WindowPointer.h"

#include "entity/QEVForumTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicAppShareView.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "screens/forum/QEVTopicPubShareView.h"
#include "screens/forum/QEVTopicShareView.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMessageLable.h"
#include "ui/XButton.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using falen::test::TenPointMeasurer;

namespace {

// The signed-in account has id 1000 and topicOf() gives topics to 2000, so a row is someone else's
// unless a test changes the author. Tests of the delete button depend on the two ids being
// different.
constexpr qint64 kOwnId = 1000;
constexpr qint64 kAuthorId = 2000;
// 31 characters a line in the text's 305 points.
constexpr int kCharsPerLine = 30;

// Builds the topic most tests start from, written ten minutes ago by kAuthorId. Its id 41 is
// repeated as topicId in comment() and like(), so change all three together. Pictures, titles,
// comments and fold state are left for the test to set before it builds a cell.
std::shared_ptr<QEVForumTopic> topicOf(qint8 type, const QString& content)
{
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = 41;
    topic->type = type;
    topic->author = kAuthorId;
    topic->authorName = QStringLiteral("王芳妈妈");
    topic->time = QDateTime::currentDateTime().addSecs(-600);
    topic->setContent(content);
    return topic;
}

// Returns one unbroken run of the same character, so linesOfText(10) is 300 characters with no
// space or line break in it. Where the text wraps is then decided by width alone.
QString linesOfText(int lines)
{
    return QString(kCharsPerLine * lines, QChar(u'字'));
}

// Numbers the addresses from 0, so a stem of "big" with a count of 3 ends in big0, big1 and big2,
// and a list index can be read off the address. The host is the machine itself, so loading a
// picture goes to no outside server.
QStringList addresses(const QString& stem, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("http://127.0.0.1:9/%1%2.jpg").arg(stem).arg(i);
    return out;
}

// A plain comment leaves replier at 0 and replyName empty. An answer passes both, the id and the
// name of the person being answered.
std::shared_ptr<QEVComment> comment(qint64 author, const QString& name, const QString& content,
                                    qint64 replier = 0, const QString& replyName = {})
{
    auto out = std::make_shared<QEVComment>();
    out->topicId = 41;
    out->author = author;
    out->authorName = name;
    out->content = content;
    out->replier = replier;
    out->replyName = replyName;
    return out;
}

std::shared_ptr<QEVLike> like(qint64 author, const QString& name)
{
    auto out = std::make_shared<QEVLike>();
    out->topicId = 41;
    out->author = author;
    out->authorName = name;
    return out;
}

// Contacts, database and settings are process-wide, so whatever one test leaves in them would be
// seen by the next. The fixture calls this on both sides of a test, which also covers state left
// by tests outside this fixture.
void resetAccount()
{
    QEVContactDataHandler::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    QEVSetting::resetForTesting();
}

} // namespace

// Fixture for a row in a real window: it opens a database for account 1000, signs that account in
// and, unless fakeMeasurer is off, swaps in a text measurer with fixed results so that line counts
// and heights don't depend on installed fonts. Tests build rows with cellFor(), touch them with
// tap() and longPress(), and read the outcome from signal spies or from the topic itself.
class TopicRowTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        resetAccount();
        // A failed assertion here leaves SetUp at once and the test body is not run, but TearDown
        // still is, so TearDown must cope with a half-finished setup.
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kOwnId));
        QEVSetting::sharedSetting()->setUserId(kOwnId);
        // The flag is read only at this point. Changing it later in a test body has no effect on
        // the measurer in use.
        if (fakeMeasurer)
            QEVTextMeasurer::setInstanceForTesting(std::make_shared<TenPointMeasurer>());
    }
    void TearDown() override
    {
        // The measurer is shared by the whole process, so the fixed one has to be taken out again
        // or later tests would measure with it. The account is reset only after the base class has
        // torn down, so anything destroyed there still finds the account in place.
        QEVTextMeasurer::setInstanceForTesting(nullptr);
        KeyWindowTest::TearDown();
        resetAccount();
    }
    // The window is the cell's parent and owns it, so the returned pointer stays good until the
    // window goes and must not be deleted. Every cell is placed at the window's top left, with the
    // newest over the older ones, so finish touching one cell before building the next. The height
    // is rounded up so that a fractional layout height doesn't cut off the last pixel row.
    QEVTopicListCell* cellFor(const std::shared_ptr<QEVForumTopic>& topic, qint8 role = 1)
    {
        auto* cell = new QEVTopicListCell(topic, role, 0, false, window.get());
        cell->setGeometry(0, 0, QEVWindow::kWidth, int(std::ceil(cell->height())));
        cell->show();
        return cell;
    }
    //! A finger on the window at that point of `widget` (its middle unless `at` says where).
    static void tap(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        falen::test::WindowPointer(widget).tap(widget, at);
    }
    // Unlike tap(), the default point is (5, 5) from the widget's top left corner and not its
    // middle.
    static void longPress(QWidget* widget, QPoint at = QPoint(5, 5))
    {
        falen::test::WindowPointer(widget).longPress(widget, at);
    }

    // Has to be set before TopicRowTest::SetUp runs, as TopicRowLookTest does.
    bool fakeMeasurer = true;
    // Stands in for real time: delays and ticks that follow it pass only when a test calls
    // advance(), so no test sleeps through them.
    QEVManualTimeline timeline;
};

// The fold state is kept on the topic, not in the row. A tap writes 2 (unfolded) or 1 (folded)
// into contentFoldType and emits the signal, and a new cell built from the same topic then comes
// up in the new state.
TEST_F(TopicRowTest, ShowAllUnfoldsAndReportsTheFoldAndCollapseFoldsBack)
{
    auto topic = topicOf(1, linesOfText(10));
    QEVTopicListCell* folded = cellFor(topic);
    ASSERT_NE(folded->contentFoldButton(), nullptr);
    EXPECT_EQ(folded->contentFoldButton()->text(), QStringLiteral("显示全文"));
    EXPECT_EQ(folded->contentLabel()->numberOfLines(), 6);
    QSignalSpy folds(folded, &QEVTopicListCell::didClickedFoldTopic);
    tap(folded->contentFoldButton());
    ASSERT_EQ(folds.size(), 1);
    // Shared pointers compare by address, so this checks that the signal carries the very topic
    // the host handed in and not a copy of it.
    EXPECT_EQ(folds.at(0).at(0).value<std::shared_ptr<QEVForumTopic>>(), topic);
    EXPECT_EQ(topic->contentFoldType, 2);

    // The host builds the row again: now whole, taller, with "收起".
    QEVTopicListCell* unfolded = cellFor(topic);
    EXPECT_EQ(unfolded->contentFoldButton()->text(), QStringLiteral("收起"));
    // A line count of 0 means no limit, so all 300 characters show where the folded label stopped
    // at 6 lines.
    EXPECT_EQ(unfolded->contentLabel()->numberOfLines(), 0);
    EXPECT_GT(unfolded->height(), folded->height());
    QSignalSpy again(unfolded, &QEVTopicListCell::didClickedFoldTopic);
    tap(unfolded->contentFoldButton());
    EXPECT_EQ(again.size(), 1);
    EXPECT_EQ(topic->contentFoldType, 1);
}

// Only 1 and 2 take part in the toggle. With 0 the long text still gets its fold button, but
// tapping it must neither emit the signal nor move the topic to another state.
TEST_F(TopicRowTest, AFoldStateOtherThanFoldedOrUnfoldedIsNeverToggled)
{
    auto topic = topicOf(1, linesOfText(10));
    topic->contentFoldType = 0;
    QEVTopicListCell* cell = cellFor(topic);
    QSignalSpy folds(cell, &QEVTopicListCell::didClickedFoldTopic);
    tap(cell->contentFoldButton());
    EXPECT_EQ(folds.size(), 0);
    EXPECT_EQ(topic->contentFoldType, 0);
}

TEST_F(TopicRowTest, AClippedLongTextOpensWholeOnATapAndItsLinksWait)
{
    // The link and its space add 14 characters to 420, so the text is 434 long. At that length the
    // row no longer offers a fold button as it does for 300 characters: it cuts the text to two
    // lines and lays a mask button over it.
    const QString text = QStringLiteral("http://a.cn/x ") + linesOfText(14);
    QEVTopicListCell* cell = cellFor(topicOf(1, text));
    EXPECT_EQ(cell->contentLabel()->numberOfLines(), 2);
    EXPECT_TRUE(cell->contentLabel()->enableMaskButton());
    EXPECT_EQ(cell->contentFoldButton(), nullptr);
    QSignalSpy whole(cell, &QEVTopicListCell::didClickedShowAllContent);
    QSignalSpy pages(cell, &QEVTopicListCell::didclickedWithHttp);
    // The mask lies over the whole text, links included.
    tap(cell->contentLabel()->maskButton(), QPoint(20, 8));
    ASSERT_EQ(whole.size(), 1);
    // The signal passes the full text, not the two lines on show, so the receiver has all it needs
    // to display it.
    EXPECT_EQ(whole.at(0).at(0).toString(), text);
    EXPECT_EQ(pages.size(), 0);
}

// Links reach the cell as a four-character prefix followed by a value. The bare "URL:" and "TEL:"
// have nothing after the prefix and are dropped, as are the USER and MAIL kinds. Of the six links
// sent, one arrives as a page and one as a phone number, both with the prefix removed.
TEST_F(TopicRowTest, TextLinksReportOnlyWebAndPhoneLinksOfMoreThanFourCharacters)
{
    QEVTopicListCell* cell = cellFor(topicOf(1, QStringLiteral("13812345678 见 http://a.cn")));
    QSignalSpy pages(cell, &QEVTopicListCell::didclickedWithHttp);
    QSignalSpy phones(cell, &QEVTopicListCell::didclickedWithTel);
    QEVContentLabel* label = cell->contentLabel();
    for (const char* link : {"URL:", "TEL:", "USER:12", "MAIL:x@y.cn", "URL:http://a.cn",
                             "TEL:13812345678"})
        Q_EMIT label->didSelectLinkWithURL(label, QString::fromLatin1(link));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.at(0).at(0).toUrl(), QUrl(QStringLiteral("http://a.cn")));
    ASSERT_EQ(phones.size(), 1);
    EXPECT_EQ(phones.at(0).at(0).toString(), QStringLiteral("13812345678"));

    // A real tap on the leading number.
    const QPoint at = falen::test::pointOfLink(label->label(), QStringLiteral("TEL:13812345678"));
    // The point (-1, -1) means the link was not found, and tap() would read the same value as "the
    // middle". Without this check a missing link would turn into a tap somewhere else in the text.
    ASSERT_NE(at, QPoint(-1, -1));
    tap(label->label(), at);
    EXPECT_EQ(phones.size(), 2);
}

// Role 2 is used because the topic belongs to someone else and a member, role 1, gets no delete
// button there.
TEST_F(TopicRowTest, AvatarNameDeleteAndCommentButtonReportTheirTopic)
{
    auto topic = topicOf(1, QStringLiteral("一行字"));
    QEVTopicListCell* cell = cellFor(topic, 2);
    QSignalSpy users(cell, &QEVTopicListCell::didClickedUserWithUserId);
    QSignalSpy deletes(cell, &QEVTopicListCell::didClickedDeleteTopicWithTopic);
    QSignalSpy bars(cell, &QEVTopicListCell::didClickedAddCommentLikeWithTopic);
    tap(cell->avatarImageView());
    tap(cell->titleLabel(), QPoint(10, 10));
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users.at(1).at(0).toLongLong(), kAuthorId);

    ASSERT_TRUE(cell->deleteButton()->isVisible());
    // Delete sits 10 right of the fitted time, both buttons centred on the time row.
    EXPECT_EQ(cell->deleteButton()->x(), cell->dateLabel()->geometry().right() + 1 + 10);
    // One pixel of difference is allowed because the centres are whole numbers, and an odd and an
    // even height can't share one exactly.
    EXPECT_NEAR(cell->deleteButton()->geometry().center().y(),
                cell->dateLabel()->geometry().center().y(), 1);
    tap(cell->deleteButton());
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes.at(0).at(0).value<std::shared_ptr<QEVForumTopic>>(), topic);
    tap(cell->commentButton());
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.at(0).at(1).value<XButton*>(), cell->commentButton());

    // A member sees no delete button on someone else's topic.
    EXPECT_FALSE(cellFor(topic, 1)->deleteButton()->isVisible());
}

// The time label fits its text again whenever the text changes while the row shows, and delete
// follows it.
TEST_F(TopicRowTest, ARowBuiltJustNowShowsOneMinuteAgoWholeAMinuteLater)
{
    // SetUp has already run, so the flag alone would come too late. Clearing the instance is what
    // brings the real measurer back, and this test needs it because it compares the label's width
    // with real font metrics.
    fakeMeasurer = false;
    QEVTextMeasurer::setInstanceForTesting(nullptr);
    QEVAutoRefreshTimeLabel::stopRefreshTime(); // the tick of this test's timeline
    auto topic = topicOf(1, QStringLiteral("一行字"));
    // Makes the topic the account's own, since cellFor() defaults to role 1 and a member gets no
    // delete button on other people's topics.
    topic->author = kOwnId;
    // Taken from QEVClock and not from the system clock, so that the topic's age is measured
    // against the clock that the timeline moves.
    topic->time = QEVClock::now();
    QEVTopicListCell* cell = cellFor(topic);
    QEVAutoRefreshTimeLabel* time = cell->dateLabel();
    ASSERT_EQ(time->text(), QStringLiteral("刚刚"));

    // 65 seconds is past the first minute and well short of the second, so the label must read one
    // minute and the check doesn't sit on the boundary.
    timeline.advance(65 * 1000);
    ASSERT_EQ(time->text(), QStringLiteral("1分钟前"));
    // The new text is longer than the one the label was first fitted to, so a label that kept its
    // old width would cut it off. The delete button's position is checked next because it is
    // derived from that width.
    EXPECT_GE(time->width(), std::ceil(QFontMetricsF(time->font()).horizontalAdvance(time->text())));
    EXPECT_EQ(cell->deleteButton()->x(), time->geometry().right() + 1 + 10);
    cell->grab().save(falen::test::screenshotDirectory() + "/topic-row-time-a-minute-later.png");
}

// The first comment mixes a phone number, a web link and markup characters, and the second is an
// answer to someone. The layout and the block each work out a height for these texts, and if the
// two differed the block would run into the dividing line or leave a gap.
TEST_F(TopicRowTest, TheCommentBlockSitsWhereTheLayoutPutItAndReportsItsRows)
{
    auto topic = topicOf(1, QStringLiteral("看图"));
    topic->likes = {like(3001, QStringLiteral("李华爸爸")), like(kOwnId, QStringLiteral("我"))};
    topic->setComments({comment(3001, QStringLiteral("李华爸爸"),
                                QStringLiteral("13812345678 见 http://a.cn/x?y=1 <b>好</b>")),
                        comment(kAuthorId, QStringLiteral("王芳妈妈"), QStringLiteral("谢谢"),
                                3001, QStringLiteral("李华爸爸"))});
    QEVTopicListCell* cell = cellFor(topic);
    QEVCommentView* block = cell->commentView();
    ASSERT_NE(block, nullptr);
    // The row's height was worked out without the block: both agree.
    EXPECT_DOUBLE_EQ(block->blockHeight(), cell->cellLayout().commentFrame.height());
    EXPECT_EQ(block->y(), int(std::round(cell->cellLayout().commentFrame.y())));
    EXPECT_LE(block->geometry().bottom(), cell->lineView()->y());

    QSignalSpy replies(cell, &QEVTopicListCell::didClickedReplyCommentWithComment);
    QEVCommentLabel* answer = block->rows().at(1);
    // Three points in from the right edge is past the end of this short answer, so the finger
    // lands on the row and not on one of the names in it.
    tap(answer, QPoint(answer->width() - 3, 4));
    // The label holds a tap back for kTapDelayMsec before reporting it, so the spy stays empty
    // until the timeline has moved that far.
    timeline.advance(QEVCommentLabel::kTapDelayMsec);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.at(0).at(0).value<std::shared_ptr<QEVComment>>(), topic->comments().at(1));
    EXPECT_EQ(replies.at(0).at(1).value<std::shared_ptr<QEVForumTopic>>(), topic);
}

// The browser must get the full-size addresses whatever the grid is showing. The third picture is
// tapped because it is the one without a thumbnail: it must still count as index 2, and its photo
// must point back to the view it was opened from.
TEST_F(TopicRowTest, ATappedPictureOpensTheBrowserOnAllPicturesAtItsIndex)
{
    auto topic = topicOf(1, QString());
    topic->imgUrl = addresses(QStringLiteral("big"), 3);
    // One thumbnail short: the last picture shows its full-size address instead.
    topic->thumbUrl = addresses(QStringLiteral("small"), 2);
    QEVTopicListCell* cell = cellFor(topic);
    QEVGirdImageView* grid = cell->girdImageView();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->pictureViews().size(), 3);
    // One row of three: one side, (375 − 95) / 3.
    EXPECT_EQ(grid->height(), 93);

    tap(grid->pictureViews().at(2));
    const auto browsers = window->findChildren<QEVPhotoBrowserController*>();
    ASSERT_EQ(browsers.size(), 1);
    EXPECT_EQ(browsers.at(0)->currentIndex(), 2);
    ASSERT_EQ(browsers.at(0)->photos().size(), 3);
    EXPECT_EQ(browsers.at(0)->photos().at(2)->imageURL, QUrl(topic->imgUrl.at(2)));
    EXPECT_EQ(browsers.at(0)->photos().at(2)->fromImageView, grid->pictureViews().at(2));
}

// The grid shows "small1" for the second picture but the signal has to carry "big1", the address
// at the same index in imgUrl. The search for a browser at the end makes sure that lifting the
// finger after a long press isn't also taken as a tap.
TEST_F(TopicRowTest, ALongPressedPictureReportsItsFullSizeAddressAndOpensNothing)
{
    auto topic = topicOf(1, QString());
    topic->imgUrl = addresses(QStringLiteral("big"), 4);
    topic->thumbUrl = addresses(QStringLiteral("small"), 4);
    QEVTopicListCell* cell = cellFor(topic);
    QSignalSpy presses(cell, &QEVTopicListCell::didlongPressGirdImageView);
    QEVImageView* second = cell->girdImageView()->pictureViews().at(1);
    longPress(second);
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses.at(0).at(0).value<QEVImageView*>(), second);
    EXPECT_EQ(presses.at(0).at(1).toUrl(), QUrl(topic->imgUrl.at(1)));
    EXPECT_EQ(presses.at(0).at(2).value<QEVGirdImageView*>(), cell->girdImageView());
    EXPECT_TRUE(window->findChildren<QEVPhotoBrowserController*>().isEmpty());
}

// The topic has no imgUrl at all: type 2 alone makes the row show a picture. As the grid's
// photos() stays empty there is nothing to open or report, and both gestures must pass without
// effect.
TEST_F(TopicRowTest, TheFlowerIsOneLocalPictureThatIgnoresTouches)
{
    QEVTopicListCell* cell = cellFor(topicOf(2, QStringLiteral("送你一朵小红花")));
    QEVGirdImageView* grid = cell->girdImageView();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->pictureViews().size(), 1);
    EXPECT_EQ(grid->pictureViews().at(0)->size(), QSize(93, 93));
    EXPECT_TRUE(grid->photos().isEmpty());
    QSignalSpy presses(cell, &QEVTopicListCell::didlongPressGirdImageView);
    tap(grid->pictureViews().at(0));
    longPress(grid->pictureViews().at(0));
    EXPECT_TRUE(window->findChildren<QEVPhotoBrowserController*>().isEmpty());
    EXPECT_EQ(presses.size(), 0);
}

TEST_F(TopicRowTest, CardsReportTheirTapsAndLongPresses)
{
    const struct {
        qint8 type;
        // Holds the text made by SIGNAL(), which the spy looks up at run time. A wrong name or
        // argument type here still compiles, but the spy then records nothing.
        const char* tapSignal;
        // A plain name that is only compared further down to pick one of two spies. It is never
        // used to connect.
        const char* pressSignal;
    } cases[] = {
        {7, SIGNAL(didclickedShareViewWithURL(QUrl)), "didlongPressShareView"},
        {8, SIGNAL(didclickedPubShareViewWithURL(QUrl)), "didlongPressPubShareView"},
        // The application card is long-pressed like the file card.
        {9, SIGNAL(didclickedAppShareViewWithURL(QUrl)), "didlongPressShareView"},
    };
    for (const auto& c : cases) {
        // qint8 is a character type and would be printed as a character, so it is converted to
        // show up as a number in a failure message.
        SCOPED_TRACE(int(c.type));
        auto topic = topicOf(c.type, QString());
        topic->title = QStringLiteral("期末复习资料");
        topic->fileformat = QStringLiteral("pdf");
        topic->url = QStringLiteral("http://files.test/a.pdf");
        QEVTopicListCell* cell = cellFor(topic);
        // The three cards are of different classes, and the conditional needs one common type,
        // hence the casts to QWidget.
        QWidget* card = c.type == 7   ? static_cast<QWidget*>(cell->shareView())
                        : c.type == 8 ? static_cast<QWidget*>(cell->pubShareView())
                                      : static_cast<QWidget*>(cell->appShareView());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(cell->shareUrl(), QUrl(topic->url));
        QSignalSpy taps(cell, c.tapSignal);
        QSignalSpy files(cell, &QEVTopicListCell::didlongPressShareView);
        QSignalSpy articles(cell, &QEVTopicListCell::didlongPressPubShareView);
        tap(card, QPoint(100, 20));
        ASSERT_EQ(taps.size(), 1);
        EXPECT_EQ(taps.at(0).at(0).toUrl(), QUrl(topic->url));
        longPress(card, QPoint(100, 20));
        QSignalSpy& pressed = QByteArray(c.pressSignal) == "didlongPressShareView" ? files : articles;
        // Both long-press signals are watched for every card, and their sum must be 1. That
        // catches a card that reports on the wrong signal as well as one that reports on both.
        EXPECT_EQ(files.size() + articles.size(), 1);
        ASSERT_EQ(pressed.size(), 1);
        EXPECT_EQ(pressed.at(0).at(1).toUrl(), QUrl(topic->url));
        EXPECT_EQ(pressed.at(0).at(2).value<QWidget*>(), cell);
        // The long press made no tap.
        EXPECT_EQ(taps.size(), 1);
    }
}

// For type 31 the text moves into the card, so the row has no content label and contentLabel() is
// null. The height of 60 is what a short text gets; EachCard checks that a longer one makes the
// card grow.
TEST_F(TopicRowTest, ThePerformanceCardShowsTheTextAndReportsOnlyALongPress)
{
    auto topic = topicOf(31, QStringLiteral("今天上课积极发言，作业认真完成。"));
    QEVTopicListCell* cell = cellFor(topic);
    EXPECT_EQ(cell->contentLabel(), nullptr);
    QEVTopicPerformanceView* card = cell->performanceView();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->label()->text(), topic->content());
    EXPECT_EQ(card->height(), 60);
    QSignalSpy presses(cell, &QEVTopicListCell::didLongPressPerformanceView);
    tap(card, QPoint(100, 20));
    EXPECT_EQ(presses.size(), 0);
    longPress(card, QPoint(100, 20));
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses.at(0).at(0).value<QLabel*>(), card->label());
    EXPECT_EQ(presses.at(0).at(2).toString(), topic->content());
}

// The card starts with a height of 0 and takes its 52 from the first setTopic(). Handing it a type
// 8 topic afterwards must change nothing: title, icon and size all stay those of the document.
TEST_F(TopicRowTest, ACardGivenAnotherTypeOfTopicStaysAsItWas)
{
    QEVTopicShareView card(QRect(60, 0, 305, 0));
    auto file = topicOf(7, QString());
    file->title = QStringLiteral("资料");
    file->fileformat = QStringLiteral("doc");
    card.setTopic(file);
    auto article = topicOf(8, QString());
    article->title = QStringLiteral("文章");
    card.setTopic(article);
    EXPECT_EQ(card.label()->text(), QStringLiteral("资料"));
    EXPECT_EQ(card.iconName(), QStringLiteral("ForumShareDOC"));
    EXPECT_EQ(card.size(), QSize(305, 52));
}

// The point is the middle of the bar's right edge. With a bar of 150 by 40, the point (320, 200)
// gives x = 320 − 150 = 170 and y = 200 − 20 = 180. The second argument picks the like button's
// wording: false shows "取消", true shows "赞".
TEST_F(TopicRowTest, TheLikeBarSlidesOutAndASecondShowAtThePointClosesIt)
{
    // The bar is a local variable although the window is its parent. It is destroyed at the end of
    // the test, before the window, and so takes itself off the window's children in time and isn't
    // deleted twice.
    QEVTopicCommentLikeView bar(window.get());
    EXPECT_FALSE(bar.isShowing());
    const QPointF point(320, 200);
    bar.showFromPoint(point, false);
    EXPECT_TRUE(bar.isShowing());
    EXPECT_EQ(bar.likeButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(bar.geometry(), QRect(170, 180, 150, 40));

    bar.showFromPoint(point, false);
    EXPECT_FALSE(bar.isShowing());
    EXPECT_TRUE(bar.isHidden());
    // Hiding must leave the bar opaque, or it would be invisible the next time it is shown.
    EXPECT_EQ(bar.alpha(), 1);

    // Another point moves the bar there, shown anew.
    bar.showFromPoint(point, true);
    bar.showFromPoint(QPointF(320, 400), true);
    EXPECT_TRUE(bar.isShowing());
    EXPECT_EQ(bar.likeButton()->text(), QStringLiteral("赞"));
    EXPECT_EQ(bar.geometry(), QRect(170, 380, 150, 40));
}

// Each block notes whether the bar is still showing at the moment it runs, so the recorded words
// prove the order and not just that the block was called.
TEST_F(TopicRowTest, BothBarButtonsHideTheBarBeforeTheirBlockRuns)
{
    QEVTopicCommentLikeView bar(window.get());
    QStringList ran;
    bar.likeBlock = [&] { ran << (bar.isShowing() ? "like while showing" : "like"); };
    bar.commentBlock = [&] { ran << (bar.isShowing() ? "comment while showing" : "comment"); };
    bar.showFromPoint(QPointF(320, 200), true);
    tap(bar.likeButton());
    // The same point as before, yet this opens the bar again and doesn't close it, because the tap
    // has already hidden it. Only a bar that is still showing is closed by a second call at its
    // point.
    bar.showFromPoint(QPointF(320, 200), true);
    tap(bar.commentButton());
    EXPECT_EQ(ran, QStringList({QStringLiteral("like"), QStringLiteral("comment")}));
    EXPECT_TRUE(bar.isHidden());
    // Without blocks a tap only hides the bar.
    bar.likeBlock = nullptr;
    bar.showFromPoint(QPointF(320, 200), true);
    tap(bar.likeButton());
    EXPECT_TRUE(bar.isHidden());
}

// ---- How rows look, with the real text measurer

namespace {

//! Pictures of a few colours as files of the media folder, so the grid shows real thumbnails.
QStringList localPictures(int count)
{
    // Colours repeat after four pictures, so in a grid of nine the fifth looks like the first.
    static const QColor kColours[] = {QColor(230, 120, 90), QColor(90, 160, 220),
                                      QColor(120, 190, 110), QColor(240, 200, 80)};
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(kColours[i % 4]);
        const QString path = Utils::cachePathForMedia(QStringLiteral("picture%1.png").arg(i));
        image.save(path);
        // Returned as file URLs because the topic's address lists hold URLs, not paths.
        out << QUrl::fromLocalFile(path).toString();
    }
    return out;
}

} // namespace

// The same rows measured with the real font. Exact line counts and heights would vary with the
// fonts installed, so these tests check order and fit and save an image for a person to look at.
class TopicRowLookTest : public TopicRowTest {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which reads the flag to decide on the measurer.
        fakeMeasurer = false;
        TopicRowTest::SetUp();
    }
    //! The row's blocks, top to bottom, each below the one before.
    static void expectStacked(QEVTopicListCell* cell)
    {
        // The list is in the order the blocks should appear on screen, and only neighbours are
        // compared, so a new kind of block has to be added at its proper place. Getters return
        // null for blocks the row doesn't have, and those are left out.
        QList<QWidget*> blocks = {cell->titleLabel()};
        for (QWidget* block : {static_cast<QWidget*>(cell->contentLabel()),
                               static_cast<QWidget*>(cell->contentFoldButton()),
                               static_cast<QWidget*>(cell->girdImageView()),
                               static_cast<QWidget*>(cell->shareView()),
                               static_cast<QWidget*>(cell->pubShareView()),
                               static_cast<QWidget*>(cell->appShareView()),
                               static_cast<QWidget*>(cell->performanceView())}) {
            if (block)
                blocks << block;
        }
        blocks << cell->dateLabel();
        if (cell->commentView())
            blocks << cell->commentView();
        blocks << cell->lineView();
        for (qsizetype i = 1; i < blocks.size(); ++i) {
            // bottom() is y + height − 1, so a block at y 10 with height 20 ends at 29 and the
            // next may start at 29 or later.
            EXPECT_LE(blocks.at(i - 1)->geometry().bottom(), blocks.at(i)->y())
                << blocks.at(i - 1)->metaObject()->className() << " over "
                << blocks.at(i)->metaObject()->className();
        }
        EXPECT_LE(cell->lineView()->y(), int(std::ceil(cell->height())));
    }
    // Paints the cells one below the other onto a single white sheet. They lie on top of each
    // other in the window, but grab() renders each widget by itself, so none hides another.
    void save(const QList<QEVTopicListCell*>& cells, const QString& name)
    {
        int height = 0;
        for (QEVTopicListCell* cell : cells)
            height += cell->height();
        QImage sheet(QEVWindow::kWidth, height, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int y = 0;
        for (QEVTopicListCell* cell : cells) {
            painter.drawPixmap(0, y, cell->grab());
            y += int(std::ceil(cell->height()));
        }
        // The painter has to let go of the image before it is written to disk.
        painter.end();
        EXPECT_TRUE(sheet.save(falen::test::screenshotDirectory() + QLatin1Char('/') + name));
    }
};

TEST_F(TopicRowLookTest, FoldedTextAndNinePictures)
{
    const QString paragraph = QStringLiteral(
        "今天下午我们班去植物园春游，孩子们认识了很多花草树木，老师还带大家做了叶子拓印。"
        "请家长们提醒孩子明天带回作品，周五之前交给班主任。详情见 http://school.test/spring?id=3 ");
    auto text = topicOf(1, paragraph.repeated(2));
    QEVTopicListCell* folded = cellFor(text);
    EXPECT_EQ(folded->cellLayout().fold, QEVTopicTextFold::Folded);
    expectStacked(folded);

    auto pictures = topicOf(1, QStringLiteral("春游的照片"));
    pictures->imgUrl = localPictures(9);
    pictures->thumbUrl = pictures->imgUrl;
    QEVTopicListCell* grid = cellFor(pictures);
    // Pictures load in the background, so a grab taken straight away could show empty squares.
    // Once the loader has nothing pending, the events still queued are handled so that the views
    // are up to date before the screenshot.
    ASSERT_TRUE(QTest::qWaitFor([] { return QEVImageLoader::shared()->pendingCount() == 0; }));
    QCoreApplication::processEvents();
    expectStacked(grid);
    save({folded, grid}, QStringLiteral("topic-row-folded-and-pictures.png"));
}

TEST_F(TopicRowLookTest, EachCard)
{
    QList<QEVTopicListCell*> cells;
    const struct {
        qint8 type;
        const char* format;
        qint32 filetype;
        QString title;
    } cards[] = {
        {7, "pdf", 0, QStringLiteral("期末复习资料：语文、数学、英语三科的重点归纳与练习题，请打印后带到学校")},
        {7, "mp4", 2, QStringLiteral("运动会开幕式视频")},
        {8, "", 0, QStringLiteral("教育局：关于寒假安全的家长须知")},
        {9, "", 0, QStringLiteral("班级相册")},
    };
    for (const auto& card : cards) {
        auto topic = topicOf(card.type, QStringLiteral("分享一下"));
        topic->fileformat = QString::fromLatin1(card.format);
        topic->filetype = card.filetype;
        topic->title = card.title;
        topic->url = QStringLiteral("http://share.test/item");
        cells << cellFor(topic);
    }
    auto performance = topicOf(31, QStringLiteral(
        "王小明今天表现很好：上课积极举手发言，认真完成课堂练习，午餐不挑食，"
        "还主动帮助同学整理图书角。希望继续保持，明天的口算练习也要按时完成哦！"));
    cells << cellFor(performance);
    // Only the last cell has a performance card; on the others performanceView() is null. The long
    // text must push the card beyond the 60 it has for a short one.
    EXPECT_GT(cells.last()->performanceView()->height(), 60);
    for (QEVTopicListCell* cell : cells)
        expectStacked(cell);
    save(cells, QStringLiteral("topic-row-cards.png"));
}

// Puts the kinds of comment side by side: a plain one, an answer, one with a phone number and a
// link, and one with markup characters. The block's height is compared with the layout's again
// because real character widths wrap the lines differently from the fixed measurer.
TEST_F(TopicRowLookTest, CommentBlockWithLikesAndAnswers)
{
    auto topic = topicOf(1, QStringLiteral("明天的家长会改到下午三点，请大家准时参加。"));
    topic->likes = {like(3001, QStringLiteral("李华爸爸")), like(3002, QStringLiteral("张伟妈妈")),
                    like(kOwnId, QStringLiteral("王小明妈妈"))};
    topic->setComments(
        {comment(3001, QStringLiteral("李华爸爸"), QStringLiteral("收到，谢谢老师")),
         comment(kAuthorId, QStringLiteral("王芳妈妈"), QStringLiteral("好的，不客气"), 3001,
                 QStringLiteral("李华爸爸")),
         comment(3002, QStringLiteral("张伟妈妈"),
                 QStringLiteral("13812345678 是我的电话，有事请联系，资料在 http://school.test/a")),
         comment(kOwnId, QStringLiteral("王小明妈妈"), QStringLiteral("会准时到的 <b>谢谢</b>"))});
    QEVTopicListCell* cell = cellFor(topic, 2);
    expectStacked(cell);
    EXPECT_DOUBLE_EQ(cell->commentView()->blockHeight(), cell->cellLayout().commentFrame.height());
    save({cell}, QStringLiteral("topic-row-comments.png"));
}
