// The class-board screens around the feed: the board list with its unread marks, the empty
// tab, "全文" and "写话题" with its preview, and the rules the topic actions follow.
#include "BoardScreensFixture.h"
#include "support/QuietCheck.h"

#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/forum/QEVBlankClassCirleViewController.h"
#include "screens/forum/QEVClassCell.h"
#include "screens/forum/QEVClassViewController.h"
#include "screens/forum/QEVPostImagePreViewController.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/forum/QEVShowContentViewController.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVButton.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using falen::test::flushDeletes;
using falen::test::kOwnId;
using falen::test::shownNote;
using falen::test::typeText;

namespace {


// Every call in this file leaves the role at 1, the value that the comment tap rule further down
// answers with a plain reply, so the list tests run as an ordinary member.
std::shared_ptr<QEVForum> board(qint64 id, const QString& name, qint32 role = 1)
{
    auto forum = std::make_shared<QEVForum>();
    forum->forumId = id;
    forum->forumName = name;
    forum->role = role;
    return forum;
}

// One number drives the id, the commenter and the time, so a higher replyId is always a later
// notice. Notices 1 and 2 of board 11 both belong to topic 911, come from followers 41 and 42 and
// lie one second apart, which gives the list a definite newest commenter.
std::shared_ptr<QEVNotice> commentNotice(qint64 replyId, qint64 forumId)
{
    auto n = std::make_shared<QEVNotice>();
    n->replyID = replyId;
    n->commentID = replyId;
    n->forumID = forumId;
    n->topicID = 900 + forumId;
    n->followerID = 40 + replyId;
    n->followerName = QStringLiteral("家长%1").arg(replyId);
    n->followerAvatarURL = QStringLiteral("http://127.0.0.1:9/avatar/%1.webp").arg(replyId);
    n->content = QStringLiteral("评论%1").arg(replyId);
    n->date = QDateTime::fromSecsSinceEpoch(1700000000 + replyId);
    return n;
}

// Only the topic and the board are filled in: there is no reply, commenter or date. Such records
// go into the first list of insertNoticesToDB, while comment notices go into the second.
std::shared_ptr<QEVNotice> topicNotice(qint64 topicId, qint64 forumId)
{
    auto n = std::make_shared<QEVNotice>();
    n->topicID = topicId;
    n->forumID = forumId;
    return n;
}

// One flat colour fills the picture, so reading a single pixel is enough to tell which picture is
// left after a deletion.
QImage picture(const QColor& color, QSize size = QSize(120, 90))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The window, the root and navigation controllers and the recording platform come from the
// fixture. The helpers here are static because they touch only the shared forum model or the
// widgets passed to them.
class BoardScreensTest : public falen::test::BoardScreensFixture {
protected:
    // The boards enter through the model's own answer handler, not through the screen. Tests call
    // this before they push the list, so that its first load already finds them.
    static void giveBoards(const QList<std::shared_ptr<QEVForum>>& boards)
    {
        QEVForumModel::shareForumModel()->responesForums(boards);
    }
    // The picture is for people to look at. Nothing compares it, and the result of the save is not
    // checked, so a missing picture does not fail a test.
    static void saveScreenshot(QWidget* widget, const QString& name)
    {
        widget->grab().save(falen::test::screenshotDirectory() + QLatin1Char('/') + name);
    }
    // The cast yields null when there is no cell or when it is of another class, so a caller
    // should assert on the result before using it. Fetch the cell again after a reload or resize,
    // since the table may have put another one in that row.
    static QEVClassCell* rowOf(QEVTableView* table, int row)
    {
        return qobject_cast<QEVClassCell*>(table->cellForRowAtIndexPath({0, row}));
    }
};

// ---- Board list

TEST_F(BoardScreensTest, BoardListRowArithmetic)
{
    // In boardOfRow, -1 stands for the title row, which belongs to no board. From two boards on
    // there is one row more than boards and row r shows board r - 1; a single board gets no title
    // row, so its row 0 is board 0.
    struct Case {
        int forums;
        int rows;
        QList<int> boardOfRow;
    };
    const Case cases[] = {
        {0, 0, {}},
        {1, 1, {0}},
        {2, 3, {-1, 0, 1}},
        {3, 4, {-1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        const int rows = QEVClassViewController::rowCount(c.forums);
        EXPECT_EQ(rows, c.rows) << c.forums;
        for (int row = 0; row < c.boardOfRow.size(); ++row)
            EXPECT_EQ(QEVClassViewController::forumIndexForRow(row, rows), c.boardOfRow[row])
                << c.forums << " boards, row " << row;
        // One row past the end must give -1 as well, so that a stale row number never reaches into
        // the board array. With no boards at all this is row 0 of 0.
        EXPECT_EQ(QEVClassViewController::forumIndexForRow(rows, rows), -1);
    }

    // The title decides the height: a name that wraps makes a taller row.
    const qreal one = QEVClassCell::heigthForCellWithTitle(QStringLiteral("班级圈"));
    const qreal longName = QEVClassCell::heigthForCellWithTitle(
        QStringLiteral("实验小学二年级三班家校共育班级圈，欢迎各位家长积极参与讨论和分享"));
    EXPECT_GT(one, 29 + 1);
    EXPECT_GT(longName, one + 10);
}

// Three boards cover the three states of a row: board 11 has a new topic and two comments, board
// 12 only a new topic, board 13 nothing. The notices are stored before the list is pushed, so the
// first drawing already has to show them.
TEST_F(BoardScreensTest, BoardListShowsUnreadMarksAndOpensBoards)
{
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    ASSERT_TRUE(notices->insertNoticesToDB({topicNotice(501, 11), topicNotice(502, 12)},
                                           {commentNotice(1, 11), commentNotice(2, 11)}));
    giveBoards({board(11, QStringLiteral("一年级1班圈子")), board(12, QStringLiteral("一年级2班圈子")),
                board(13, QStringLiteral("二年级1班圈子"))});
    auto* list = push(new QEVClassViewController());
    QEVTableView* table = list->table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);

    QEVClassCell* title = rowOf(table, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->titleLabel()->text(), QStringLiteral("班级圈"));
    EXPECT_EQ(title->accessoryType(), QEVTableViewCell::Accessory::None);
    EXPECT_FALSE(title->iconImageView()->isHidden());

    // Comments: the count and the newest commenter, no red point.
    QEVClassCell* commented = rowOf(table, 1);
    // Board 11 also has topic notice 501, so the hidden red point below proves that unread
    // comments take precedence over new topics, not merely that there were none.
    EXPECT_EQ(commented->badgeView()->badgeValue(), 2);
    EXPECT_FALSE(commented->avatarImageView()->isHidden());
    EXPECT_TRUE(commented->notifyRedView()->isHidden());
    EXPECT_TRUE(commented->iconImageView()->isHidden());
    // New topics only: the red point alone.
    QEVClassCell* topics = rowOf(table, 2);
    EXPECT_EQ(topics->badgeView()->badgeValue(), 0);
    EXPECT_TRUE(topics->avatarImageView()->isHidden());
    EXPECT_FALSE(topics->notifyRedView()->isHidden());
    QEVClassCell* quiet = rowOf(table, 3);
    EXPECT_TRUE(quiet->notifyRedView()->isHidden());
    EXPECT_EQ(quiet->badgeView()->badgeValue(), 0);
    saveScreenshot(window.get(), QStringLiteral("board-list.png"));

    // A comment arriving while the list shows redraws it.
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(commentNotice(3, 13)));
    // The cell is looked up again instead of reusing the earlier pointer, because redrawing may
    // replace the cells.
    EXPECT_EQ(rowOf(table, 3)->badgeView()->badgeValue(), 1);

    // The title row opens nothing; the third row opens the second board.
    list->didSelectRowAtIndexPath(table, {0, 0});
    EXPECT_EQ(nav->topViewController(), list);
    list->didSelectRowAtIndexPath(table, {0, 2});
    // Row 2 minus the title row is index 1, which is board 12.
    auto* feed = qobject_cast<QEVTopicListViewController*>(nav->topViewController());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->forum()->forumId, 12);
    EXPECT_TRUE(feed->hidesBottomBarWhenPushed());
    // The back item is there because the model holds several boards; with a single one it is
    // absent, as the one-board test below checks.
    EXPECT_NE(feed->leftBarButtonItem(), nullptr);
    EXPECT_TRUE(platform.analytics->events.contains(QStringLiteral("event_forum_click")));
}

// A board name that wraps keeps all its lines inside its row at every window width.
TEST_F(BoardScreensTest, ALongBoardNameWrapsWithinItsRow)
{
    giveBoards({board(11, QStringLiteral("实验小学二年级三班家校共育班级圈，欢迎各位家长积极参与讨论和分享")),
                board(12, QStringLiteral("一年级2班圈子"))});
    auto* list = push(new QEVClassViewController());
    for (const int width : {320, 375, 700}) {
        SCOPED_TRACE(width);
        window->resize(width, 667);
        // Resize and layout events must be handled before the cells are measured, or the checks
        // would read the sizes of the previous width.
        QCoreApplication::processEvents();
        for (const int row : {0, 1, 2}) {
            QEVClassCell* cell = rowOf(list->table(), row);
            ASSERT_NE(cell, nullptr) << row;
            const QLabel* title = cell->titleLabel();
            // The height the text needs at the label's present width may not exceed the height the
            // label was given, otherwise its last line would be cut off.
            EXPECT_LE(title->heightForWidth(title->width()), title->height()) << row;
            EXPECT_GE(title->y(), 0) << row;
            EXPECT_LE(title->geometry().bottom(), cell->contentView()->height()) << row;
        }
        // In a phone's width it wraps.
        if (width < 400) {
            // More than two line spacings proves a real wrap. Without this check the test would
            // also pass if the name were kept on one line and shortened.
            EXPECT_GT(rowOf(list->table(), 1)->titleLabel()->height(),
                      2 * rowOf(list->table(), 1)->titleLabel()->fontMetrics().lineSpacing());
        }
    }
}

// A lone board takes row 0 itself, with no title row above it. It therefore carries the icon that
// the title row shows when there are several boards, and tapping row 0, which opens nothing in the
// longer list, opens the feed here.
TEST_F(BoardScreensTest, OneBoardIsOneRowWithTheClassIcon)
{
    giveBoards({board(11, QStringLiteral("一年级1班圈子"))});
    auto* list = push(new QEVClassViewController());
    ASSERT_EQ(list->table()->numberOfRowsInSection(0), 1);
    QEVClassCell* only = rowOf(list->table(), 0);
    EXPECT_EQ(only->titleLabel()->text(), QStringLiteral("一年级1班圈子"));
    EXPECT_FALSE(only->iconImageView()->isHidden());
    list->didSelectRowAtIndexPath(list->table(), {0, 0});
    auto* feed = qobject_cast<QEVTopicListViewController*>(nav->topViewController());
    ASSERT_NE(feed, nullptr);
    // A single board's feed is the tab's root elsewhere: no back item.
    EXPECT_EQ(feed->leftBarButtonItem(), nullptr);
}

TEST_F(BoardScreensTest, EmptyTabExplainsItself)
{
    // For a height of 667 the subtractions leave 444, half of that is 222, and 20 less gives a top
    // of 202.
    EXPECT_DOUBLE_EQ(QEVBlankClassCirleViewController::promptImageTop(667),
                     (667.0 - 20 - 44 - 49 - 70 - 10 - 30) / 2 - 20);
    auto* blank = push(new QEVBlankClassCirleViewController());
    ASSERT_NE(blank->promptLabel(), nullptr);
    EXPECT_EQ(blank->promptLabel()->text(),
              QStringLiteral("管理员账号和非任课教师账号不支持访问班级圈"));
    EXPECT_GT(blank->promptLabel()->y(), blank->promptImageView()->geometry().bottom());
    saveScreenshot(window.get(), QStringLiteral("board-empty-tab.png"));
}

// ---- "全文"

TEST_F(BoardScreensTest, FullTextCopiesTheRawTextAndOffersLinks)
{
    // The text mixes what could go wrong on the way to the clipboard: a phone number and an
    // address that become links, and angle brackets that would vanish if the text were read as
    // markup.
    const QString text = QStringLiteral(
        "13800138000 明天<下午>两点开家长会，请准时参加。资料见 http://school.falen.test/a?b=1 谢谢");
    auto* screen = push(new QEVShowContentViewController(text));
    EXPECT_EQ(screen->title(), QStringLiteral("全文"));
    // The row is the label plus 20 of margins. The empty text in the next test leaves just those
    // 20.
    EXPECT_EQ(screen->rowHeight(), screen->label()->height() + 20);
    EXPECT_GT(screen->label()->height(), 0);
    saveScreenshot(window.get(), QStringLiteral("board-full-text.png"));

    // The signal is emitted directly, so the test depends neither on press timing nor on where the
    // text is drawn.
    Q_EMIT screen->label()->didLongPressLabel(screen->label());
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    ASSERT_EQ(menu->menuItems().size(), 1);
    EXPECT_EQ(menu->menuItems()[0].title, QStringLiteral("复制"));
    // Emptying the clipboard first makes sure that the text found afterwards was put there by the
    // menu action.
    QGuiApplication::clipboard()->clear();
    menu->menuItems()[0].action();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    // A number offers a call; without telephony the call says so.
    platform.urlOpener->schemes = {QStringLiteral("http")};
    Q_EMIT screen->label()->didSelectLinkWithURL(screen->label(),
                                                 QStringLiteral("TEL:13800138000"));
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("拨打电话？"));
    EXPECT_EQ(sheet->buttonTitles().value(sheet->destructiveButtonIndex()),
              QStringLiteral("呼叫13800138000"));
    sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex(), false);
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), QStringLiteral("您的设备不支持电话功能"));
    shownAlert()->dismissWithClickedButtonIndex(0);

    // The prefix of the link decides what happens: "TEL:" led to the call sheet above, while
    // "URL:" pushes the browser screen onto the same navigation stack without asking.
    Q_EMIT screen->label()->didSelectLinkWithURL(
        screen->label(), QStringLiteral("URL:http://school.falen.test/a?b=1"));
    auto* browser = qobject_cast<QEVWebViewController*>(nav->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->hidesBottomBarWhenPushed());
}

// Empty input must neither crash nor collapse the row to nothing.
TEST_F(BoardScreensTest, FullTextOfNothingIsARowOfMargins)
{
    auto* screen = push(new QEVShowContentViewController(QString()));
    EXPECT_EQ(screen->rowHeight(), 20);
}

// A text of any length opens at once: it comes in rows of pieces, a page of them more as the
// reader nears the end, cut where no address is split; "复制" copies the whole.
TEST_F(BoardScreensTest, AVeryLongFullTextComesInPagesOfPieces)
{
    using Screen = QEVShowContentViewController;
    // All the sample texts are measured from the piece length, so each puts its critical spot at a
    // known distance from the limit and stays valid if the constant changes.
    constexpr qsizetype n = Screen::kPieceLength;
    const QString address = QStringLiteral("http://school.falen.test/very/long/address");
    const QString plain(n - 10, QChar(0x597D));
    // The blank sits at n - 20 and the 42 characters of the address start at n - 19, so the
    // address runs across the limit n. The cut has to move back to n - 19, which keeps the blank
    // in the first piece.
    const QString spaced = QString(n - 20, QChar(0x597D)) + QLatin1Char(' ') + address;
    // The line break sits at n - 30 and the address after it again crosses the limit. The piece
    // ends at n - 30 and the next starts at n - 29, so the break belongs to neither: the row
    // boundary takes its place.
    const QString lines = QString(n - 30, QChar(0x597D)) + QLatin1Char('\n') + address;
    // The emoji takes two code units, at n - 1 and n. A cut at n would leave half a character on
    // either side, so the piece stops one unit short.
    const QString pair = QString(n - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600") + plain;
    const struct {
        const char* what;
        QString text;
        qsizetype end;
        qsizetype next;
    } cases[] = {
        {"short", plain, plain.size(), plain.size()},
        {"at a line break, left out", lines + plain, n - 30, n - 29},
        {"after a blank, before the address", spaced + plain, n - 19, n - 19},
        {"between whole characters", plain + plain, n, n},
        {"not inside a pair of code units", pair, n - 1, n - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Screen::pieceBounds(c.text, 0), std::pair(c.end, c.next)) << c.what;

    // Each paragraph has 900 characters, a blank, the address and a line break, and the total
    // exceeds two full pages of pieces, so one load is not enough. The character changes from
    // paragraph to paragraph, which makes a piece that is lost, repeated or out of order show up
    // in the joined text.
    QString text;
    for (int paragraph = 0; text.size() < (2 * Screen::kPiecesPerPage + 3) * n; ++paragraph)
        text += QString(900, QChar(0x4E00 + paragraph % 50)) + QLatin1Char(' ') + address
            + QLatin1Char('\n');
    auto* screen = push(new Screen(text));
    EXPECT_EQ(screen->pieceCount(), Screen::kPiecesPerPage);
    EXPECT_TRUE(screen->canLoadMore());
    EXPECT_EQ(screen->table()->tableFooterView(), screen->loadFooterView());
    // The limit of five rounds keeps a screen that would offer more pages forever from hanging the
    // test; the check after the loop fails instead.
    for (int page = 0; page < 5 && screen->canLoadMore(); ++page)
        screen->loadMore();
    EXPECT_FALSE(screen->canLoadMore());
    EXPECT_EQ(screen->numberOfRowsInSection(screen->table(), 0), screen->pieceCount());
    QString joined;
    for (int i = 0; i < screen->pieceCount(); ++i) {
        const QString piece = screen->pieceText(i);
        EXPECT_LE(piece.size(), n);
        // Ending with the address means the piece was cut at the end of a paragraph. The last
        // piece is exempt because it ends where the text does, after the final line break.
        EXPECT_TRUE(piece.endsWith(address) || i + 1 == screen->pieceCount()) << i;
        joined += piece;
    }
    // Nothing is lost but the line breaks the pieces were cut at.
    EXPECT_EQ(joined.remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n')));

    // Rows that leave the view take their labels along; back in view, they are made again.
    const int lastRow = screen->pieceCount() - 1;
    screen->table()->scrollToRowAtIndexPath(QEVIndexPath(0, lastRow),
                                            QEVTableViewScrollPosition::None, false);
    // Labels released by the scroll may only be scheduled for deletion. Flushing makes them really
    // go, so that scrolling back has to build new ones and any pointer kept to an old label would
    // show.
    flushDeletes();
    screen->table()->scrollToRowAtIndexPath(QEVIndexPath(0, 0), QEVTableViewScrollPosition::None,
                                            false);
    flushDeletes();
    ASSERT_NE(screen->label(), nullptr);
    EXPECT_TRUE(screen->label()->isVisible());
    // The label must carry the text of row 0 again, not that of the last row shown before.
    EXPECT_EQ(screen->label()->text(), screen->pieceText(0));

    // The long press lands on the first piece only, yet the whole text has to reach the clipboard,
    // including pieces whose rows have no label now.
    QEVContentLabel* first = screen->label();
    Q_EMIT first->didLongPressLabel(first);
    QGuiApplication::clipboard()->clear();
    QEVMenuController::sharedMenuController()->menuItems().value(0).action();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

// ---- "写话题"

TEST_F(BoardScreensTest, PostingGridAndChecks)
{
    // The "+" takes one slot after the pictures until nine slots are used, so 8 and 9 pictures
    // both give 9. Four slots fit in a row and each row adds 79: 83 for up to four slots, 162 for
    // up to eight, 241 for the ninth.
    struct Slots {
        int images;
        int slotCount;
        qreal height;
    };
    for (const Slots& c : {Slots{0, 1, 83}, Slots{3, 4, 83}, Slots{4, 5, 162}, Slots{8, 9, 241},
                           Slots{9, 9, 241}}) {
        EXPECT_EQ(QEVPostTopicViewController::slotCount(c.images), c.slotCount) << c.images;
        EXPECT_DOUBLE_EQ(QEVPostTopicViewController::pictureRowHeight(c.images, 320), c.height)
            << c.images;
    }
    // Slot 5 is the second column of the second row. With slots of 75 and gaps of 4, both
    // coordinates are 4 + 75 + 4 = 83.
    EXPECT_EQ(QEVPostTopicViewController::slotFrame(5, 320), QRectF(83, 83, 75, 75));

    // The expected text is compared only where the refusal is empty. The limit of 512 counts after
    // trimming: the first case is 515 characters as typed and passes, while 513 real characters
    // are refused. Blank text is refused on its own but allowed with a picture, and is then sent
    // empty.
    struct Check {
        QString typed;
        int images;
        QString refusal;
        QString sent;
    };
    const QString exact = QString(512, QChar(u'字'));
    const Check checks[] = {
        {QStringLiteral("  ") + exact + QStringLiteral("\n"), 0, QString(), exact},
        {exact + QStringLiteral("多"), 0, QStringLiteral("文本内容太长"), QString()},
        {QStringLiteral(" \n\t "), 0, QStringLiteral("写点什么吧"), QString()},
        {QStringLiteral(" \n "), 1, QString(), QString()},
    };
    for (const Check& c : checks) {
        QString trimmed;
        EXPECT_EQ(QEVPostTopicViewController::sendRefusal(c.typed, c.images, &trimmed), c.refusal)
            << c.typed.size();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(trimmed, c.sent);
        }
    }

    QEVForumPublishTopicProtocol record;
    ASSERT_TRUE(QEVPostTopicViewController::buildPublishRecord(
        21, QStringLiteral("春游"), {picture(Qt::red), picture(Qt::blue)}, &record));
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(record.forumId, 21);
    EXPECT_EQ(record.text, QStringLiteral("春游"));
    ASSERT_EQ(record.image.size(), 2);
    EXPECT_EQ(record.imageSuffixs, QStringList({QStringLiteral("webp"), QStringLiteral("webp")}));
    // A WebP file starts with "RIFF", four bytes of length and then "WEBP". Looking at the bytes
    // shows that the pictures were really encoded and not just given the suffix.
    for (const QByteArray& webp : record.image)
        EXPECT_TRUE(webp.startsWith("RIFF") && webp.mid(8, 4) == "WEBP");
    // A picture that cannot be encoded stops the whole topic rather than leaving a gap.
    EXPECT_FALSE(QEVPostTopicViewController::buildPublishRecord(
        21, QString(), {picture(Qt::red), QImage()}, &record));
}

TEST_F(BoardScreensTest, PostingCancelAndOfflineSendKeepWhatWasWritten)
{
    // Each call presents a fresh screen in its own navigation controller. The guarded pointer
    // turns null when the screen is deleted, so a later step can tell whether it survived without
    // touching freed memory.
    auto present = [this] {
        auto* post = new QEVPostTopicViewController();
        post->setForumId(21);
        post->setTitle(QStringLiteral("写话题"));
        root->presentViewController(new QEVNavigationViewController(post), false);
        return QPointer<QEVPostTopicViewController>(post);
    };
    // An empty screen closes at once.
    QPointer<QEVPostTopicViewController> post = present();
    post->cancel();
    // The closed screen must really be gone before the next one is presented on the same root.
    flushDeletes();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // Typed spaces are something: cancelling asks first, and "否" keeps everything.
    post = present();
    // Cancelling and sending judge blanks differently: two spaces are enough to make cancelling
    // ask, although sending would refuse them as empty.
    typeText(post->contentTextView(), QStringLiteral("  "));
    EXPECT_TRUE(post->placeHolderLabel()->isHidden());
    post->cancel();
    QEVAlertView* ask = shownAlert();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->title(), QStringLiteral("取消发布内容？"));
    ask->dismissWithClickedButtonIndex(ask->cancelButtonIndex());
    EXPECT_NE(root->presentedViewController(), nullptr);

    // Offline the send is refused and the text and pictures stay.
    typeText(post->contentTextView(), QStringLiteral("春游照片"));
    post->addImages({picture(Qt::red)});
    // The block stands for the caller's reaction to a post, so it must stay silent when the send
    // is refused.
    bool blockRan = false;
    post->setPostBlock([&blockRan] { blockRan = true; });
    post->send();
    EXPECT_EQ(shownNote(window.get()), QStringLiteral("没有连接网络"));
    ASSERT_FALSE(post.isNull());
    EXPECT_NE(root->presentedViewController(), nullptr);
    // The two spaces typed before the cancel question are still in front. Trimming for the send
    // therefore must not write back into the field.
    EXPECT_EQ(post->contentTextView()->toPlainText(), QStringLiteral("  春游照片"));
    EXPECT_EQ(post->images()->size(), 1);
    EXPECT_FALSE(blockRan);
    EXPECT_TRUE(platform.analytics->events.contains(QStringLiteral("event_forum_send_picture_send")));
}

// The "+" picture fills its slot at every window width, as a chosen picture beside it does: its
// dashed frame runs along the slot's edges.
TEST_F(BoardScreensTest, TheAddPictureFillsItsSlot)
{
    // Counts the pixels in one column that are clearly darker than a near-white background, which
    // is how the dashes of the frame are found.
    const auto marked = [](const QImage& drawn, int x) {
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            count += qGray(drawn.pixel(x, y)) < 235 ? 1 : 0;
        return count;
    };
    for (const int width : {320, 375, 414}) {
        SCOPED_TRACE(width);
        window->resize(width, 667);
        QCoreApplication::processEvents();
        auto* post = new QEVPostTopicViewController();
        root->presentViewController(new QEVNavigationViewController(post), false);
        QCoreApplication::processEvents();
        // One picture takes slot 0, so the "+" moves to slot 1 and is measured beside a chosen
        // picture.
        post->addImages({picture(Qt::red)});
        QAbstractButton* add = post->addButton();
        ASSERT_NE(add, nullptr);
        const QRect slot = QEVPostTopicViewController::slotFrame(1, width).toRect();
        EXPECT_EQ(add->size(), slot.size());
        // On a screen with a higher pixel ratio the grab is larger than the widget. Scaling it
        // back lets the column numbers below count in the button's own units.
        const QImage drawn = add->grab().toImage().scaled(add->size());
        // The three outermost columns on each side are added up. The frame is dashed, so no column
        // is dark all the way down; more than half the height in total, 38 or more for a slot of
        // 75, shows that the frame runs along the edges and not further in.
        int edge = 0;
        for (const int x : {0, 1, 2, drawn.width() - 3, drawn.width() - 2, drawn.width() - 1})
            edge += marked(drawn, x);
        EXPECT_GT(edge, drawn.height() / 2);
        root->dismissViewController(false);
        flushDeletes();
    }
}

// Deleting in the preview works on the posting screen's own pictures: its list and its buttons
// must be empty once the preview closes.
TEST_F(BoardScreensTest, PostingPicturesAddAndPreviewDeletion)
{
    auto* post = new QEVPostTopicViewController();
    post->setForumId(21);
    post->setTitle(QStringLiteral("写话题"));
    auto* stack = new QEVNavigationViewController(post);
    root->presentViewController(stack, false);

    // Without a camera the album is the only source.
    platform.camera->available = false;
    post->addPictures();
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("选择图片"));
    EXPECT_EQ(sheet->buttonTitles(), QStringList({QStringLiteral("手机相册"), QStringLiteral("取消")}));
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);

    post->addImages({picture(Qt::red), picture(Qt::green), picture(Qt::blue)});
    EXPECT_EQ(post->pictureButtons().size(), 3);
    ASSERT_NE(post->addButton(), nullptr);
    typeText(post->contentTextView(), QStringLiteral("运动会"));
    saveScreenshot(window.get(), QStringLiteral("board-post-topic.png"));

    QTest::mouseClick(post->pictureButtons()[1], Qt::LeftButton);
    auto* preview = qobject_cast<QEVPostImagePreViewController*>(stack->topViewController());
    ASSERT_NE(preview, nullptr);
    // The title counts from 1, so the button at index 1 opens as "2/3".
    EXPECT_EQ(preview->title(), QStringLiteral("2/3"));
    // Removing green leaves red and blue, and index 1 now shows blue. Removing blue leaves index 1
    // past the end, so the preview falls back to red as "1/1". Removing red leaves nothing to show
    // and the preview closes itself.
    preview->removeCurrentImage();
    EXPECT_EQ(preview->title(), QStringLiteral("2/2"));
    EXPECT_EQ(post->images()->at(1).pixelColor(0, 0), QColor(Qt::blue));
    preview->removeCurrentImage();
    EXPECT_EQ(preview->title(), QStringLiteral("1/1"));
    preview->removeCurrentImage();
    EXPECT_EQ(stack->topViewController(), post);
    EXPECT_TRUE(post->images()->isEmpty());
    EXPECT_TRUE(post->pictureButtons().isEmpty());
    EXPECT_NE(post->addButton(), nullptr);

    // The index stays where it is while a picture remains there, so the following one moves up.
    // Behind the last one it steps back: index 2 with two left gives 1. With nothing left it is 0,
    // never negative.
    struct After {
        qint64 current;
        int remaining;
        qint64 shown;
    };
    for (const After& c : {After{1, 2, 1}, After{2, 2, 1}, After{0, 1, 0}, After{0, 0, 0}})
        EXPECT_EQ(QEVPostImagePreViewController::indexAfterDeletion(c.current, c.remaining),
                  c.shown);
}

// ---- Topic actions

TEST_F(BoardScreensTest, TopicActionRules)
{
    using Tap = QEVTopicActionsController::CommentTap;
    // Whose comment it is counts before the role, so a manager's own comment still leads straight
    // to deletion. Only role 2 gets the choice on another's comment; roles 1 and 0 both reply.
    struct TapCase {
        qint64 author;
        qint32 role;
        Tap tap;
    };
    for (const TapCase& c : {TapCase{kOwnId, 1, Tap::DeleteOwn}, TapCase{kOwnId, 2, Tap::DeleteOwn},
                             TapCase{77, 2, Tap::ManagerChoice}, TapCase{77, 1, Tap::Reply},
                             TapCase{77, 0, Tap::Reply}})
        EXPECT_EQ(QEVTopicActionsController::commentTapRule(c.author, kOwnId, c.role), c.tap)
            << c.author << "/" << c.role;

    // The list moves by the distance between the row's bottom and the top of the bar: 300 + 600 -
    // 400 = 500. The second case comes to exactly 0, and the third to 0 + 380 - 400 = -20, which
    // is held at 0.
    struct Offset {
        qreal offset;
        qreal barTop;
        qreal rowBottom;
        qreal shown;
    };
    for (const Offset& c : {Offset{300, 400, 600, 500}, Offset{100, 400, 300, 0},
                            Offset{0, 400, 380, 0}})
        EXPECT_DOUBLE_EQ(QEVTopicActionsController::offsetForKeyboardShow(c.offset, c.barTop,
                                                                          c.rowBottom),
                         c.shown);
    // Short content stays at the top; long content keeps its place.
    EXPECT_DOUBLE_EQ(QEVTopicActionsController::offsetForKeyboardHide(120, 500, 600), 0);
    // The furthest offset is the content height less the visible height. With 800 - 600 = 200, an
    // offset of 500 is pulled back to 200; with 2000 - 600 = 1400, an offset of 100 is within
    // range and stays.
    EXPECT_DOUBLE_EQ(QEVTopicActionsController::offsetForKeyboardHide(500, 800, 600), 200);
    EXPECT_DOUBLE_EQ(QEVTopicActionsController::offsetForKeyboardHide(100, 2000, 600), 100);

    // Both refusals return no text, and the flag tells them apart: set for a comment over 250
    // characters, which deserves an alert, and clear for a blank one, which is quietly dropped.
    bool tooLong = false;
    EXPECT_EQ(QEVTopicActionsController::commentToSend(QString(250, QChar(u'好')), &tooLong),
              QString(250, QChar(u'好')));
    EXPECT_FALSE(QEVTopicActionsController::commentToSend(QString(251, QChar(u'好')), &tooLong));
    EXPECT_TRUE(tooLong);
    EXPECT_FALSE(QEVTopicActionsController::commentToSend(QStringLiteral(" \n "), &tooLong));
    // The flag was still true from the call before, so this also shows that it is cleared for a
    // blank text. A caller may reuse the same variable.
    EXPECT_FALSE(tooLong);

    QEVComment answered;
    answered.aId = 55;
    answered.topicId = 9;
    answered.author = 77;
    answered.authorName = QStringLiteral("王芳");
    const auto answer = QEVTopicActionsController::answerComment(
        answered, QStringLiteral("好的"), kOwnId, QStringLiteral("李明爸爸"));
    // An answer carries the id of the comment it answers, here 55, and not one of its own. The
    // field named replier holds the person being answered, 77, while author is the one writing.
    EXPECT_EQ(answer->aId, 55);
    EXPECT_EQ(answer->topicId, 9);
    EXPECT_EQ(answer->author, kOwnId);
    EXPECT_EQ(answer->replier, 77);
    EXPECT_EQ(answer->replyName, QStringLiteral("王芳"));
    QEVForumTopic topic;
    topic.aId = 9;
    const auto comment = QEVTopicActionsController::newComment(topic, QStringLiteral("赞"), kOwnId,
                                                               QStringLiteral("李明爸爸"));
    // A comment on the topic itself answers nobody, so its id stays 0, in contrast to the 55 of
    // the answer above.
    EXPECT_EQ(comment->aId, 0);
    EXPECT_EQ(comment->topicId, 9);
}

} // namespace
