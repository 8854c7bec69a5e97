// The personal page, the topic's own page and the notice list on their own, offline over a real
// store: the row's layout rules, the date badge, own and other pages, paging, the cover and its
// refusal, the detail's differences through the shared topic actions, and the notice rows.
#include "BoardScreensFixture.h"
#include "support/QuietCheck.h"

#include "entity/QEVComment.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "model/models/QEVNoticeModel.h"
#include "model/models/QEVTopicModel.h"
#include "model/FakeForumConnection.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicMsgDetailViewController.h"
#include "screens/forum/QEVTopicMsgListViewController.h"
#include "screens/forum/QEVUserPageDataSource.h"
#include "screens/forum/QEVUserPageListCell.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "screens/forum/QEVCommentView.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimeZone>

using falen::test::flushDeletes;
using falen::test::kOwnId;
using falen::test::shownNote;

namespace {

// The other person's id and the board that the records below belong to unless a test says
// otherwise.
constexpr qint64 kOtherId = 3002;
constexpr qint64 kBoard = 101;

// The text is made from the id, so comment 70 reads "评论70" and a test can tell which comment it
// has got.
std::shared_ptr<QEVComment> comment(qint64 id, qint64 topicId, qint64 author, const QString& name)
{
    auto c = std::make_shared<QEVComment>();
    c->aId = id;
    c->topicId = topicId;
    c->forumId = kBoard;
    c->author = author;
    c->authorName = name;
    c->content = QStringLiteral("评论%1").arg(id);
    return c;
}

// Leaving the text out gives a default made from the id. For a topic without text pass
// QString(""), which is empty but not null; a plain QString() is null and brings the default back.
QEVForumTopic topicOf(qint64 id, qint64 author, qint8 type = 1, const QString& text = {})
{
    QEVForumTopic topic;
    topic.aId = id;
    topic.type = type;
    topic.forumId = kBoard;
    topic.author = author;
    topic.authorName = author == kOwnId ? QStringLiteral("李明妈妈") : QStringLiteral("张华爸爸");
    // Each id is a minute later than the one before, so higher ids are newer.
    topic.time = QDateTime::fromSecsSinceEpoch(1700000000 + id * 60);
    topic.setContent(text.isNull() ? QStringLiteral("话题%1").arg(id) : text);
    return topic;
}

// The topic as the service gives it back once the parent's comment `text` landed on it.
QEVForumTopic withOwnComment(QEVForumTopic topic, const QString& text)
{
    auto mine = comment(95, topic.aId, kOwnId, QStringLiteral("李明妈妈"));
    mine->content = text;
    // The list is replaced, not extended: the topic comes back with this one comment alone.
    topic.setComments({mine});
    return topic;
}

// `count` topics of the author, ids first..first+count-1.
void storeTopics(qint64 author, int count, qint64 first = 1)
{
    // A failed insert ends only this helper, since a fatal check returns from the function it
    // stands in; the test itself goes on and fails at its counts.
    for (qint64 id = first; id < first + count; ++id)
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoTopicWithTopic(topicOf(id, author)));
}

QEVTopicCellContext context()
{
    // The rest of the context, the text measurer included, is the one in current use. Tests built
    // on it therefore compare frames with each other rather than with fixed text heights.
    QEVTopicCellContext c = QEVTopicCellContext::current(1, false);
    // Nobody has a remark name here, so contacts held by the process cannot change a layout.
    c.aliasOf = [](qint64) -> std::optional<QString> { return std::nullopt; };
    return c;
}

// Adds contacts to the shared board fixture, from which the tests take the store, the navigation
// stack and the hand-driven timeline.
class UserPageTest : public falen::test::BoardScreensFixture {
protected:
    void addContact(qint64 id, const QString& alias)
    {
        QEVContactUser user;
        user.contactID = id;
        user.contactRelaID = 9000 + id;
        user.contactName = QStringLiteral("张华爸爸");
        user.alias = alias;
        user.contactType = ContactType::Parent;
        user.contactFriendState = FriendState::Friend;
        ASSERT_TRUE(store().insertContactWithContact(user));
        // The store now has the contact, but lookups go through the handler, which has to read it
        // again.
        QEVContactDataHandler::handler()->reloadContact();
    }
};

// ---- Pure rules

TEST(UserPageRulesTest, DateBadgeShowsMonthOverTwoDigitDayInLocalTime)
{
    // The month has no leading zero and the day has one. A date that is not valid gives two empty
    // labels instead of zeros.
    const struct {
        QDateTime date;
        const char* month;
        const char* day;
    } cases[] = {
        {QDateTime(QDate(2026, 5, 7), QTime(9, 0)), "5月", "07"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59)), "12月", "31"},
        {QDateTime(), "", ""},
    };
    for (const auto& c : cases) {
        QEVDateView badge;
        badge.setDate(c.date);
        EXPECT_EQ(badge.mothLabel()->text(), QString::fromUtf8(c.month));
        EXPECT_EQ(badge.dayLabel()->text(), QString::fromUtf8(c.day));
    }
    // A time given in another zone shows the device's day.
    const QDateTime utc(QDate(2026, 5, 7), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(QEVDateView::dayText(utc), utc.toLocalTime().toString(QStringLiteral("dd")));
}

TEST(UserPageRulesTest, NoticeRowHeightAndName)
{
    // The text counts for at least 20, and 75 is added: 17 and 19.5 both give 95, while 40 gives
    // 115.
    const struct {
        qreal text;
        qreal row;
    } heights[] = {{17, 95}, {19.5, 95}, {20, 95}, {40, 115}, {100, 175}};
    for (const auto& h : heights)
        EXPECT_EQ(QEVTopicMsgListCell::heightForTextHeight(h.text), h.row) << h.text;

    QEVNotice notice;
    notice.followerName = QStringLiteral("张华爸爸");
    // The lookup answers for the user's own id as well, so the second check shows that the own
    // remark name is ignored in favour of the name in the notice.
    const auto alias = [](qint64 id) -> std::optional<QString> {
        if (id == kOtherId || id == kOwnId)
            return QStringLiteral("华华爸");
        return std::nullopt;
    };
    notice.followerID = kOtherId;
    EXPECT_EQ(QEVTopicMsgListCell::nameFor(notice, kOwnId, alias), QStringLiteral("华华爸"));
    notice.followerID = kOwnId;
    EXPECT_EQ(QEVTopicMsgListCell::nameFor(notice, kOwnId, alias), QStringLiteral("张华爸爸"));
    // Without a remark name the name that came with the notice stands.
    notice.followerID = 4000;
    EXPECT_EQ(QEVTopicMsgListCell::nameFor(notice, kOwnId, alias), QStringLiteral("张华爸爸"));
}

TEST(UserPageRulesTest, RowLayoutEdgeCases)
{
    QEVTopicCellContext c = context();
    c.ownUserId = kOwnId;

    // Pictures under an empty text start at the top margin, in the row's own grid column.
    QEVForumTopic pictures = topicOf(1, kOwnId, 1, QString(""));
    pictures.thumbUrl = {QStringLiteral("http://x/1.jpg")};
    pictures.imgUrl = {QStringLiteral("http://x/1b.jpg")};
    const QEVTopicCellLayout p = QEVUserPageListCell::layoutFor(pictures, c);
    EXPECT_FALSE(p.showsText);
    EXPECT_EQ(p.gridFrame.topLeft(), QPointF(61.25, 10));
    EXPECT_TRUE(p.showsDelete);
    EXPECT_EQ(p.timeY, p.gridFrame.bottom() + 10);

    // A performance topic: its text only in the card, which starts at 10.
    const QEVTopicCellLayout perf =
        QEVUserPageListCell::layoutFor(topicOf(2, kOtherId, 31, QStringLiteral("表现很好")), c);
    EXPECT_FALSE(perf.showsText);
    EXPECT_EQ(perf.cardType, 31);
    EXPECT_EQ(perf.cardFrame.y(), 10);
    EXPECT_FALSE(perf.showsDelete);

    // The flower is the one grid picture.
    const QEVTopicCellLayout flower =
        QEVUserPageListCell::layoutFor(topicOf(3, kOwnId, 2, QString("")), c);
    EXPECT_TRUE(flower.showsFlower);
    EXPECT_EQ(flower.gridFrame.x(), 61.25);

    // Neither likes nor comments: the row ends 10 below the 25-high button line.
    const QEVTopicCellLayout bare = QEVUserPageListCell::layoutFor(topicOf(4, kOwnId, 1, QString("")), c);
    EXPECT_FALSE(bare.showsComments);
    // No text and no pictures leave no gap between them and the button line: 10 above, 25 for the
    // line and 10 below, 45 in all.
    EXPECT_EQ(bare.height, 10 + 25 + 10);

    // Likes alone still bring the block, 5 under the button line.
    QEVForumTopic liked = topicOf(5, kOwnId, 1, QString(""));
    auto like = std::make_shared<QEVLike>();
    like->author = kOtherId;
    like->authorName = QStringLiteral("张华爸爸");
    liked.likes = {like};
    const QEVTopicCellLayout l = QEVUserPageListCell::layoutFor(liked, c);
    ASSERT_TRUE(l.showsComments);
    // The block replaces the lower margin of the bare row: it starts at 40, and the 10 come again
    // after its end.
    EXPECT_EQ(l.commentFrame.y(), 10 + 25 + 5);
    EXPECT_EQ(l.height, l.commentFrame.bottom() + 10);

    // A manager's role gives no delete here: only the author deletes.
    c.role = 2;
    EXPECT_FALSE(QEVUserPageListCell::layoutFor(topicOf(6, kOtherId), c).showsDelete);
}

TEST(UserPageRulesTest, FoldedTextHasATwentyHighFoldRow)
{
    QEVTopicCellContext c = context();
    QStringList lines;
    // Hard breaks around short texts fix the count at ten lines whatever the font, which is within
    // the nine to twelve that can fold.
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    QEVForumTopic topic = topicOf(1, kOwnId, 1, lines.join(QLatin1Char('\n')));
    topic.contentFoldType = 1;
    const QEVTopicCellLayout folded = QEVUserPageListCell::layoutFor(topic, c);
    ASSERT_EQ(folded.fold, QEVTopicTextFold::Folded);
    EXPECT_EQ(folded.contentFrame.y(), 10);
    EXPECT_EQ(folded.foldButtonFrame.y(), folded.contentFrame.bottom());
    EXPECT_EQ(folded.foldButtonFrame.height(), 20);
    EXPECT_EQ(folded.timeY, folded.foldButtonFrame.bottom() + 10);
}

// ---- Personal page

TEST_F(UserPageTest, OwnAndOtherPagesDiffer)
{
    // The two sets of ids do not overlap (1 to 3 and 10 to 11), so each page's count shows that
    // topics are picked by author.
    storeTopics(kOwnId, 3, 1);
    storeTopics(kOtherId, 2, 10);
    auto* own = push(new QEVUserPageViewController(kOwnId));
    EXPECT_TRUE(own->isLoginUser());
    EXPECT_EQ(own->title(), QStringLiteral("我的空间"));
    ASSERT_NE(own->rightBarButtonItem(), nullptr);
    EXPECT_EQ(own->rightBarButtonItem()->imageName(), QStringLiteral("NavigationButtonMore"));
    EXPECT_EQ(own->dataSource()->count(), 3);
    EXPECT_TRUE(own->dataSource()->layoutAt(0).showsDelete);

    // Another's page: no title before the profile, no bar button, no delete, a dead cover.
    auto* other = push(new QEVUserPageViewController(kOtherId));
    EXPECT_FALSE(other->isLoginUser());
    EXPECT_TRUE(other->title().isEmpty());
    EXPECT_EQ(other->rightBarButtonItem(), nullptr);
    ASSERT_EQ(other->dataSource()->count(), 2);
    EXPECT_FALSE(other->dataSource()->layoutAt(0).showsDelete);
    // The same click on the own page opens a sheet; here it must open none.
    QTest::mouseClick(other->coverButton(), Qt::LeftButton);
    EXPECT_EQ(shownSheet(), nullptr);
    // Not in the address book: the avatar does nothing; in it, the contact's profile opens.
    QTest::mouseClick(other->avatarButton(), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), other);
    // The contact is added while the page is already open, so the avatar has to look the person up
    // at the tap and not when the page is made.
    addContact(kOtherId, QStringLiteral("华华爸"));
    QTest::mouseClick(other->avatarButton(), Qt::LeftButton);
    EXPECT_NE(nav->topViewController(), other);
}

TEST_F(UserPageTest, EmptyPagesSayWhoseAndPagingFollowsFullPages)
{
    {
        // The service has nothing: the page says whose it is that has nothing.
        falen::test::FakeForumConnection server;
        // The answer carries the ticket of the latest page request, which ties it to the page that
        // asked. It has to be called after the push, since opening the page sends that request.
        // The reply body is left without topics.
        const auto answerNothing = [&server] {
            QEVClaimedReply reply;
            reply.ticket = server.lastTicket(0x4115);
            reply.reply = std::make_shared<QEVForumHomepageProtocol>();
            QEVNotificationCenter::defaultCenter()->postObject(
                QString::fromLatin1(QEVNotifyUserPageBrowse), reply);
        };
        auto* own = push(new QEVUserPageViewController(kOwnId));
        answerNothing();
        EXPECT_EQ(shownNote(own), QStringLiteral("你还没有发布过内容"));
        EXPECT_FALSE(own->canLoadMore());
        auto* other = push(new QEVUserPageViewController(kOtherId));
        answerNothing();
        EXPECT_EQ(shownNote(other), QStringLiteral("他／她还没有发布过内容"));
        // The passing note and the standing text of an empty page are separate. With an answer
        // from the service the note says that nothing was posted and the standing text stays
        // blank.
        EXPECT_TRUE(other->emptyNoteText().isEmpty());
    }
    // Without the service an empty page does not claim there is nothing: it says why.
    auto* offline = push(new QEVUserPageViewController(kOwnId));
    // Offline the note appears over the window and not on the page, while the page's own empty
    // text gives the same reason.
    EXPECT_EQ(shownNote(window.get()), QStringLiteral("没有连接网络"));
    EXPECT_TRUE(shownNote(offline).isEmpty());
    EXPECT_EQ(offline->emptyNoteText(), QStringLiteral("没有连接网络"));

    // Nineteen is one full page of ten and a short one of nine: the full page says there may be
    // more, the short one that the end is reached.
    storeTopics(kOtherId, 19, 100);
    auto* full = push(new QEVUserPageViewController(kOtherId));
    EXPECT_EQ(full->dataSource()->count(), 10);
    EXPECT_TRUE(full->canLoadMore());
    full->loadMore();
    // An offline page of older topics comes after a delay on the hand-driven timeline, so nothing
    // arrives until the time is moved on.
    timeline.advance(QEVTopicModel::kOfflineLoadMoreMs);
    // Waits with the event loop running, as the rows may arrive through queued events.
    QTRY_COMPARE(full->dataSource()->count(), 19);
    EXPECT_FALSE(full->canLoadMore());
}

TEST_F(UserPageTest, ACoverThatCannotBeSentIsRefusedAndTheDefaultComesBack)
{
    // With one topic stored the page is not empty, so a note seen later can only be about the
    // cover.
    storeTopics(kOwnId, 1);
    auto* own = push(new QEVUserPageViewController(kOwnId));
    ASSERT_TRUE(shownNote(own).isEmpty());
    QTest::mouseClick(own->coverButton(), Qt::LeftButton);
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("更换空间封面"));
    EXPECT_TRUE(sheet->buttonTitles().contains(QStringLiteral("手机相册")));
    // Cancelling closes the sheet without choosing a picture; the new cover is then handed to the
    // page directly.
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);

    // Taken before the change, to compare with what is shown after the refusal.
    const QImage before = own->headBgImageView()->image().toImage();
    QImage picked(40, 40, QImage::Format_RGB32);
    picked.fill(Qt::red);
    // The spy must be in place before the cover is set, or a quick refusal would be missed.
    QSignalSpy refused(own->topicModel(), &QEVTopicModel::operationFailed);
    // Offline the change cannot be sent: it is refused, and the previous cover comes back.
    own->setNewCover(picked);
    QTRY_COMPARE(refused.count(), 1);
    // The signal's second argument names the operation that failed and its third is the text for
    // the user, which the page must show unchanged.
    EXPECT_EQ(refused.first().at(1).value<QEVTopicModel::Operation>(),
              QEVTopicModel::Operation::HomepageCover);
    EXPECT_EQ(shownNote(window.get()), refused.first().at(2).toString());
    EXPECT_EQ(own->headBgImageView()->image().toImage(), before);
}

TEST_F(UserPageTest, PeopleTappedOpenTheirPagesAndACommentAsksTheStoreForTheBoard)
{
    QEVForumTopic topic = topicOf(7, kOtherId);
    // A board other than the default one, so that finding it later cannot be a coincidence.
    topic.forumId = 202;
    topic.setComments({comment(70, 7, 4000, QStringLiteral("王芳妈妈"))});
    ASSERT_TRUE(store().insertIntoTopicWithTopic(topic));
    auto* page = push(new QEVUserPageViewController(kOtherId));
    ASSERT_EQ(page->dataSource()->count(), 1);
    auto* cell = static_cast<QEVUserPageListCell*>(
        page->table()->cellForRowAtIndexPath(QEVIndexPath{0, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->commentView(), nullptr);

    // The page's model forgets its board, so that 202 can only come from looking up the topic
    // being answered.
    page->topicModel()->setForumId(0);
    // The cell's handler is called directly with the model's own records, as a tap on the comment
    // would do.
    cell->didClickedReplyCommentWithComment(page->topicModel()->topicArray().first()->comments().first(),
                                            page->topicModel()->topicArray().first());
    EXPECT_EQ(page->topicModel()->forumId(), 202);
    EXPECT_EQ(page->actions()->inputBarView()->textView()->internalTextView()->placeholderText(),
              QStringLiteral("回复王芳妈妈"));

    // A long-pressed comment offers "复制" alone, which copies its text.
    QEVCommentLabel* row = cell->commentView()->rows().value(0);
    // value gives null for an empty list, so a comment row that was not built fails here instead
    // of crashing.
    ASSERT_NE(row, nullptr);
    // The signal is sent by hand, which spares the test the waiting time of a real long press.
    Q_EMIT cell->didLongPressView(row, cell->commentView(), QStringLiteral("评论70"));
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    ASSERT_EQ(menu->menuItems().size(), 1);
    EXPECT_EQ(menu->menuItems().first().title, QStringLiteral("复制"));
    // Runs the menu item's action as a tap would, which puts the text on the system clipboard.
    menu->menuItems().first().action();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("评论70"));
    // The menu is shared by the whole process, so it is hidden before the test goes on to other
    // pages.
    menu->setMenuVisible(false, false);

    Q_EMIT cell->didClickedUserWithUserId(4000);
    auto* next = qobject_cast<QEVUserPageViewController*>(nav->topViewController());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->userId(), 4000);
    // The own name gives the own page, whatever the route (back on this page: a covered page
    // opens nothing).
    nav->popViewController(false);
    // The popped page is really gone before the next one opens. The cell belongs to the page
    // underneath and stays valid.
    flushDeletes();
    Q_EMIT cell->didClickedUserWithUserId(kOwnId);
    auto* mine = qobject_cast<QEVUserPageViewController*>(nav->topViewController());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->title(), QStringLiteral("我的空间"));
}

// ---- Topic detail

TEST_F(UserPageTest, DetailShowsTheStoredTopicWithEveryCommentOrNothing)
{
    // A notice may lead to a topic the store does not hold: the page says so.
    auto* missing = push(new QEVTopicMsgDetailViewController(999, kBoard));
    EXPECT_EQ(missing->title(), QStringLiteral("详情"));
    EXPECT_EQ(missing->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(missing->emptyNoteText(), QStringLiteral("内容不存在"));

    QEVForumTopic topic = topicOf(8, kOtherId);
    QList<std::shared_ptr<QEVComment>> comments;
    // Eight comments are enough for a feed row to fold them; the detail page has to open them all
    // at once.
    for (int i = 0; i < 8; ++i)
        comments << comment(80 + i, 8, kOtherId, QStringLiteral("张华爸爸"));
    topic.setComments(comments);
    ASSERT_TRUE(store().insertIntoTopicWithTopic(topic));
    auto* detail = push(new QEVTopicMsgDetailViewController(8, kBoard));
    ASSERT_EQ(detail->table()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(detail->emptyNoteText().isEmpty());
    const QEVTopicCellLayout& row = detail->dataSource()->layoutAt(0);
    // The topic is by someone else, and the detail page grants no delete for that.
    EXPECT_FALSE(row.showsDelete);
    auto* cell = static_cast<QEVTopicListCell*>(
        detail->table()->cellForRowAtIndexPath(QEVIndexPath{0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isUnFoldCmt());
}

TEST_F(UserPageTest, DetailDifferencesGoThroughTheSharedActions)
{
    // The remark name differs from the name in the comment, so the placeholder below shows which
    // of the two the detail page uses.
    addContact(kOtherId, QStringLiteral("华华爸"));
    QEVForumTopic topic = topicOf(9, kOwnId);
    topic.setComments({comment(90, 9, kOtherId, QStringLiteral("张华爸爸"))});
    ASSERT_TRUE(store().insertIntoTopicWithTopic(topic));
    auto* detail = push(new QEVTopicMsgDetailViewController(9, kBoard));
    QEVTopicActionsController* actions = detail->actions();
    const auto shown = detail->topicModel()->topic();
    ASSERT_NE(shown, nullptr);

    // An answer names the comment's writer as received, and no board is looked up.
    actions->didClickedReplyCommentWithComment(shown->comments().first(), shown);
    EXPECT_EQ(actions->inputBarView()->textView()->internalTextView()->placeholderText(),
              QStringLiteral("回复张华爸爸"));
    // The board is the one the page was opened with. The personal page, in contrast, finds the
    // board through the topic.
    EXPECT_EQ(detail->topicModel()->forumId(), kBoard);

    actions->didClickedDeleteTopicWithTopic(shown);
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("删除主题"));
    // The button is looked up by its role, so the check does not depend on the order in which the
    // sheet lists its buttons.
    EXPECT_EQ(sheet->buttonTitles().value(sheet->destructiveButtonIndex()), QStringLiteral("确认"));
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    // Cancelling must leave the topic and its page alone; only a confirmed delete may close them.
    EXPECT_EQ(nav->topViewController(), detail);

    // Public-account and app cards do nothing; a file card opens the browser.
    actions->didclickedPubShareViewWithURL(QUrl(QStringLiteral("http://x/pub")));
    actions->didclickedAppShareViewWithURL(QUrl(QStringLiteral("http://x/app")));
    EXPECT_EQ(nav->topViewController(), detail);
    actions->didclickedShareViewWithURL(QUrl(QStringLiteral("http://x/file.pdf")));
    EXPECT_NE(nav->topViewController(), detail);

    EXPECT_TRUE(actions->options().keyboardHideToTop);
    // This option is what keeps the board lookup of the personal page out of the detail page.
    EXPECT_FALSE(actions->options().boardFromStore);
}

// A comment the service leaves unanswered is said, and 评论 offers it again; once the topic the
// detail then asks for shows it after all, it leaves the bar, so that it is not sent twice.
TEST_F(UserPageTest, ACommentUnansweredIsOfferedAgainUntilItsTopicShowsIt)
{
    falen::test::FakeForumConnection server;
    // Stored without comments, so the one comment at the end can only have come from the service's
    // answer.
    ASSERT_TRUE(store().insertIntoTopicWithTopic(topicOf(9, kOtherId)));
    auto* detail = push(new QEVTopicMsgDetailViewController(9, kBoard));
    QEVTopicActionsController* actions = detail->actions();
    QEVGrowingTextView* field = actions->inputBarView()->textView();
    const auto shown = detail->topicModel()->topic();
    ASSERT_NE(shown, nullptr);

    // This opens the input bar for the topic, and sendComment then takes the topic from there; the
    // order cannot be changed.
    actions->commentOnTopic(shown);
    field->setText(QStringLiteral("明天见"));
    actions->sendComment();
    ASSERT_EQ(server.count(0x4107), 1);
    // The comment has been sent but gets no answer. When its waiting time is over, the model
    // reports the timeout and asks for the topic, to see whether the comment arrived after all.
    timeline.advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    EXPECT_EQ(shownNote(window.get()), QString::fromUtf8(QEVTopicModel::kTimeoutText));
    ASSERT_EQ(server.count(0x4121), 1);
    // The field is emptied by hand, so the text found after reopening the bar must come from the
    // comment that was put aside.
    field->setText(QString());
    actions->commentOnTopic(shown);
    EXPECT_EQ(field->text(), QStringLiteral("明天见"));

    // The service's version of the topic, with the same author and the same text as the comment
    // sent; that is how the pending one can be recognised.
    const QEVForumTopic landed = withOwnComment(topicOf(9, kOtherId), QStringLiteral("明天见"));
    auto body = std::make_shared<QEVForumGetTopicProtocol>();
    body->topics = QList<std::shared_ptr<QEVForumTopic>>{std::make_shared<QEVForumTopic>(landed)};
    // The ticket must be that of the look at the topic, not of the comment, whose wait is already
    // over.
    falen::test::postReply(QEVNotifyGetTopic, server.lastTicket(0x4121), body);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_EQ(detail->topicModel()->topic()->comments().size(), 1);
    // The bar is closed before the page goes, so no input is left active for the next test.
    actions->hidePopupAndEndEditing();
}

// The same comment, when the look at its topic goes unanswered too: the page's next refresh shows
// it after all, and it leaves the bar then.
TEST_F(UserPageTest, ACommentOfferedAgainLeavesTheBarOnceARefreshShowsIt)
{
    falen::test::FakeForumConnection server;
    // A refresh names the topic as changed, and the topic is then fetched whole.
    const auto refreshWith = [&server](const QEVForumTopic& topic) {
        QEVClaimedReply reply;
        reply.ticket = server.lastTicket(0x4115);
        auto page = std::make_shared<QEVForumHomepageProtocol>();
        // This entry has only the default text and no comments. A comment seen on the page later
        // must therefore come from the full topic fetched in the second step.
        auto changed = std::make_shared<QEVForumTopic>(topicOf(topic.aId, topic.author));
        changed->oper = qint8(SyncOperation::Changed);
        page->topics = QList<std::shared_ptr<QEVForumTopic>>{changed};
        reply.reply = page;
        // Counted before the page answer goes out, so the check is on one new fetch however many
        // the test has already caused.
        const int fetches = server.count(0x4121);
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVNotifyUserPageBrowse), reply);
        ASSERT_EQ(server.count(0x4121), fetches + 1);
        auto full = std::make_shared<QEVForumGetTopicProtocol>();
        full->topics = QList<std::shared_ptr<QEVForumTopic>>{std::make_shared<QEVForumTopic>(topic)};
        falen::test::postReply(QEVNotifyGetTopic, server.lastTicket(0x4121), full);
    };
    auto* page = push(new QEVUserPageViewController(kOtherId));
    // Nothing is stored here, so this first refresh is what puts topic 9 on the page.
    refreshWith(topicOf(9, kOtherId));
    QEVTopicActionsController* actions = page->actions();
    QEVGrowingTextView* field = actions->inputBarView()->textView();
    const auto shown = page->topicModel()->topicArray().value(0);
    ASSERT_NE(shown, nullptr);

    actions->commentOnTopic(shown);
    field->setText(QStringLiteral("明天见"));
    actions->sendComment();
    ASSERT_EQ(server.count(0x4107), 1);
    timeline.advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    // The first fetch belonged to the refresh above; the second is the look at the topic after the
    // comment's timeout.
    ASSERT_EQ(server.count(0x4121), 2);
    // The second wait runs out as well, so it is still unknown whether the comment arrived, and it
    // has to stay on offer.
    timeline.advance(QEVTopicModel::kDefaultReplyTimeoutMs);
    field->setText(QString());
    actions->commentOnTopic(shown);
    ASSERT_EQ(field->text(), QStringLiteral("明天见"));

    page->refresh();
    // One request came from opening the page and one from this refresh; the answer below must go
    // to the second.
    ASSERT_EQ(server.count(0x4115), 2);
    refreshWith(withOwnComment(topicOf(9, kOtherId), QStringLiteral("明天见")));
    ASSERT_EQ(page->topicModel()->topicArray().value(0)->comments().size(), 1);
    // The text leaves the bar although it is open with that text in it, since sending it again
    // would post the comment twice.
    EXPECT_TRUE(field->text().isEmpty());
    actions->hidePopupAndEndEditing();
}

// ---- Notice list

TEST_F(UserPageTest, NoticeListPagesClearsAndOpensTheTopic)
{
    QEVNoticeDataHandler* handler = QEVNoticeDataHandler::handler();
    // Twelve notices are two more than a page holds. They all lead to topic 500, which is
    // deliberately not stored.
    for (int i = 1; i <= 12; ++i) {
        auto n = std::make_shared<QEVNotice>();
        n->replyID = i;
        n->commentID = i;
        n->forumID = kBoard;
        n->topicID = 500;
        n->followerID = kOtherId;
        n->followerName = QStringLiteral("张华爸爸");
        n->content = QStringLiteral("评论%1").arg(i);
        n->topicContent = QStringLiteral("话题");
        // Times rise with the ids, so the order of the notices is well defined.
        n->date = QDateTime::fromSecsSinceEpoch(1700000000 + i * 60);
        ASSERT_TRUE(handler->insertCommentNoticeToDBWithNotice(n));
    }
    ASSERT_EQ(handler->unReadCommentNoticeCount(), 12);
    auto* list = push(new QEVTopicMsgListViewController());
    EXPECT_EQ(list->title(), QStringLiteral("消息"));
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(list->canLoadMore());
    // A short comment stays under the least text height, so the row has the smallest height, 20 +
    // 75.
    EXPECT_EQ(list->heightForRowAtIndexPath(list->table(), QEVIndexPath{0, 0}), 95);

    // A tap opens the topic's page, empty here: the store does not hold topic 500.
    list->didSelectRowAtIndexPath(list->table(), QEVIndexPath{0, 0});
    auto* detail = qobject_cast<QEVTopicMsgDetailViewController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->table()->numberOfRowsInSection(0), 0);
    // Back to the list, without animation so that it is on top at once, before its sheet is
    // opened.
    nav->popViewController(false);

    list->goClearMsgAll();
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->buttonTitles().value(sheet->destructiveButtonIndex()),
              QStringLiteral("清空所有消息"));
    // The first round is cancelled and must leave the ten rows as they are.
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 10);
    list->goClearMsgAll();
    // The earlier sheet has been dismissed, so the new one is fetched instead of using the old
    // pointer.
    sheet = shownSheet();
    sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex(), false);
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 0);
    // Only ten of the twelve notices were loaded, so a count of 0 shows that clearing reaches the
    // stored ones beyond the list too.
    EXPECT_EQ(handler->unReadCommentNoticeCount(), 0);
    EXPECT_FALSE(list->canLoadMore());
}

} // namespace
