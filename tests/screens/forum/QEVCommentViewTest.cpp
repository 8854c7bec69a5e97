// The comment block under a topic: the names and rows it marks up from the address book, its
// layout folded and unfolded, and what its taps and long presses report.
#include "ui/UiTestSupport.h"
#include "support/WindowPointer.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVForumTopic.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/forum/QEVCommentView.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVHighlightView.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVStretchImageView.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using falen::test::pointOfLink;
using falen::test::TenPointMeasurer;

namespace {

constexpr qint64 kOwnId = 1000;
constexpr qint64 kTeacherId = 2001;  // remark name "李老师"
constexpr qint64 kBlankAliasId = 2002; // a contact whose remark name is empty
// Ids from here upwards must stay out of the address book: topicWith numbers its likers from this
// one, so 28 likes reach 3030, and their carried names have to show unchanged.
constexpr qint64 kStrangerId = 3003;   // not in the address book

std::shared_ptr<QEVLike> like(qint64 author, const QString& name)
{
    auto out = std::make_shared<QEVLike>();
    out->author = author;
    out->authorName = name;
    return out;
}

// A replier of 0 makes a plain comment, whose row reads "name:content"; any other replier used
// here puts "回复" and the replier's link between the author and the colon.
std::shared_ptr<QEVComment> comment(qint64 author, const QString& name, const QString& content,
                                    qint64 replier = 0, const QString& replyName = {})
{
    auto out = std::make_shared<QEVComment>();
    out->author = author;
    out->authorName = name;
    out->content = content;
    out->replier = replier;
    out->replyName = replyName;
    return out;
}

// The likers are named 家长0, 家长1 and so on. With 28 of them, ten names have three characters and
// eighteen have four, which is 102, and 27 commas bring it to the 129 the height table relies on.
// Changing the name pattern changes that line count.
std::shared_ptr<QEVForumTopic> topicWith(int likes, int comments)
{
    auto topic = std::make_shared<QEVForumTopic>();
    for (int i = 0; i < likes; ++i)
        topic->likes.append(like(kStrangerId + i, QStringLiteral("家长%1").arg(i)));
    // The contents are kept to a few characters so that each row fits on one line; the height
    // table counts every comment row as a single line.
    QList<std::shared_ptr<QEVComment>> list;
    for (int i = 0; i < comments; ++i)
        list.append(comment(kStrangerId, QStringLiteral("王"), QStringLiteral("第%1条").arg(i)));
    // The list goes in whole because the comment count sets the topic's fold type: with 6 comments
    // a block shows them all, with 7 it folds to 4. A test that wants another fold type has to set
    // it after this call.
    topic->setComments(list);
    return topic;
}

// Writes straight to the signed-in user's database, so setUserDBWithUserId has to come first and
// reloadContact afterwards. The relation id is offset by 5000 (2001 gives 7001) to keep it apart
// from the contact ids in these tests. The result is returned so that SetUp can stop on a failed
// insert.
bool addContact(qint64 id, const QString& name, const QString& alias)
{
    QEVContactUser user;
    user.contactID = id;
    user.contactRelaID = id + 5000;
    user.contactName = name;
    user.alias = alias;
    user.contactType = ContactType::Teacher;
    user.contactFriendState = FriendState::Friend;
    return QEVSQLiteHandler::handler().insertContactWithContact(user);
}

// The menu, contacts, database and settings are reached through static accessors and outlive a
// test. SetUp and TearDown both call this, so a test neither starts from what another suite left
// nor leaves its own account behind.
void resetAccount()
{
    QEVMenuController::resetForTesting();
    QEVContactDataHandler::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    QEVSetting::resetForTesting();
}

} // namespace

// Gives each test a signed-in user and three contacts that cover the name rules: one with a remark
// name, one with an empty remark name, and the user itself. kStrangerId is left out on purpose, to
// stand for people known just by the name a like or comment carries.
class CommentBlockTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        resetAccount();
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kOwnId));
        ASSERT_TRUE(addContact(kTeacherId, QStringLiteral("李四"), QStringLiteral("李老师")));
        ASSERT_TRUE(addContact(kBlankAliasId, QStringLiteral("赵五"), QString()));
        // The signed-in user is in the address book too, under a remark name.
        ASSERT_TRUE(addContact(kOwnId, QStringLiteral("我"), QStringLiteral("我的备注")));
        // The contacts went in through the SQLite handler, so the contact handler has to read them
        // before a block looks up a name.
        QEVContactDataHandler::handler()->reloadContact();
        QEVSetting::sharedSetting()->setUserId(kOwnId);
    }
    void TearDown() override
    {
        // The height test installs its own measurer. Taking it out here rather than at the end of
        // that test also covers an ASSERT that leaves the test body early, since TearDown still
        // runs.
        QEVTextMeasurer::setInstanceForTesting(nullptr);
        KeyWindowTest::TearDown();
        resetAccount();
    }
    // The window is the parent and so owns the block; tests don't delete it, and blocks made in a
    // loop pile up at the same spot until the window goes. The rectangle gives just the position,
    // as the block works out its own width and height.
    QEVCommentView* blockFor(const std::shared_ptr<QEVForumTopic>& topic, bool defaultUnFold = false)
    {
        auto* block = new QEVCommentView(QRect(60, 40, 0, 0), window.get());
        // Has to come before setTopic, which builds the rows; setting the same topic a second time
        // does not build them again.
        block->setIsDefaultUnFold(defaultUnFold);
        block->setTopic(topic);
        block->show();
        return block;
    }
};

TEST_F(CommentBlockTest, NamesComeFromTheAddressBookAndNeverBecomeMarkup)
{
    // A carried name that is itself a complete link. Put into the markup unescaped, it would add a
    // link to user 666.
    const QString hostile = QStringLiteral("<a href=USER:666>假</a>");
    auto topic = std::make_shared<QEVForumTopic>();
    topic->likes = {like(kTeacherId, QStringLiteral("李四")), like(kBlankAliasId, QStringLiteral("赵五")),
                    like(kOwnId, QStringLiteral("我")), like(kStrangerId, hostile)};
    topic->setComments({
        comment(kOwnId, QStringLiteral("我"), QStringLiteral("好")),
        comment(kBlankAliasId, QStringLiteral("赵五"), QStringLiteral("收到")),
        comment(kTeacherId, QStringLiteral("李四"), QStringLiteral("13812345678 回电"), kOwnId,
                QStringLiteral("我")),
        comment(kStrangerId, QStringLiteral("</a>"), QStringLiteral("见 http://a.cn 13812345678"),
                kBlankAliasId, QStringLiteral("赵五")),
    });
    QEVCommentView* block = blockFor(topic);

    // Likes: a non-empty remark name wins, an empty one leaves the like's name; the signed-in
    // user's like is looked up like any other.
    ASSERT_NE(block->likesLabel(), nullptr);
    EXPECT_EQ(block->likesLabel()->text(),
              QStringLiteral("<a href=USER:2001>李老师</a>，<a href=USER:2002>赵五</a>，"
                             "<a href=USER:1000>我的备注</a>，<a href=USER:3003>")
                  + Utils::escapeStringWithString(hostile) + QStringLiteral("</a>"));
    // Collects the links the label really parsed. Comparing the markup text alone would not show
    // that the escaped name stays plain text; exactly four links, without USER:666, does.
    QStringList likeLinks;
    for (const QEVMessageLable::Segment& segment : block->likesLabel()->segments()) {
        if (!segment.link.isEmpty())
            likeLinks << segment.link;
    }
    EXPECT_EQ(likeLinks, (QStringList{"USER:2001", "USER:2002", "USER:1000", "USER:3003"}));
    // Parsing turns the escaped name back into its own characters, so the reader sees the angle
    // brackets as typed.
    EXPECT_EQ(block->likesLabel()->shownText(),
              QStringLiteral("李老师，赵五，我的备注，") + hostile);

    // Rows: the signed-in user keeps the carried name, a contact shows its remark name even
    // when empty; a number links only at the start of the comment itself.
    ASSERT_EQ(block->rows().size(), 4);
    // The third row's number follows two names and still links, because its place is judged within
    // the comment's content, where it comes first. In the fourth row the same number follows an
    // address and stays plain.
    const QString rows[] = {
        QStringLiteral("<a href=USER:1000>我</a>:好"),
        QStringLiteral("<a href=USER:2002></a>:收到"),
        QStringLiteral("<a href=USER:2001>李老师</a>回复<a href=USER:1000>我</a>:"
                       "<a href=TEL:13812345678>13812345678</a> 回电"),
        QStringLiteral("<a href=USER:3003>") + Utils::escapeStringWithString(QStringLiteral("</a>"))
            + QStringLiteral("</a>回复<a href=USER:2002></a>:见 "
                             "<a href=URL:http://a.cn>http://a.cn</a> 13812345678"),
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(block->rows().at(i)->label()->text(), rows[i]) << i;
        // Compares pointers: a row hands back the topic's own comment object, not an equal copy.
        EXPECT_EQ(block->rows().at(i)->obj(), topic->comments().at(i));
    }
    // The replier here is the contact with the empty remark name, so its link has no text and "回复"
    // runs straight into the colon.
    EXPECT_EQ(block->rows().at(3)->label()->shownText(),
              QStringLiteral("</a>回复:见 http://a.cn 13812345678"));
}

TEST_F(CommentBlockTest, HeightSumsTheLikesLineTheShownRowsAndTheFoldControl)
{
    // Must be in place before the first block is built, because the expected heights come from its
    // fixed character size and not from the fonts of the machine.
    QEVTextMeasurer::setInstanceForTesting(std::make_shared<TenPointMeasurer>());
    // One line is 17 + 2.5; a row adds 5 below it.
    const qreal line = 19.5;
    // Every height starts from a top margin of 10. For 3 likes and 7 folded comments: 10, then
    // 19.5 + 5 for the likes, 4 * 24.5 for the rows and 25 for the fold control, 157.5 in all.
    // Text of n lines takes n * 17 + (n - 1) * 3 + 2.5, so five lines take 99.5.
    const struct {
        int likes;
        int comments;
        qint64 foldType; // -1: as the comment count sets it
        // Wins over the topic's fold type: all the rows show and there is no fold control, even
        // with fold type 2.
        bool defaultUnFold;
        int shownRows;
        // Null where no fold control is expected.
        const char* foldTitle;
        qreal height;
    } cases[] = {
        {0, 6, -1, false, 6, nullptr, 10 + 6 * (line + 5)},
        {0, 7, -1, false, 4, "查看全部", 10 + 4 * (line + 5) + 25},
        {3, 7, -1, false, 4, "查看全部", 10 + line + 5 + 4 * (line + 5) + 25},
        {0, 7, 2, false, 7, "收起", 10 + 7 * (line + 5) + 25},
        {3, 7, -1, true, 7, nullptr, 10 + line + 5 + 7 * (line + 5)},
        {0, 7, 2, true, 7, nullptr, 10 + 7 * (line + 5)},
        {3, 0, -1, false, 0, nullptr, 10 + line + 5},
        // 28 names and their commas, 129 characters, break into five lines of 27.
        {28, 1, -1, false, 1, nullptr, 10 + 5 * 17 + 4 * 3 + 2.5 + 5 + line + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.likes << " likes, " << c.comments << " comments");
        auto topic = topicWith(c.likes, c.comments);
        // Replaces the value the comment count has set, so it has to come after topicWith and
        // before the block reads the topic.
        if (c.foldType >= 0)
            topic->commentFoldType = c.foldType;
        QEVCommentView* block = blockFor(topic, c.defaultUnFold);
        EXPECT_DOUBLE_EQ(block->blockHeight(), c.height);
        // Widgets have whole-pixel sizes, so the frame rounds up and cuts nothing off: 157.5
        // becomes 158.
        EXPECT_EQ(block->height(), int(std::ceil(c.height)));
        EXPECT_EQ(block->bgImageView()->geometry(), block->rect());
        // An ASSERT, because the checks below take the first row.
        ASSERT_EQ(block->rows().size(), c.shownRows);
        if (c.shownRows > 0) {
            // The first row starts under the likes line, or at 10 without likes.
            const qreal firstY = c.likes ? 10 + block->likesLabel()->height() + 5 : 10;
            // The layout adds up halves while a widget sits on whole pixels, so the two may differ
            // by half a pixel.
            EXPECT_NEAR(block->rows().first()->y(), firstY, 0.5);
            EXPECT_EQ(block->rows().first()->geometry().x(), 10);
            EXPECT_EQ(block->rows().first()->width(), block->width() - 20);
        }
        EXPECT_EQ(block->likesLabel() != nullptr, c.likes > 0);
        const bool folds = c.foldTitle != nullptr;
        // A missing button and a hidden one both count as no fold control.
        EXPECT_EQ(block->foldButton() && block->foldButton()->isVisible(), folds);
        if (folds) {
            EXPECT_EQ(block->foldButton()->text(), QString::fromUtf8(c.foldTitle));
            // The button is 60 by 25 and ends 25 short of the right edge, hence the 85. It fills
            // the last 25 of the height: for 157.5 its top is at 132.5, which rounds to 133.
            EXPECT_EQ(block->foldButton()->geometry(), QRect(block->width() - 85,
                                                             int(std::round(c.height - 25)), 60, 25));
        }
    }

    // No likes and no comments: nothing is added and the frame stays.
    QEVCommentView* empty = blockFor(topicWith(0, 0));
    EXPECT_EQ(empty->children().size(), 0);
    // The block was made with an empty rectangle; it takes the standard line width and a height of
    // 1, and an empty topic leaves both alone.
    EXPECT_EQ(empty->size(), QSize(int(QEVCommentView::commentLineWidth()), 1));
    // A personal page's block takes that page's width.
    QEVCommentView userPage;
    // The width changes with the flag itself; no topic is needed.
    userPage.setIsUsedForUserPage(true);
    EXPECT_EQ(userPage.width(), int(QEVCommentView::commentLineWidthForUserPage()));
}

// The fold state lives in the topic, not in the block: 1 is folded and 2 unfolded. That is how a
// choice made in one block reaches the next one built for the same topic.
TEST_F(CommentBlockTest, TheFoldControlFlipsTheTopicAndANewBlockShowsIt)
{
    auto topic = topicWith(0, 7);
    QEVCommentView* folded = blockFor(topic);
    QSignalSpy toggled(folded, &QEVCommentView::clickedFoldTopic);
    QTest::mouseClick(folded->foldButton(), Qt::LeftButton);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(topic->commentFoldType, 2);
    // The block itself stays as it was; the host builds a new one.
    EXPECT_EQ(folded->rows().size(), 4);
    QEVCommentView* unfolded = blockFor(topic);
    EXPECT_EQ(unfolded->rows().size(), 7);
    EXPECT_EQ(unfolded->foldButton()->text(), QStringLiteral("收起"));
    // Called directly, it does what a click on the button does, here back from 2 to 1.
    unfolded->toggleFold();
    EXPECT_EQ(topic->commentFoldType, 1);

    // The same topic again changes nothing.
    const auto children = unfolded->children().size();
    unfolded->setTopic(topic);
    EXPECT_EQ(unfolded->children().size(), children);
    // The topic is already back at fold type 1, so a rebuild would show 4 rows here. Seven rows
    // prove that the second setTopic left the block alone.
    EXPECT_EQ(unfolded->rows().size(), 7);
}

// The first row carries every kind of link: its author, the contact it replies to, a number at the
// start and an address. The second is a plain comment from a contact with an empty remark name,
// for taps and highlights away from links.
class CommentBlockTouchTest : public CommentBlockTest {
protected:
    void SetUp() override
    {
        CommentBlockTest::SetUp();
        topic = std::make_shared<QEVForumTopic>();
        topic->likes = {like(kTeacherId, QStringLiteral("李四"))};
        topic->setComments({
            comment(kStrangerId, QStringLiteral("王"), QStringLiteral("13812345678 见 http://a.cn/x?y=1"),
                    kTeacherId, QStringLiteral("李四")),
            comment(kBlankAliasId, QStringLiteral("赵五"), QStringLiteral("好的")),
        });
        block = blockFor(topic);
    }
    QEVCommentLabel* row(int i) const { return block->rows().at(i); }
    void tapLink(QEVMessageLable* label, const QString& link)
    {
        // The point is (-1, -1) when the label has no such link. The ASSERT leaves just this
        // helper, so the calling test runs on and its signal counts fail as well.
        const QPoint at = pointOfLink(label, link);
        ASSERT_NE(at, QPoint(-1, -1)) << link.toStdString();
        falen::test::WindowPointer(label).tap(label, at);
    }
    //! A tap off the links of a row (the whole row is text, so the press passes to the row).
    void tapRow(int i)
    {
        falen::test::WindowPointer(row(i)).tap(row(i), QPoint(row(i)->width() - 3, 4));
    }

    // Tap and press delays pass when a test advances this timeline, so nothing waits in real time.
    // As a member it is there before SetUp builds the block and stays until TearDown is done.
    QEVManualTimeline timeline;
    std::shared_ptr<QEVForumTopic> topic;
    QEVCommentView* block = nullptr;
};

// A tap that a name, address or number in a row took is not also the row's tap: the row's tap
// would put the comment's own actions (its delete sheet, the reply bar) over the page the link
// opened.
TEST_F(CommentBlockTouchTest, ALinkTakesItsTapAndTheRowHearsNothingOfIt)
{
    QSignalSpy users(block, &QEVCommentView::clickedWithUserId);
    QSignalSpy pages(block, &QEVCommentView::clickedWithHttp);
    QSignalSpy phones(block, &QEVCommentView::clickedWithTel);
    QSignalSpy comments(block, &QEVCommentView::clickedWithComment);

    tapLink(block->likesLabel(), QStringLiteral("USER:2001"));
    tapLink(row(0)->label(), QStringLiteral("USER:3003"));
    // Counted before the timeline moves: a link reports at once, while a row's tap waits for
    // kTapDelayMsec.
    EXPECT_EQ(users.size(), 2);
    // Gives a row tap the time to come through; without this the zero below would prove nothing.
    timeline.advance(QEVCommentLabel::kTapDelayMsec);
    EXPECT_EQ(comments.size(), 0);
    EXPECT_FALSE(row(0)->isHighlighted());

    tapLink(row(0)->label(), QStringLiteral("USER:2001"));
    tapLink(row(0)->label(), QStringLiteral("TEL:13812345678"));
    tapLink(row(0)->label(), QStringLiteral("URL:http://a.cn/x?y=1"));
    timeline.advance(QEVCommentLabel::kTapDelayMsec);
    ASSERT_EQ(users.size(), 3);
    // In order of the taps: the like, then the author of the first row, then the contact that row
    // replies to.
    EXPECT_EQ(users.at(0).at(0).toLongLong(), kTeacherId);
    EXPECT_EQ(users.at(1).at(0).toLongLong(), kStrangerId);
    EXPECT_EQ(users.at(2).at(0).toLongLong(), kTeacherId);
    ASSERT_EQ(phones.size(), 1);
    // The signals carry the bare value, without the TEL or URL prefix of the link, and the address
    // keeps its query.
    EXPECT_EQ(phones.at(0).at(0).toString(), QStringLiteral("13812345678"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.at(0).at(0).toUrl(), QUrl(QStringLiteral("http://a.cn/x?y=1")));
    EXPECT_EQ(comments.size(), 0);

    // A tap off the links is the row's; one just before a link's tap still comes.
    QPoint offLinks(-1, -1);
    // Walks left from the right edge along the first line until a point has no link under it,
    // since this row's links may reach far to the right. If none is found, offLinks stays at -1
    // and the ASSERT below stops the test.
    for (int x = row(0)->width() - 1; x > 0 && offLinks.x() < 0; --x) {
        if (row(0)->label()->linkAt(QPointF(x, 4)).isEmpty())
            offLinks = QPoint(x, 4);
    }
    ASSERT_GE(offLinks.x(), 0);
    falen::test::WindowPointer(row(0)).tap(row(0), offLinks);
    // This tap falls inside the delay of the row tap before it. It must neither cancel that
    // pending report nor add one, so one comment and a fourth user come out.
    tapLink(row(0)->label(), QStringLiteral("USER:3003"));
    timeline.advance(QEVCommentLabel::kTapDelayMsec);
    EXPECT_EQ(users.size(), 4);
    ASSERT_EQ(comments.size(), 1);
    EXPECT_EQ(comments.at(0).at(0).value<std::shared_ptr<QEVComment>>(), topic->comments().at(0));
}

// Each tap starts the delay again. Taking 100 for the delay, the taps fall at 0 and 80; nothing
// has come at 160, although the first tap alone would have reported at 100, and the single report
// arrives at 180.
TEST_F(CommentBlockTouchTest, TapsCloserThanATenthOfASecondMakeOneReport)
{
    QSignalSpy comments(block, &QEVCommentView::clickedWithComment);
    tapRow(1);
    // The highlight does not wait for the delay; the report does.
    EXPECT_TRUE(row(1)->isHighlighted());
    timeline.advance(QEVCommentLabel::kTapDelayMsec - 20);
    tapRow(1);
    timeline.advance(QEVCommentLabel::kTapDelayMsec - 20);
    EXPECT_EQ(comments.size(), 0);
    timeline.advance(20);
    ASSERT_EQ(comments.size(), 1);
    EXPECT_EQ(comments.at(0).at(0).value<std::shared_ptr<QEVComment>>(), topic->comments().at(1));
    // Once a report is out, the next tap counts afresh and brings a second one.
    tapRow(1);
    timeline.advance(QEVCommentLabel::kTapDelayMsec);
    EXPECT_EQ(comments.size(), 2);
}

TEST_F(CommentBlockTouchTest, ALongPressLightsOnlyItsRowAndReportsThePlainComment)
{
    QSignalSpy presses(block, &QEVCommentView::didLongPressView);
    QSignalSpy comments(block, &QEVCommentView::clickedWithComment);
    const QPoint at(row(0)->width() - 3, 4);
    QTest::mousePress(row(0)->label(), Qt::LeftButton, {}, at);
    // The button is still down while the time passes; that is what makes it a long press and not a
    // tap.
    timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec);
    QTest::mouseRelease(row(0)->label(), Qt::LeftButton, {}, at);
    // Time enough for a row tap to come through, had the release been taken for one.
    timeline.advance(1000);
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses.at(0).at(0).value<QEVCommentLabel*>(), row(0));
    EXPECT_EQ(presses.at(0).at(1).value<QEVCommentView*>(), block);
    // The text is the comment's own content, without the names or link markup of the row, so that
    // it can be copied as written.
    EXPECT_EQ(presses.at(0).at(2).toString(), QStringLiteral("13812345678 见 http://a.cn/x?y=1"));
    EXPECT_EQ(comments.size(), 0);
    EXPECT_TRUE(row(0)->isHighlighted());
    EXPECT_FALSE(row(1)->isHighlighted());

    // The menu hiding clears the row.
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    // Nothing but the spy listens to didLongPressView in this test, so it puts up the menu itself.
    menu->setMenuItems({{QStringLiteral("复制"), [] {}}});
    menu->setTargetRect(row(0)->rect(), row(0));
    menu->setMenuVisible(true, false);
    EXPECT_TRUE(row(0)->isHighlighted());
    menu->setMenuVisible(false, false);
    EXPECT_FALSE(row(0)->isHighlighted());
}

// Draws a topic's text and its folded comment block on a phone-sized canvas, checks that the parts
// don't overlap and saves the picture for viewing.
TEST_F(CommentBlockTest, Screenshot)
{
    // Lives on the stack but has the window as parent; it is destroyed at the end of the test,
    // before the window, and takes the label and the block with it.
    QWidget canvas(window.get());
    canvas.setGeometry(0, 0, 375, 667);
    canvas.setAutoFillBackground(true);
    QPalette palette = canvas.palette();
    palette.setColor(QPalette::Window, Qt::white);
    canvas.setPalette(palette);
    canvas.setFont(QEVAppStyle::systemFont(14));

    auto* text = new QEVContentLabel(QRect(60, 20, int(QEVCommentView::commentLineWidth()), 0), &canvas);
    text->setFont(QEVAppStyle::systemFont(15));
    text->setText(QStringLiteral("13812345678 本周五下午三点召开家长会，地点在三楼会议室 <三年级二班>。"
                                 "报名表见 http://school.example.cn/form?id=12&k=3 ，请按时填写。"));
    // The width is fixed and the height practically unbounded, so the result is the full height of
    // the wrapped text; it is rounded up so that the last line is not cut.
    const QEVTextBlockSize size = text->getSize(QSizeF(text->width(), 1e7));
    text->resize(text->width(), int(std::ceil(size.size.height())));

    auto topic = std::make_shared<QEVForumTopic>();
    topic->likes = {like(kTeacherId, QStringLiteral("李四")), like(kOwnId, QStringLiteral("我")),
                    like(kStrangerId, QStringLiteral("<b>张</b>妈妈")),
                    like(kStrangerId + 1, QStringLiteral("王小明爸爸")),
                    like(kStrangerId + 2, QStringLiteral("陈晨的妈妈"))};
    QList<std::shared_ptr<QEVComment>> comments = {
        comment(kTeacherId, QStringLiteral("李四"), QStringLiteral("收到，谢谢各位家长的配合！")),
        comment(kStrangerId, QStringLiteral("张妈妈"), QStringLiteral("请问家长会需要带什么材料吗？"
                                                                      "孩子的作业本要不要带上"),
                kTeacherId, QStringLiteral("李四")),
        comment(kTeacherId, QStringLiteral("李四"), QStringLiteral("不用带，人到就好"), kStrangerId,
                QStringLiteral("张妈妈")),
        comment(kBlankAliasId, QStringLiteral("赵五"), QStringLiteral("13912345678 有事请打这个电话")),
    };
    // Four more make eight comments, past the six that show without folding, so the block shows
    // four rows and the button.
    for (int i = 0; i < 4; ++i)
        comments.append(comment(kStrangerId + 1, QStringLiteral("王小明爸爸"), QStringLiteral("好的")));
    topic->setComments(comments);
    auto* block = new QEVCommentView(QRect(60, text->geometry().bottom() + 10, 0, 0), &canvas);
    block->setTopic(topic);
    canvas.show();
    EXPECT_EQ(block->rows().size(), 4);
    EXPECT_EQ(block->foldButton()->text(), QStringLiteral("查看全部"));
    // Nothing overlaps: each part starts below the one before it.
    qreal bottom = block->likesLabel()->geometry().bottom();
    for (QEVCommentLabel* row : block->rows()) {
        EXPECT_GT(row->y(), bottom);
        bottom = row->geometry().bottom();
    }
    EXPECT_GT(block->foldButton()->y(), bottom);

    const QString dir = falen::test::screenshotDirectory();
    // A picture that cannot be written fails the test, so a missing screenshot does not go
    // unnoticed.
    ASSERT_TRUE(canvas.grab().toImage().save(dir + QStringLiteral("/comment_block.png")));
}
