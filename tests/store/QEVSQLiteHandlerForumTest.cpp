// Class-board tables, administrator notices, photo answers and favourites.
#include "StoreTestFixture.h"

#include "entity/QEVComment.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVMNLIOAnswerModel.h"
#include "entity/QEVMasterMessage.h"
#include "entity/QEVNotice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Gives whole seconds, so these values say nothing about fractions; topic() sets milliseconds of
// its own to cover those.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// The time grows with the id, 1002 seconds for comment 2 and 1003 for comment 3, so ordering by id
// and ordering by time give the same result for these comments.
std::shared_ptr<QEVComment> comment(qint64 id, const QString& text)
{
    auto c = std::make_shared<QEVComment>();
    c->aId = id;
    c->author = 7;
    c->content = text;
    c->time = at(1000 + id);
    return c;
}

// The content has a line break and double quotes, which must come back from the store unchanged.
// The time ends in 500 milliseconds, so a column that kept only seconds would fail the round-trip
// comparison.
QEVForumTopic topic(qint64 id, qint64 forum, qint64 author = 7)
{
    QEVForumTopic t;
    t.aId = id;
    t.forumId = forum;
    t.author = author;
    t.type = 31;
    t.authorName = QStringLiteral("王老师");
    t.setContent(QStringLiteral("今天\n\"作业\""));
    t.time = QDateTime::fromMSecsSinceEpoch(1'450'000'000'500LL);
    return t;
}

// Each insert call replaces the whole board list instead of merging into it, so callers must pass
// every board they want to keep.
TEST_F(StoreTest, BoardListIsReplacedWholeAndCoversChange)
{
    auto a = std::make_shared<QEVForum>();
    a->forumId = 1;
    a->forumName = QStringLiteral("一班");
    a->role = 2;
    auto b = std::make_shared<QEVForum>();
    b->forumId = 2;
    ASSERT_TRUE(store().insertIntoForumWithForums({a, b}));
    // Changes the cover of board 2 alone. Its name was never set and must still read back as null,
    // not as empty text.
    ASSERT_TRUE(store().updateForum(2, QStringLiteral("/cover.jpg")));
    auto forums = store().queryForums();
    ASSERT_EQ(forums.size(), 2);
    EXPECT_EQ(forums[0]->forumName, QStringLiteral("一班"));
    EXPECT_EQ(forums[0]->role, 2);
    EXPECT_EQ(forums[1]->backgroundImage, QStringLiteral("/cover.jpg"));
    EXPECT_TRUE(forums[1]->forumName.isNull());

    // An empty list is a real value here and empties the table; it is not treated as nothing to
    // do.
    ASSERT_TRUE(store().insertIntoForumWithForums({}));
    EXPECT_TRUE(store().queryForums().isEmpty());
}

// A topic is stored over several tables in one call and put together again by queryTopicWithId.
// Pictures and comments follow different rules when it is stored again: pictures are replaced as a
// set, while comments that are absent from the new version stay.
TEST_F(StoreTest, TopicRoundTripsWithPicturesCommentsAndLikes)
{
    QEVForumTopic t = topic(100, 1);
    t.imgUrl = {QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i3")};
    t.thumbUrl = {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")};
    // Handed over as 3 then 2 and expected back as 2 then 3, so reading sorts them. Comment 2 has
    // empty but non-null text, and the checks below keep that apart from null.
    t.setComments({comment(3, QStringLiteral("c3")), comment(2, QStringLiteral(""))});
    auto like = std::make_shared<QEVLike>();
    like->author = 9;
    like->time = at(50);
    like->topicId = 100;
    t.likes = {like};
    ASSERT_TRUE(store().insertIntoTopicWithTopic(t));

    const auto back = store().queryTopicWithId(100);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->content(), t.content());
    EXPECT_EQ(back->type, 31);
    EXPECT_EQ(back->time, t.time);
    EXPECT_TRUE(back->title.isNull());
    EXPECT_EQ(back->imgUrl, t.imgUrl);
    EXPECT_EQ(back->thumbUrl, t.thumbUrl);
    ASSERT_EQ(back->comments().size(), 2);
    EXPECT_EQ(back->comments()[0]->aId, 2);
    EXPECT_EQ(back->comments()[0]->topicId, 100);
    EXPECT_FALSE(back->comments()[0]->content.isNull());
    EXPECT_TRUE(back->comments()[0]->content.isEmpty());
    ASSERT_EQ(back->likes.size(), 1);
    EXPECT_EQ(back->likes[0]->author, 9);
    EXPECT_EQ(store().queryForumIdWithTopicId(100), 1);

    // Stored again with one comment fewer: the old comment row stays.
    t.setComments({comment(3, QStringLiteral("c3 again"))});
    ASSERT_TRUE(store().insertIntoTopicWithTopic(t));
    EXPECT_EQ(store().queryCommentsWithTopicId(100).size(), 2);

    // A picture address is the key: under a second owner it moves there.
    ASSERT_TRUE(store().insertIntoImgURLWith(QStringLiteral("i2"), QStringLiteral("t2"), 200));
    // With i2 now owned by 200, topic 100 keeps i1 and i3 in their old order, and the thumbnail t2
    // has moved along with its large picture.
    EXPECT_EQ(store().queryImagesWithTopicId(100), (QStringList{QStringLiteral("i1"), QStringLiteral("i3")}));
    EXPECT_EQ(store().queryThumbImagesWithTopicId(200), QStringList{QStringLiteral("t2")});

    // Deleting the topic also takes its comments, likes and pictures. Afterwards the topic lookup
    // gives a null pointer and the board lookup gives 0, so 0 cannot serve as a real board id for
    // callers of the latter.
    ASSERT_TRUE(store().deleteForumTopicWithId(100));
    EXPECT_FALSE(store().queryTopicWithId(100));
    EXPECT_EQ(store().queryForumIdWithTopicId(100), 0);
    EXPECT_TRUE(store().queryCommentsWithTopicId(100).isEmpty());
    EXPECT_TRUE(store().queryLikesWithTopicId(100).isEmpty());
    EXPECT_TRUE(store().queryImagesWithTopicId(100).isEmpty());
}

// Storing a topic or a notice again replaces its set of pictures: the rows are keyed by address,
// so a second set under other addresses would otherwise be read after the first.
TEST_F(StoreTest, StoringAgainReplacesThePictureSet)
{
    // The prefix keeps large and small addresses apart while the short names stay readable: c
    // becomes big-c in one list and small-c in the other.
    const auto urls = [](std::initializer_list<const char*> names, const char* prefix) {
        QStringList out;
        for (const char* n : names)
            out << QString::fromLatin1(prefix) + QString::fromLatin1(n);
        return out;
    };
    // An initializer_list only points at its elements. Filled in braces as part of the cases
    // array, those elements live as long as the array does; a Case copied out of this test would
    // be left pointing at nothing.
    struct Case {
        const char* name;
        std::initializer_list<const char*> first;
        std::initializer_list<const char*> second;
    };
    const Case cases[] = {
        {"moved to other addresses", {"a", "b", "c", "d"}, {"e", "f", "g", "h"}},
        {"one picture replaced", {"a", "b", "c", "d"}, {"a", "b", "x", "d"}},
        {"fewer pictures", {"a", "b", "c", "d"}, {"c"}},
        {"same pictures reordered", {"a", "b", "c"}, {"c", "a", "b"}},
        {"pictures removed", {"a", "b"}, {}},
        {"pictures added", {}, {"a", "b"}},
    };
    // Raised before use, so the first case is topic 11 with notices 111 and 211. The check after
    // the loop names topic 11 because no later case uses its final addresses e to h; a reused
    // address would have moved to the later topic.
    qint64 id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // A topic, and a received and a sent notice of their own ids.
        QEVForumTopic t = topic(id, 1);
        QEVMasterMessage received;
        received.messageId = id + 100;
        received.time = at(id);
        QEVMasterMessage sent = received;
        sent.messageId = id + 200;
        // Writes the first set and then the second under the same ids, so the second pass is the
        // replacement under test.
        for (const auto* set : {&c.first, &c.second}) {
            t.imgUrl = urls(*set, "big-");
            t.thumbUrl = urls(*set, "small-");
            // The topic and both notices carry identical addresses. Each must still read back its
            // full set, so a topic, a received notice and a sent notice do not take pictures from
            // one another.
            received.imgUrl = sent.imgUrl = t.imgUrl;
            received.thumbUrl = sent.thumbUrl = t.thumbUrl;
            ASSERT_TRUE(store().insertIntoTopicWithTopic(t));
            ASSERT_TRUE(store().insertIntoReceivedMasterMessageWithMessage(received));
            ASSERT_TRUE(store().insertIntoMasterMessageWithMessages(
                {std::make_shared<QEVMasterMessage>(sent)}));
        }
        // The expected lists keep the order given, so the reordered case must read c, a, b and not
        // the alphabetical or the earlier order.
        const QStringList big = urls(c.second, "big-");
        const QStringList small = urls(c.second, "small-");
        const auto back = store().queryTopicWithId(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->imgUrl, big);
        EXPECT_EQ(back->thumbUrl, small);
        // The bound itself is excluded, so the notice's id plus one with a limit of 1 picks out
        // exactly this notice: in the first case, bound 112 gives 111.
        const auto notices = store().queryReceivedMasterMessagesWithMiniId(id + 101, 1);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0]->imgUrl, big);
        EXPECT_EQ(notices[0]->thumbUrl, small);
        const auto mine = store().queryMasterMessagesWithMiniId(id + 201, 1);
        ASSERT_EQ(mine.size(), 1);
        EXPECT_EQ(mine[0]->imgUrl, big);
    }
    // The earlier cases' topics kept their own last sets.
    EXPECT_EQ(store().queryImagesWithTopicId(11), urls({"e", "f", "g", "h"}, "big-"));
}

// Topics 1 to 25 go to board id % 2 and author id % 3. Board 1 therefore has the odd ids and
// author 0 the multiples of three, which lets each expected page be worked out by hand.
TEST_F(StoreTest, TopicPagesGoNewestFirstByBoardAndByAuthor)
{
    for (qint64 id = 1; id <= 25; ++id)
        ASSERT_TRUE(store().insertIntoTopicWithTopic(topic(id, id % 2, id % 3)));
    const auto ids = [](const QList<std::shared_ptr<QEVForumTopic>>& list) {
        QList<qint64> out;
        for (const auto& t : list)
            out << t->aId;
        return out;
    };
    using Of = QEVSQLiteHandler::TopicsOf;
    using Range = QEVSQLiteHandler::TopicRange;
    EXPECT_EQ(ids(store().queryTopics(Of::Forum, 1, Range::newest(3))),
              (QList<qint64>{25, 23, 21}));
    // The bound is excluded: a caller passes the last id already shown, here 21, and goes on with
    // 19 without seeing 21 twice.
    EXPECT_EQ(ids(store().queryTopics(Of::Forum, 1, Range::below(21, 2))), (QList<qint64>{19, 17}));
    // Here both ends are included and the higher id comes first. There is no limit, so the result
    // is as long as the span allows.
    EXPECT_EQ(ids(store().queryTopics(Of::Forum, 0, Range::between(10, 6))),
              (QList<qint64>{10, 8, 6}));
    EXPECT_EQ(ids(store().queryTopics(Of::Author, 0, Range::newest(2))), (QList<qint64>{24, 21}));
    // Ten are asked for but only six lie below 21, so a short page is a normal result and means
    // the end of the list.
    EXPECT_EQ(ids(store().queryTopics(Of::Author, 0, Range::below(21, 10))),
              (QList<qint64>{18, 15, 12, 9, 6, 3}));
    EXPECT_EQ(ids(store().queryTopics(Of::Author, 0, Range::between(9, 3))),
              (QList<qint64>{9, 6, 3}));
    // A re-read topic folds its text again.
    EXPECT_EQ(store().queryTopicWithId(5)->contentFoldType, 1);
}

TEST_F(StoreTest, BoardNoticesAreUnreadUntilMarkedAndFileTheirComment)
{
    QEVNotice topicNotice;
    topicNotice.forumID = 1;
    topicNotice.topicID = 10;
    ASSERT_TRUE(store().insertTopicNoticeWithNotice(topicNotice));
    ASSERT_TRUE(store().clearTopicNoticeAsReadWithForumId(1));
    EXPECT_TRUE(store().queryUnReadTopicNotices().isEmpty());
    // Storing a notice that was already marked as read makes it unread again, and there is still
    // one row for it.
    ASSERT_TRUE(store().insertTopicNoticeWithNotice(topicNotice));
    ASSERT_EQ(store().queryUnReadTopicNotices().size(), 1);

    QEVNotice n;
    n.forumID = 1;
    n.topicID = 10;
    n.replyID = 77;
    // A commentID of 0 means that the remark is on the topic itself. It is filed as comment 77,
    // written by the follower (6), with no one being answered, even though commentAuthorID is set.
    n.commentID = 0;
    n.commentAuthorID = 5;
    n.followerID = 6;
    n.followerName = QStringLiteral("李");
    n.topicWithGfx = 1;
    n.content = QStringLiteral("好");
    n.date = at(2000);
    ASSERT_TRUE(store().insertCommentNoticeWithNotice(n));
    // An answer to comment 77: it is filed as comment 78 by its writer, answering 77's author,
    // and comment 77 keeps its text.
    QEVNotice older = n;
    older.replyID = 78;
    older.commentID = 77;
    older.commentAuthorID = 6;
    older.commentAuthorName = QStringLiteral("李");
    older.followerID = 5;
    older.followerName = QStringLiteral("王");
    older.content = QStringLiteral("谢谢");
    older.forumID = 2;
    older.date = at(1000);
    ASSERT_TRUE(store().insertCommentNoticeWithNotice(older));

    // Comment 77 comes first although its notice carries the later date, 2000 against 1000.
    const auto comments = store().queryCommentsWithTopicId(10);
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(comments[0]->aId, 77);
    EXPECT_EQ(comments[0]->author, 6);
    EXPECT_EQ(comments[0]->authorName, QStringLiteral("李"));
    EXPECT_EQ(comments[0]->content, QStringLiteral("好"));
    EXPECT_TRUE(comments[0]->replyName.isEmpty());
    EXPECT_EQ(comments[0]->replyID, 0);
    EXPECT_EQ(comments[1]->aId, 78);
    EXPECT_EQ(comments[1]->author, 5);
    EXPECT_EQ(comments[1]->replier, 6);
    EXPECT_EQ(comments[1]->replyName, QStringLiteral("李"));
    EXPECT_EQ(comments[1]->content, QStringLiteral("谢谢"));

    // Notices go by date, newest first, so 77 leads here because of its date and despite its lower
    // reply id.
    auto unread = store().queryUnReadCommentNotices();
    ASSERT_EQ(unread.size(), 2);
    EXPECT_EQ(unread[0]->replyID, 77);
    EXPECT_EQ(unread[0]->topicWithGfx, 1);
    EXPECT_EQ(unread[0]->date, at(2000));
    // Despite the name, the date is an upper bound that is itself excluded: only the notice from
    // 1000 is older than 2000.
    EXPECT_EQ(store().queryCommentNoticesWithMinDate(at(2000), 5).size(), 1);
    EXPECT_EQ(store().queryCommentNoticesWithLimit(1).size(), 1);
    // The count is kept per board: the second notice belongs to board 2, so board 1 has one and
    // clearing board 1 leaves the other unread.
    EXPECT_EQ(store().queryCommentUnReadNoticesCountWithForumId(1), 1);
    ASSERT_TRUE(store().clearCommentNoticeAsReadWithForumId(1));
    EXPECT_EQ(store().queryCommentUnReadNoticesCountWithForumId(1), 0);
    ASSERT_TRUE(store().markCommentNoticesAsRead());
    EXPECT_TRUE(store().queryUnReadCommentNotices().isEmpty());
    // Marking as read only changes the flag; both notices can still be listed until they are
    // deleted by topic, which covers both boards at once.
    EXPECT_EQ(store().queryCommentNoticesWithLimit(10).size(), 2);
    ASSERT_TRUE(store().deleteCommentNoticeWithTopicId(10));
    EXPECT_TRUE(store().queryCommentNoticesWithLimit(10).isEmpty());
}

// Twelve notices, five of them in one second: pages of four by (date, reply id) hand out each
// exactly once, newest first; the date alone would skip those sharing the last shown second.
TEST_F(StoreTest, CommentNoticesPageByDateAndReplyId)
{
    // Reply ids run from 100 in this order, so 102 to 106 share second 1000, and 111 has the
    // highest id but the oldest date.
    const qint64 seconds[] = {900, 950, 1000, 1000, 1000, 1000, 1000, 1100, 1200, 1300, 1400, 800};
    for (qint64 i = 0; i < 12; ++i) {
        QEVNotice n;
        n.forumID = 1;
        n.topicID = 10;
        n.replyID = 100 + i;
        n.date = at(seconds[i]);
        ASSERT_TRUE(store().insertCommentNoticeWithNotice(n));
    }
    QList<qint64> seen;
    auto page = store().queryCommentNoticesWithLimit(4);
    while (!page.isEmpty()) {
        for (const auto& n : page)
            seen << n->replyID;
        // The next page starts after the pair taken from the last row shown. The second page ends
        // at 103, inside the shared second, and the reply id is what lets 102 follow. Twelve
        // notices make three full pages, and a fourth, empty one ends the loop.
        page = store().queryCommentNoticesBefore(page.last()->date, page.last()->replyID, 4);
    }
    EXPECT_EQ(seen, (QList<qint64>{110, 109, 108, 107, 106, 105, 104, 103, 102, 101, 100, 111}));
    EXPECT_EQ(store().queryCommentNoticesWithMinDate(at(1000), 10).size(), 3);
    // An invalid date gives an empty result, not the first page, so the first page has to come
    // from queryCommentNoticesWithLimit.
    EXPECT_TRUE(store().queryCommentNoticesBefore(QDateTime(), 0, 10).isEmpty());
    EXPECT_TRUE(store().queryCommentNoticesWithMinDate(QDateTime(), 10).isEmpty());
    const auto unread = store().queryUnReadCommentNotices();
    ASSERT_EQ(unread.size(), 12);
    EXPECT_EQ(unread.at(3)->replyID, 107);
}

// The times are deliberately out of step with the ids: notice 2 is from second 300 and notice 3
// from 200. This shows which queries go by time and which by id.
TEST_F(StoreTest, AdministratorNoticesReplaceByIdAndPageByIdNewestFirst)
{
    auto notice = [](qint64 id, qint64 seconds) {
        auto m = std::make_shared<QEVMasterMessage>();
        m->messageId = id;
        m->type = 1;
        m->author = 3;
        m->authorName = QStringLiteral("校长");
        m->content = QStringLiteral("通知 %1").arg(id);
        m->time = at(seconds);
        return m;
    };
    auto withPictures = notice(5, 500);
    withPictures->imgUrl = {QStringLiteral("big1"), QStringLiteral("big2")};
    withPictures->thumbUrl = {QStringLiteral("small1"), QStringLiteral("small2")};
    ASSERT_TRUE(store().insertIntoReceivedMasterMessageWithMessages(
        {notice(1, 100), notice(2, 300), notice(3, 200), withPictures}));
    // The same object is changed and stored again. Its text must be the new one, and its two
    // pictures must appear once each, not doubled.
    withPictures->content = QStringLiteral("改过");
    ASSERT_TRUE(store().insertIntoReceivedMasterMessageWithMessages({withPictures}));

    const auto newest = store().queryReceivedMasterMessagesWithLimit(2);
    ASSERT_EQ(newest.size(), 2);
    EXPECT_EQ(newest[0]->content, QStringLiteral("改过"));
    EXPECT_EQ(newest[0]->imgUrl, withPictures->imgUrl);
    EXPECT_EQ(newest[0]->thumbUrl, withPictures->thumbUrl);
    // Notice 2 comes ahead of 3 because the newest list is sorted by time, 300 before 200.
    EXPECT_EQ(newest[1]->messageId, 2);
    EXPECT_TRUE(newest[1]->imgUrl.isEmpty());
    // The bound is compared with the id and excluded, so 3 itself is left out and 2 and 1 remain.
    const auto older = store().queryReceivedMasterMessagesWithMiniId(3, 11);
    ASSERT_EQ(older.size(), 2);
    EXPECT_EQ(older[0]->messageId, 2);
    EXPECT_EQ(older[1]->messageId, 1);
    // A board topic with the same id keeps its own pictures, and storing it again leaves the
    // notice's pictures alone.
    QEVForumTopic sameId = topic(5, 1);
    sameId.imgUrl = {QStringLiteral("topic-big")};
    sameId.thumbUrl = {QStringLiteral("topic-small")};
    ASSERT_TRUE(store().insertIntoTopicWithTopic(sameId));
    ASSERT_TRUE(store().insertIntoTopicWithTopic(sameId));
    EXPECT_EQ(store().queryImagesWithTopicId(5), sameId.imgUrl);
    EXPECT_EQ(store().queryReceivedMasterMessagesWithLimit(1).value(0)->imgUrl,
              withPictures->imgUrl);
    // The sent notices are a table of their own.
    EXPECT_TRUE(store().queryMasterMessagesWithLimit(11).isEmpty());
    ASSERT_TRUE(store().insertIntoMasterMessageWithMessage(*notice(9, 9)));
    EXPECT_EQ(store().queryMasterMessagesWithMiniId(10, 11).size(), 1);
}

TEST_F(StoreTest, PhotoAnswersReadFromPartnerRecordsAndPageByTen)
{
    // The records cover the forms a reader must accept: an id as text that is too large for 32
    // bits and another as a number, a time with a fraction, which is cut to the second, and an
    // entry that is no object, which is skipped without failing the call.
    const QByteArray json = R"([
        {"image_search_id": "9000000000", "is_figured_out": 1, "cost_time": 12,
         "answer_html_content": "<p>答</p>", "subject": "数学", "image_url": ["big", "small"],
         "timestamp": 1450000000.75, "thumb_image_url": "ignored"},
        {"image_search_id": 3, "is_figured_out": 2, "image_url": ["only"]},
        "not an object"
    ])";
    ASSERT_TRUE(store().insertImageSearchWithSearchIds(QJsonDocument::fromJson(json).array()));
    auto all = store().queryAllImageSearchHistory();
    ASSERT_EQ(all.size(), 2);
    const auto& first = *all[0];
    EXPECT_EQ(first.image_search_id, 9000000000LL);
    EXPECT_TRUE(first.isFiguredOut());
    // The thumbnail is the second entry of image_url; the separate thumb_image_url key is not
    // used. With only one entry, as in record 3, it stays null.
    EXPECT_EQ(first.thumb_image_url, QStringLiteral("small"));
    EXPECT_EQ(first.timestamp, at(1450000000));
    EXPECT_EQ(first.answer_html_content, QStringLiteral("<p>答</p>"));
    // Only 1 is shown to count as figured out: the value 2 gives false, although it is not zero.
    EXPECT_FALSE(all[1]->isFiguredOut());
    EXPECT_TRUE(all[1]->thumb_image_url.isNull());
    // A missing timestamp must read back as an invalid date and not as the start of 1970.
    EXPECT_FALSE(all[1]->timestamp.isValid());

    for (int i = 10; i < 40; ++i) {
        QEVMNLIOAnswerModel m;
        m.image_search_id = i;
        m.timestamp = at(i);
        ASSERT_TRUE(store().insertImageSearchWithMENLIOAnswerModel(m));
    }
    // Thirty-two answers are stored by now, yet this query stops at ten; older ones are reached
    // through the minimum id.
    EXPECT_EQ(store().queryAllImageSearchHistory().size(), 10);
    // Below 15 there are 14 down to 10 and record 3 from the JSON, which makes six.
    const auto page = store().queryAllImageSearchHistoryWithMinId(15);
    ASSERT_EQ(page.size(), 6);
    EXPECT_EQ(page[0]->image_search_id, 14);
}

TEST_F(StoreTest, FavouritesPageByIdAndABatchIsAllOrNothing)
{
    QList<std::shared_ptr<QEVFavorite>> list;
    for (qint64 id = 1; id <= 30; ++id) {
        auto f = std::make_shared<QEVFavorite>();
        f->favoriteID = id;
        f->type = 1;
        f->content = QStringLiteral("{\"text\":\"%1\"}").arg(id);
        f->time = at(id);
        list << f;
    }
    ASSERT_TRUE(store().insertFavoriteWithFavorites(list));
    // An id of 0 means no bound, so the page starts at the newest: 30 down to 11. Any other id is
    // an excluded upper bound, which is why 1 finds nothing below.
    auto page = store().queryFavoriteWithFavoriteID(0, 20);
    ASSERT_EQ(page.size(), 20);
    EXPECT_EQ(page.first()->favoriteID, 30);
    EXPECT_EQ(page.last()->favoriteID, 11);
    EXPECT_EQ(page.first()->time, at(30));
    EXPECT_TRUE(page.first()->authorName.isNull());
    EXPECT_TRUE(store().queryFavoriteWithFavoriteID(1, 20).isEmpty());

    list[0]->authorName = QStringLiteral("换了");
    // Storing favourite 1 again replaces its row. The query below 2 can return only that one, so
    // it must show the new name.
    ASSERT_TRUE(store().insertFavoriteWithFavorites({list[0]}));
    EXPECT_EQ(store().queryFavoriteWithFavoriteID(2, 5).first()->authorName, QStringLiteral("换了"));
    // With 30 gone, 29 is the highest id left, which the final check relies on.
    ASSERT_TRUE(store().deleteFavoriteWithFavoriteID(30));

    // The batch runs from 31 to 35 and breaks at 33. If 31 and 32 were kept, the highest id would
    // be 32 and not 29.
    failInsertsWhere("favorite_table", "favorite_id", 33);
    QList<std::shared_ptr<QEVFavorite>> batch;
    for (qint64 id = 31; id <= 35; ++id) {
        auto f = std::make_shared<QEVFavorite>();
        f->favoriteID = id;
        batch << f;
    }
    EXPECT_FALSE(store().insertFavoriteWithFavorites(batch));
    EXPECT_EQ(scalar("select max(favorite_id) from favorite_table"), 29);
}

} // namespace
