/*
 * Checks that the unread lists the notice handler holds in memory and the rows in the SQLite store
 * stay in step through single inserts, pulled batches, clearing and sign-out. Tests write through
 * the handler, then compare its counts and lists with what the store returns. The last test puts
 * the notice model on top: it pages through the stored notices on a manual timeline, and opening a
 * board or clearing there must show in the handler's counts too.
 */
#include "model/handler/QEVNoticeDataHandler.h"

#include "entity/QEVNotice.h"
#include "foundation/QEVManualTimeline.h"
#include "model/CoreDataFixture.h"
#include "model/models/QEVNoticeModel.h"
#include "store/QEVSQLiteHandler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using NoticeList = QList<std::shared_ptr<QEVNotice>>;

constexpr qint64 kBoardA = 5;
constexpr qint64 kBoardB = 6;

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

// Everything a test compares follows from the arguments: commentNotice(2, kBoardA, 30) has topic
// 905, follower 42 and an avatar ending in 2.webp, so a result can be traced to its notice. Dates
// are offsets from a fixed base, which keeps the order independent of the clock; equal secs make a
// tie on purpose.
std::shared_ptr<QEVNotice> commentNotice(qint64 replyId, qint64 forumId, qint64 secs) {
    auto n = std::make_shared<QEVNotice>();
    n->replyID = replyId;
    n->forumID = forumId;
    n->topicID = 900 + forumId;
    n->followerID = 40 + replyId;
    n->followerName = QStringLiteral("家长%1").arg(replyId);
    n->followerAvatarURL = QStringLiteral("http://avatar/%1.webp").arg(replyId);
    n->content = QStringLiteral("评论%1").arg(replyId);
    n->date = QDateTime::fromSecsSinceEpoch(1700000000 + secs);
    return n;
}

// Sets neither reply id nor date, so two calls with the same topic and board stand for the same
// notice pushed twice.
std::shared_ptr<QEVNotice> topicNotice(qint64 topicId, qint64 forumId) {
    auto n = std::make_shared<QEVNotice>();
    n->topicID = topicId;
    n->forumID = forumId;
    return n;
}

QList<qint64> replyIds(const NoticeList& notices) {
    QList<qint64> out;
    for (const auto& n : notices)
        out << n->replyID;
    return out;
}

// The base fixture is set up before the handler is created and torn down after the handler is
// dropped, so the handler never outlives the environment it works in. The notices pointer is not
// owned and holds until the next reset.
class QEVNoticeDataHandlerTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override {
        CoreDataFixture::SetUp();
        QEVNoticeDataHandler::resetForTesting();
        notices = QEVNoticeDataHandler::handler();
    }
    void TearDown() override {
        QEVNoticeDataHandler::resetForTesting();
        CoreDataFixture::TearDown();
    }
    QEVNoticeDataHandler* notices = nullptr;
};

} // namespace

// Inserts keep the list newest first; a notice pushed again replaces its row and its entry
// without raising the count.
TEST_F(QEVNoticeDataHandlerTest, InsertsKeepDateOrderAndARepeatCountsOnce) {
    QSignalSpy total(notices, &QEVNoticeDataHandler::unReadNoticeCountChanged);
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(commentNotice(1, kBoardA, 10)));
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(commentNotice(2, kBoardA, 30)));
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(commentNotice(3, kBoardB, 20)));
    EXPECT_EQ(replyIds(notices->unReadCommentNoticesWithForumId(kBoardA)), (QList<qint64>{2, 1}));
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 3);

    auto again = commentNotice(2, kBoardA, 30);
    again->content = QStringLiteral("改过");
    // Reply 2 is the newest on its board, so first() finds it. The new text must reach the held
    // entry while the store stays at three rows.
    ASSERT_TRUE(notices->insertCommentNoticeToDBWithNotice(again));
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 3);
    EXPECT_EQ(notices->unReadCommentNoticesWithForumId(kBoardA).first()->content,
              QStringLiteral("改过"));
    EXPECT_EQ(store().queryUnReadCommentNotices().size(), 3);

    ASSERT_TRUE(notices->insertTopicNoticeToDBWithNotice(topicNotice(70, kBoardA)));
    ASSERT_TRUE(notices->insertTopicNoticeToDBWithNotice(topicNotice(70, kBoardA)));
    EXPECT_EQ(notices->unReadTopicNoticeCount(), 1);
    EXPECT_EQ(notices->unReadNoticeCount(), 4);
    // Six inserts give four signals: three new comments and one new topic. The two repeats leave
    // the total unchanged and stay silent. The last signal carries 3 + 1 = 4.
    EXPECT_EQ(total.count(), 4);
    EXPECT_EQ(total.last().at(0).toLongLong(), 4);
}

// A pulled batch in any order merges into the held list by date, then reply; a reply repeated
// within the batch or already held keeps its last copy.
TEST_F(QEVNoticeDataHandlerTest, APulledBatchMergesIntoTheHeldList) {
    ASSERT_TRUE(notices->insertNoticesToDB(
        {}, {commentNotice(1, kBoardA, 10), commentNotice(2, kBoardA, 30)}));
    auto repeated = commentNotice(5, kBoardA, 20);
    repeated->content = QStringLiteral("改过");
    // Two held and six pulled notices make eight, less the repeats of 5 and 1, so six remain. By
    // date that is 3 (40), 2 (30), 5 and 4 (20), 1 (10), 6 (5); at the tie on 20 the higher reply
    // id goes first, which puts the changed copy of 5 at index 2.
    ASSERT_TRUE(notices->insertNoticesToDB(
        {}, {commentNotice(4, kBoardA, 20), commentNotice(5, kBoardA, 20),
             commentNotice(3, kBoardA, 40), commentNotice(6, kBoardA, 5), repeated,
             commentNotice(1, kBoardA, 10)}));
    const NoticeList held = notices->unReadCommentNoticesWithForumId(kBoardA);
    EXPECT_EQ(replyIds(held), (QList<qint64>{3, 2, 5, 4, 1, 6}));
    EXPECT_EQ(held.at(2)->content, QStringLiteral("改过"));
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 6);
    // The store must sort by the same rule, or a reload would reorder the list.
    EXPECT_EQ(replyIds(store().queryUnReadCommentNotices()), replyIds(held));
}

// Per-board counts and the latest avatar read the unread lists; clearing a board's comment
// notices keeps them as read ones, clearing its topic notices deletes them.
TEST_F(QEVNoticeDataHandlerTest, BoardsAreCountedAndClearedOneByOne) {
    ASSERT_TRUE(notices->insertNoticesToDB(
        {topicNotice(70, kBoardA), topicNotice(71, kBoardA), topicNotice(80, kBoardB)},
        {commentNotice(1, kBoardA, 10), commentNotice(2, kBoardA, 30),
         commentNotice(3, kBoardB, 20)}));
    EXPECT_EQ(notices->unReadTopicCountWithForumId(kBoardA), 2);
    EXPECT_EQ(notices->unReadCommentCountWithForumId(kBoardA), 2);
    EXPECT_EQ(notices->unReadCommentNoticeCountFrom(kBoardA), 2);
    EXPECT_EQ(notices->latestCommentAvatarURLWithForumId(kBoardA),
              QStringLiteral("http://avatar/2.webp"));
    EXPECT_EQ(notices->latestCommentAvatarURLWithForumId(99), QString());
    // An empty and a null QString compare equal in Qt, so the line above cannot tell them apart;
    // callers get an empty string that is not null.
    EXPECT_FALSE(notices->latestCommentAvatarURLWithForumId(99).isNull());

    notices->clearUnreadCommentsWithForumId(kBoardA);
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 1);
    EXPECT_EQ(notices->unReadCommentNoticeCountFrom(kBoardA), 0);
    EXPECT_EQ(notices->latestCommentAvatarURLWithForumId(kBoardA), QString());
    // All three comment rows are still stored although board A counts none unread: clearing
    // changed their state, not their number.
    EXPECT_EQ(store().queryCommentNoticesWithLimit(10).size(), 3);

    notices->clearUnreadTopicsWithForumId(kBoardA);
    EXPECT_EQ(notices->unReadTopicNoticeCount(), 1);
    EXPECT_EQ(store().queryUnReadTopicNotices().size(), 1);
    // What is left is one comment and one topic, both of board B.
    EXPECT_EQ(notices->unReadNoticeCount(), 2);

    notices->removeAllCommentNotice();
    EXPECT_TRUE(store().queryCommentNoticesWithLimit(10).isEmpty());
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 0);
    EXPECT_EQ(notices->unReadNoticeCount(), 1);

    // Sign-out forgets the lists; the next account's store is read on its main-page step.
    notices->logout();
    EXPECT_EQ(notices->unReadNoticeCount(), 0);
    notices->reloadData();
    // The topic of board B comes back from its row, which shows that logout emptied the memory and
    // not the store.
    EXPECT_EQ(notices->unReadNoticeCount(), 1);
}

// A board's unread list is marked read as it opens; the full list pages by date and reply id,
// so notices of one second are neither skipped nor repeated; older pages come after 0.5 s.
TEST_F(QEVNoticeDataHandlerTest, NoticeModelPagesEveryNoticeOnce) {
    QEVManualTimeline timeline;
    NoticeList all;
    // Ids 1 to 6 share one second and 7 to 14 each have their own, so the first page of ten must
    // end inside the tie. Odd ids go to board A and even ones to B, seven each.
    for (qint64 id = 1; id <= 14; ++id)
        all << commentNotice(id, id % 2 ? kBoardA : kBoardB, id <= 6 ? 100 : 200 + id);
    ASSERT_TRUE(notices->insertNoticesToDB({}, all));

    QEVNoticeModel model;
    QSignalSpy latest(&model, &QEVNoticeModel::didLoadLatestArray);
    QSignalSpy more(&model, &QEVNoticeModel::didLoadMoreWithNoticeArray);
    model.setForumId(kBoardA);
    model.fetchLatestUnReadNotices();
    EXPECT_EQ(latest.count(), 1);
    EXPECT_EQ(model.noticeArray().size(), 7);
    // Board A's seven are now read, and the seven still counted are board B's.
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 7);
    EXPECT_EQ(notices->unReadCommentCountWithForumId(kBoardA), 0);

    // The full list takes in both boards although the model's forum id is still board A.
    model.fetchLatestNotices();
    ASSERT_EQ(model.noticeArray().size(), 10);
    // Ten newest: 14..7, then two of the six notices sharing one second.
    EXPECT_EQ(replyIds(model.noticeArray()).mid(0, 8),
              (QList<qint64>{14, 13, 12, 11, 10, 9, 8, 7}));
    model.loadMoreNotices();
    EXPECT_TRUE(model.isOperating());
    // A second call during the delay is not dropped. Both report at the same moment: the first
    // brings the remaining 14 - 10 = 4, the second starts after those and finds none.
    model.loadMoreNotices();
    timeline.advance(QEVNoticeModel::kLoadMoreDelayMs - 1);
    EXPECT_EQ(more.count(), 0);
    timeline.advance(1);
    ASSERT_EQ(more.count(), 2);
    EXPECT_FALSE(model.isOperating());
    EXPECT_EQ(more.at(0).at(1).value<NoticeList>().size(), 4);
    EXPECT_TRUE(more.at(1).at(1).value<NoticeList>().isEmpty());
    // Sorted because the order within the shared second is not what is tested here; a skipped or
    // repeated id would still change the list.
    QList<qint64> shown = replyIds(model.noticeArray());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

    QSignalSpy cleared(&model, &QEVNoticeModel::didClearAllNotices);
    // Clearing from the model is not limited to its board: the rows and unread counts of both
    // boards go.
    model.clearAllNotices();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(model.noticeArray().isEmpty());
    EXPECT_TRUE(store().queryCommentNoticesWithLimit(10).isEmpty());
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 0);
    // Nothing shown: an older page finds nothing.
    model.loadMoreNotices();
    timeline.advance(QEVNoticeModel::kLoadMoreDelayMs);
    ASSERT_EQ(more.count(), 3);
    EXPECT_TRUE(more.at(2).at(1).value<NoticeList>().isEmpty());
}
