/*
 * Checks the board and favourites codecs: the exact bytes of each request, and what a reply leaves
 * in the codec when it is cut at any offset. The two helpers write reply pieces shared by several
 * tests; one expects its caller to open the group, the other opens its own. In the cut tests n
 * counts the top-level fields wholly before the cut, and nested lists are expected whole or not at
 * all. Replies with a zero count are decoded separately, because some codecs then give an empty
 * list and others none.
 */
#include "protocol/CodecTestSupport.h"

#include "entity/QEVFavorite.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVNotice.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "protocol/favorite/QEVUserDelFavoriteProtocol.h"
#include "protocol/favorite/QEVUserGetFavoriteListProtocol.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumCancelLikeProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumListProtocol.h"
#include "protocol/forum/QEVForumNoticeReceivedProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishLikeProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "protocol/forum/QEVHomePageTopicCountProtocol.h"
#include "protocol/forum/QEVNoticeForumCommentProtocol.h"
#include "protocol/forum/QEVNoticeForumTopicProtocol.h"
#include "protocol/forum/QEVPullForumNoticeProtocol.h"

using namespace falen::test;

namespace {

void commentNotice(Body& b, qint64 replyId)
{
    // This writes thirteen separate values, so callers wrap it in begin() and end() to make the
    // notice a single field.
    b.i64(1).str("跟帖人").str("f.png").i64(2).i64(3).byte(1).str("topic").i64(4).i64(5);
    // The last value is a time in milliseconds: 3000 is expected back as 3 seconds after 1970.
    b.str("作者").i64(replyId).str("评论").i64(3'000);
}

void topicChanges(Body& b)
{
    // The mode is a field of its own and the topics are a second one, so n reaches 2 only at the
    // end. The number of topics is a single byte.
    b.byte(1).begin().byte(2);
    // Topic 10 carries the change 1 and a four-byte count of 2, then each comment's id with its
    // own change byte. Topic 11 has no comments.
    b.i64(10).byte(1).i32(2).i64(100).byte(2).i64(101).byte(1);
    b.i64(11).byte(2).i32(0);
    b.end();
}

} // namespace

// The order and width of each field are fixed by these bytes. An empty topic request shows a
// special case: it packs only its zero count, 00, and drops the mode even though it was set to 3,
// while with two ids the mode follows the count.
TEST(ForumFavoriteCodecs, RequestBodies)
{
    expectPacks({
        {"browse", packed<QEVForumBrowseProtocol>([](auto& c) {
             c.forumId = 1;
             c.mode = 1;
             c.topicId = 5;
         }),
         "0000000000000001 01 0000000000000005"},
        {"personal page", packed<QEVForumHomepageProtocol>([](auto& c) {
             // The board ids come first behind a four-byte count, so the mode and the two
             // remaining ids move with the number of boards. Without boards the count is still
             // sent as zero.
             c.forumIds = {1, 2};
             c.mode = 2;
             c.topicId = 5;
             c.userId = 9;
         }),
         "00000002 0000000000000001 0000000000000002 02 0000000000000005 0000000000000009"},
        {"personal page without boards", packed<QEVForumHomepageProtocol>([](auto&) {}),
         "00000000 00 0000000000000000 0000000000000000"},
        {"no topics wanted", packed<QEVForumGetTopicProtocol>([](auto& c) { c.mode = 3; }), "00"},
        {"two topics", packed<QEVForumGetTopicProtocol>([](auto& c) { c.topicIds = {3, 4}; }),
         "02 00 0000000000000003 0000000000000004"},
        {"topic without pictures", packed<QEVForumPublishTopicProtocol>([](auto& c) {
             // Without pictures both lists are still sent as zero counts, one for the suffixes and
             // one for the image data.
             c.forumId = 2;
             c.text = "hi";
         }),
         "01 0000000000000002 0002 6869 00000000 00000000"},
        {"topic with a picture, no text", packed<QEVForumPublishTopicProtocol>([](auto& c) {
             // The suffixes and the images are two separate lists, each with its own count. A
             // suffix has a two-byte length (0004 for webp), while an image has a four-byte one
             // (00000002 for AB).
             c.imageSuffixs = {"webp"};
             c.image = {"AB"};
         }),
         "01 0000000000000000 0000 00000001 0004 77656270 00000001 00000002 4142"},
        {"comment on the topic", packed<QEVForumPublishCommentProtocol>([](auto& c) {
             // The third id and the text are left unset and go out as eight zero bytes and a zero
             // length.
             c.forumId = 1;
             c.topicId = 2;
         }),
         "0000000000000001 0000000000000002 0000000000000000 0000"},
        {"like", packed<QEVForumPublishLikeProtocol>([](auto& c) {
             c.forumid = 1;
             c.topicid = 2;
         }),
         "0000000000000001 0000000000000002"},
        {"cancel like", packed<QEVForumCancelLikeProtocol>([](auto& c) { c.topicid = 2; }),
         "0000000000000002"},
        {"delete topic", packed<QEVForumDeletePublishProtocol>([](auto& c) { c.topicId = 3; }),
         "0000000000000003"},
        {"delete comment", packed<QEVForumDeleteCommentProtocol>([](auto& c) { c.commentId = 4; }),
         "0000000000000004"},
        {"board cover, no picture", packed<QEVForumChangeBGImageProtocol>([](auto& c) {
             // The suffix is sent even without a picture, followed by a four-byte image length of
             // zero.
             c.forumId = 1;
             c.imageSuffix = "webp";
         }),
         "0000000000000001 0004 77656270 00000000"},
        {"page cover", packed<QEVForumChangeHomepageBGImageProtocol>([](auto& c) {
             c.imageSuffix = "webp";
             c.image = "AB";
         }),
         "0004 77656270 00000002 4142"},
        {"topic count", packed<QEVHomePageTopicCountProtocol>([](auto& c) { c.userId = 6; }),
         "0000000000000006"},
        {"acknowledge one comment notice",
         packed<QEVForumNoticeReceivedProtocol>([](auto& c) { c.commentIDs = {7}; }),
         "00000000 00000001 0000000000000007"},
        {"pull notices", packed<QEVPullForumNoticeProtocol>([](auto&) {}), "0A 0A"},
        {"favourites, default page", packed<QEVUserGetFavoriteListProtocol>([](auto&) {}),
         "0000000000000000 14"},
        {"favourites after an id", packed<QEVUserGetFavoriteListProtocol>([](auto& c) {
             // The page size takes one byte, 05 here; the default of 20 is the 14 in the case
             // above.
             c.favoriteID = 9;
             c.pageSize = 5;
         }),
         "0000000000000009 05"},
        {"add favourite", packed<QEVUserAddFavoriteProtocol>([](auto& c) {
             c.authorId = 1;
             c.authorName = "A";
             c.type = 2;
             c.content = "{}";
         }),
         "0000000000000001 0001 41 02 0002 7B7D"},
        {"delete favourites", packed<QEVUserDelFavoriteProtocol>([](auto& c) {
             c.favoriteIDs = {1, 2};
         }),
         "00000002 0000000000000001 0000000000000002"},
    });
}

TEST(ForumFavoriteCodecs, RequestDetails)
{
    QEVUserGetFavoriteListProtocol favorites;
    packBody(favorites);
    EXPECT_EQ(favorites.pageSize, 20);

    QEVForumGetTopicProtocol topics;
    // The count of this request is one byte, so 127 ids (7F) is the largest list that fits a
    // signed byte. The body is the count, the mode and 127 ids of eight bytes: 2 + 1016 = 1018.
    for (int i = 0; i < 127; ++i)
        topics.topicIds.append(i);
    const QByteArray body = packBody(topics);
    EXPECT_EQ(body.size(), 2 + 127 * 8);
    EXPECT_EQ(hex(body.left(1)), "7F");
    // The 128th id must make the request fail instead of sending a wrapped count. This goes
    // through buildRequest because packBody returns bare bytes and has no way to report a refusal.
    topics.topicIds.append(127);
    EXPECT_FALSE(falen::codec::buildRequest(0x4121, &topics).has_value());

    QEVForumPublishLikeProtocol like;
    like.forumid = 1;
    like.topicid = 2;
    // Only the ends of the description are compared, so the part in between may change without
    // breaking these checks.
    EXPECT_TRUE(like.description().endsWith(", forumid:1, topicid:2>"));
    QEVForumCancelLikeProtocol cancel;
    cancel.topicid = 2;
    EXPECT_TRUE(cancel.description().startsWith("<QEVForumCancelLikeProtocol, "));
    EXPECT_TRUE(cancel.description().endsWith(", topicid:2>"));
}

TEST(ForumFavoriteCodecs, BoardListOfNoBoardsIsEmptyNotAbsent)
{
    Body body;
    body.begin().i32(2);
    body.i64(1).str("一班").i64(7).str("王").str("w.png").str("hi").str("bg.png").i32(2);
    body.i64(2).str("二班").i64(0).str("").str("").str("").str("").i32(1);
    body.end();
    forEachCut<QEVForumListProtocol>(body, [](const QEVForumListProtocol& c, int n) {
        EXPECT_EQ(c.forums.has_value(), n > 0);
        // EXPECT_EQ does not stop the test, so this return keeps the checks below from opening an
        // absent list on the shorter cuts.
        if (!c.forums)
            return;
        EXPECT_EQ(c.forums->at(0)->backgroundImage, "bg.png");
        EXPECT_EQ(c.forums->at(0)->role, 2);
        EXPECT_EQ(c.forums->at(1)->forumName, QStringLiteral("二班"));
    });
    QEVForumListProtocol none;
    // A four-byte zero count means the user has no boards. The list must be present and empty
    // here, while the topic replies below leave theirs absent.
    QEVMessagePacket packet(unhex("00000000"));
    none.clientUnpackImpl(packet);
    ASSERT_TRUE(none.forums.has_value());
    EXPECT_TRUE(none.forums->isEmpty());
}

TEST(ForumFavoriteCodecs, BrowseAndPersonalPageReadTopicChanges)
{
    Body body;
    topicChanges(body);
    // Both replies share one layout, so a generic lambda checks both codecs. They have to keep the
    // same member names for this to compile.
    const auto check = [](const auto& c, int n) {
        EXPECT_EQ(c.mode, n > 0 ? 1 : 0);
        EXPECT_EQ(c.topics.has_value(), n > 1);
        if (!c.topics)
            return;
        const auto& changed = *c.topics->at(0);
        EXPECT_EQ(changed.aId, 10);
        EXPECT_EQ(changed.oper, 1);
        ASSERT_EQ(changed.comments().size(), 2);
        EXPECT_EQ(changed.comments().at(0)->aId, 100);
        EXPECT_EQ(changed.comments().at(0)->oper, 2);
        EXPECT_TRUE(c.topics->at(1)->comments().isEmpty());
    };
    forEachCut<QEVForumBrowseProtocol>(body, check);
    forEachCut<QEVForumHomepageProtocol>(body, check);

    QEVForumBrowseProtocol empty;
    // Mode 2 and a topic count of zero: the mode is kept and the topic list stays absent.
    QEVMessagePacket packet(unhex("02 00"));
    empty.clientUnpackImpl(packet);
    EXPECT_EQ(empty.mode, 2);
    EXPECT_FALSE(empty.topics.has_value());
}

TEST(ForumFavoriteCodecs, FullTopicsNestCommentsAndLikes)
{
    Body body;
    // Here the topic count comes first and the mode second, both outside the group. The topic
    // itself is the third field, hence n > 2 below.
    body.byte(1).byte(0).begin();
    body.i64(10).byte(1).i64(7).str("王").str("w.png").str("正文").byte(3);
    // Each thumbnail is followed by its full picture, t1 i1 t2 i2 t3 i3, after a count of 3 pairs.
    // The decoder has to sort them into two lists.
    for (const char* n : {"1", "2", "3"})
        body.str(QStringLiteral("t%1").arg(n)).str(QStringLiteral("i%1").arg(n));
    body.str("2024-03-05 08:09:10");
    body.i32(1).i64(100).i64(8).str("李").i64(0).i64(0).str("").str("好").str("2024-03-05 09:00:00");
    // The like's time is in milliseconds; 1500 is expected as second 1, so the fraction is dropped
    // and not rounded up.
    body.i32(1).i64(9).str("赵").i64(1'500);
    body.i64(55).str("title").i32(7).str("pdf").str("http://f");
    body.end();
    forEachCut<QEVForumGetTopicProtocol>(body, [](const QEVForumGetTopicProtocol& c, int n) {
        EXPECT_EQ(c.topics.has_value(), n > 2);
        if (!c.topics)
            return;
        const auto& topic = *c.topics->at(0);
        EXPECT_EQ(topic.content(), QStringLiteral("正文"));
        EXPECT_EQ(topic.thumbUrl, QStringList({"t1", "t2", "t3"}));
        EXPECT_EQ(topic.imgUrl, QStringList({"i1", "i2", "i3"}));
        // The time arrives as text without a zone, and the expected value is built in local time,
        // so the codec has to read it as local time too.
        EXPECT_EQ(topic.time, QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
        ASSERT_EQ(topic.comments().size(), 1);
        EXPECT_EQ(topic.comments().at(0)->content, QStringLiteral("好"));
        ASSERT_EQ(topic.likes.size(), 1);
        // A like carries no topic id of its own; 10 is taken from the topic that contains it.
        EXPECT_EQ(topic.likes.at(0)->topicId, 10);
        EXPECT_EQ(topic.likes.at(0)->time, seconds(1));
        EXPECT_EQ(topic.forumId, 55);
        EXPECT_EQ(topic.filetype, 7);
        EXPECT_EQ(topic.url, "http://f");
    });

    QEVForumGetTopicProtocol none;
    // With a count of zero the decoder must stop at once: the 05 behind it is not taken as the
    // mode, which stays 0.
    QEVMessagePacket packet(unhex("00 05"));
    none.clientUnpackImpl(packet);
    EXPECT_EQ(none.mode, 0);
    EXPECT_FALSE(none.topics.has_value());
}

TEST(ForumFavoriteCodecs, SmallBoardReplies)
{
    Body id;
    id.i64(12);
    forEachCut<QEVForumPublishCommentProtocol>(
        id, [](const auto& c, int n) { EXPECT_EQ(c.commentId, n ? 12 : 0); });
    forEachCut<QEVUserAddFavoriteProtocol>(
        id, [](const auto& c, int n) { EXPECT_EQ(c.favoriteID, n ? 12 : 0); });

    Body count;
    count.i64(6).i32(30);
    forEachCut<QEVHomePageTopicCountProtocol>(count, [](const auto& c, int n) {
        EXPECT_EQ(c.userId, n > 0 ? 6 : 0);
        EXPECT_EQ(c.topicCount, n > 1 ? 30 : 0);
    });

    Body topicNotice;
    topicNotice.i64(2).i64(3);
    forEachCut<QEVNoticeForumTopicProtocol>(topicNotice, [](const auto& c, int n) {
        EXPECT_EQ(c.forumID, n > 0 ? 2 : 0);
        EXPECT_EQ(c.topicID, n > 1 ? 3 : 0);
    });

    Body comment;
    // The whole notice is one field, so the pointer must stay null until its last byte has been
    // read.
    comment.begin();
    commentNotice(comment, 77);
    comment.end();
    forEachCut<QEVNoticeForumCommentProtocol>(comment, [](const auto& c, int n) {
        EXPECT_EQ(c.notice != nullptr, n > 0);
        if (!c.notice)
            return;
        EXPECT_EQ(c.notice->followerName, QStringLiteral("跟帖人"));
        EXPECT_EQ(c.notice->topicWithGfx, 1);
        EXPECT_EQ(c.notice->replyID, 77);
        EXPECT_EQ(c.notice->date, seconds(3));
    });
}

TEST(ForumFavoriteCodecs, PulledNoticesKeepTopicsWhenCommentsAreCut)
{
    Body body;
    // The topic notices start with a one-byte count inside the group, then two ids for each. The
    // number in front of the group is a field of its own, so this line accounts for n = 1 and n =
    // 2.
    body.i32(0).begin().byte(2).i64(1).i64(2).i64(1).i64(3).end();
    body.i32(4).begin().byte(1);
    commentNotice(body, 77);
    body.end();
    forEachCut<QEVPullForumNoticeProtocol>(body, [](const QEVPullForumNoticeProtocol& c, int n) {
        // The topics depend only on their own field. Once n is 2 they must survive a cut in the
        // comment part that follows.
        EXPECT_EQ(c.topicNotices.has_value(), n > 1);
        EXPECT_EQ(c.commentRemain, n > 2 ? 4 : 0);
        EXPECT_EQ(c.commentNotices.has_value(), n > 3);
        if (c.topicNotices) {
            EXPECT_EQ(c.topicNotices->at(1)->topicID, 3);
        }
    });

    QEVPullForumNoticeProtocol negative;
    // The last byte is the comment count, 90 in hex, which is -112 as a signed byte, and no
    // records follow it. The list must stay absent, while the remaining count of 1 read just
    // before is kept.
    QEVMessagePacket packet(unhex("00000000 00 00000001 90"));
    negative.clientUnpackImpl(packet);
    EXPECT_EQ(negative.commentRemain, 1);
    EXPECT_FALSE(negative.commentNotices.has_value());
}

TEST(ForumFavoriteCodecs, FavouritePagesAreReadWhole)
{
    Body body;
    body.begin().byte(2);
    // 1999 milliseconds is expected back as second 1, where rounding would give 2. The content is
    // JSON but has to come back as the same text, and the # in the picture's name must survive as
    // well.
    body.i64(5).i64(1).str("王").byte(1).str("{\"text\":\"hi\"}").i64(1'999).str("a#b");
    body.i64(4).i64(2).str("李").byte(4).str("{}").i64(0).str("");
    body.end();
    forEachCut<QEVUserGetFavoriteListProtocol>(body, [](const auto& c, int n) {
        // The count and both favourites are one field, so a cut in the second favourite must not
        // leave a page with only the first.
        EXPECT_EQ(c.favorites.has_value(), n > 0);
        if (!c.favorites)
            return;
        EXPECT_EQ(c.favorites->at(0)->content, "{\"text\":\"hi\"}");
        EXPECT_EQ(c.favorites->at(0)->time, seconds(1));
        EXPECT_EQ(c.favorites->at(0)->avatarURL, "a#b");
        EXPECT_EQ(c.favorites->at(1)->type, 4);
    });
}
