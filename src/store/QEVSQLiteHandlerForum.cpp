// Class-board tables: boards, topics with pictures, comments and likes, and board notices.
#include "store/QEVSQLiteHandler.h"

#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVNotice.h"
#include "store/QEVSQLiteDatabase.h"

using Row = QEVSQLiteDatabase::Row;

namespace {

// Fills the topic's own columns only. Comments, pictures and likes live in other tables and are
// added afterwards by completeTopic.
std::shared_ptr<QEVForumTopic> topicFromRow(const Row& r)
{
    auto t = std::make_shared<QEVForumTopic>();
    t->aId = r.int64("topicId");
    t->author = r.int64("author");
    // The column is read as 64 bits and narrowed, so only values from -128 to 127 survive
    // unchanged.
    t->type = qint8(r.int64("type"));
    t->authorName = r.text("authorName");
    t->authorURL = r.text("authorURL");
    t->setContent(r.text("content"));
    t->time = r.date("time");
    t->title = r.text("title");
    t->filetype = r.int32("filetype");
    t->fileformat = r.text("fileformat");
    t->url = r.text("url");
    return t;
}

// Columns are looked up by name, so the "select *" that feeds this does not depend on their order
// in the table, but renaming one must be matched here.
std::shared_ptr<QEVComment> commentFromRow(const Row& r)
{
    auto c = std::make_shared<QEVComment>();
    c->aId = r.int64("commentId");
    c->topicId = r.int64("topicId");
    c->author = r.int64("author");
    c->authorName = r.text("authorName");
    c->replier = r.int64("replier");
    c->replyID = r.int64("replyID");
    c->replyName = r.text("replyName");
    c->content = r.text("content");
    c->time = r.date("time");
    return c;
}

std::shared_ptr<QEVLike> likeFromRow(const Row& r)
{
    auto l = std::make_shared<QEVLike>();
    l->topicId = r.int64("topicId");
    l->author = r.int64("author");
    l->authorName = r.text("authorName");
    l->time = r.date("time");
    return l;
}

// commentID is the comment being answered and replyID the new one; insertCommentNoticeWithNotice
// relies on the same distinction.
std::shared_ptr<QEVNotice> commentNoticeFromRow(const Row& r)
{
    auto n = std::make_shared<QEVNotice>();
    n->commentID = r.int64("commentId");
    n->commentAuthorID = r.int64("commentAuthorId");
    n->commentAuthorName = r.text("commentAuthorName");
    n->followerID = r.int64("followerId");
    n->followerName = r.text("followerName");
    n->followerAvatarURL = r.text("followerAvatarURL");
    n->forumID = r.int64("forumId");
    n->topicID = r.int64("topicId");
    n->topicWithGfx = qint8(r.int64("topicWithGfx"));
    n->topicContent = r.text("topicContent");
    n->replyID = r.int64("replyId");
    n->content = r.text("content");
    n->date = r.date("date");
    return n;
}

// A NULL picture address reads as the empty text so the two lists stay aligned.
QString nonNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

// ---- Boards

QList<std::shared_ptr<QEVForum>> QEVSQLiteHandler::queryForums()
{
    // Without an open database the result is an empty list, which a caller cannot tell from a
    // table with no boards.
    QList<std::shared_ptr<QEVForum>> out;
    if (!m_db)
        return out;
    m_db->select("select * from forum order by rowid", [&](const Row& r) {
        auto f = std::make_shared<QEVForum>();
        f->forumId = r.int64("forumId");
        f->forumName = r.text("forumName");
        f->lastSpeaker = r.int64("lastSpeaker");
        f->lastSpeakerName = r.text("lastSpeakerName");
        f->lastSpeakerAvatarURL = r.text("lastSpeakerAvatarURL");
        f->lastContent = r.text("lastContent");
        f->backgroundImage = r.text("backgroundImage");
        f->role = r.int32("role");
        out.append(f);
    });
    return out;
}

// Replaces the whole board table with the given list. An empty list is valid and leaves the table
// empty. Deleting and inserting share one transaction, and a failed statement returns before the
// commit.
bool QEVSQLiteHandler::insertIntoForumWithForums(const QList<std::shared_ptr<QEVForum>>& forums)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run("delete from forum"))
        return false;
    for (const auto& f : forums) {
        // Null entries are skipped and do not fail the batch.
        if (!f)
            continue;
        // A plain insert is enough because the table has just been emptied. The values are bound
        // by position, so forumId comes last here as it does in the column list.
        if (!m_db->run("insert into forum(forumName,lastSpeaker,lastSpeakerName,"
                       "lastSpeakerAvatarURL,lastContent,backgroundImage, role, forumId) "
                       "values(?,?,?,?,?,?,?,?)",
                       f->forumName, f->lastSpeaker, f->lastSpeakerName, f->lastSpeakerAvatarURL,
                       f->lastContent, f->backgroundImage, f->role, f->forumId))
            return false;
    }
    return t.commit();
}

// Changes just the background of one board. The next insertIntoForumWithForums writes the
// backgroundImage its own records carry, so a value set here lasts only if those records have it
// too. SQLite does not treat an update that matches no row as an error.
bool QEVSQLiteHandler::updateForum(qint64 forumId, const QString& backgroundImage)
{
    return m_db
        && m_db->run("update forum set backgroundImage = ? where forumId = ?", backgroundImage,
                     forumId);
}

// ---- Topics

bool QEVSQLiteHandler::insertIntoTopicWithTopic(const QEVForumTopic& topic)
{
    // The topic row, comments, likes and pictures are written under one transaction, and a failure
    // in one of them returns before the commit. Comments and likes are merged into what is stored,
    // with no delete before them here, whereas pictures are replaced as a set.
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run("replace into topic(topicId, forumId, type, author, authorName, authorURL, "
                   "content, time, title, filetype,fileformat,url) values(?,?,?,?,?,?,?,?,?,?,?,?)",
                   topic.aId, topic.forumId, topic.type, topic.author, topic.authorName,
                   topic.authorURL, topic.content(), topic.time, topic.title, topic.filetype,
                   topic.fileformat, topic.url))
        return false;
    for (const auto& c : topic.comments()) {
        if (!c)
            continue;
        // The comment is found again by its topicId, so it is set to this topic before writing.
        // The topic is const but its comments are shared pointers, so the caller's own comment
        // objects are changed.
        c->topicId = topic.aId;
        if (!insertIntoCommentWithComment(*c))
            return false;
    }
    // Unlike the comments, the likes are written with the topicId they already carry, so the
    // caller must have filled it in.
    if (!insertLikesWithArray(topic.likes))
        return false;
    // The record carries the topic's whole set of pictures: rows of addresses it no longer has
    // (the service moved, a picture was replaced) would otherwise be read with the new ones.
    if (!deleteImagesWithTopicId(topic.aId))
        return false;
    // The full pictures decide the count. With three addresses and two thumbnails, value(2) yields
    // a null string for the third row instead of reading past the end, and readPictures later
    // turns it into empty text. Surplus thumbnails are ignored.
    for (qsizetype i = 0; i < topic.imgUrl.size(); ++i) {
        if (!insertIntoImgURLWith(topic.imgUrl.at(i), topic.thumbUrl.value(i), topic.aId))
            return false;
    }
    return t.commit();
}

// Needs topic.aId to be set, as the three child reads go by it. It overwrites the comments,
// pictures and likes the object held before.
void QEVSQLiteHandler::completeTopic(QEVForumTopic& topic)
{
    topic.setComments(queryCommentsWithTopicId(topic.aId));
    QStringList images;
    QStringList thumbs;
    readImages(topic.aId, images, thumbs);
    topic.imgUrl = images;
    topic.thumbUrl = thumbs;
    topic.likes = queryLikesWithTopicId(topic.aId);
}

// args tells how many of a, b and c are bound, in that order, and must equal the number of
// placeholders in sql. Unused arguments are passed as 0 and never bound. Any count other than 1 or
// 2 binds all three.
QList<std::shared_ptr<QEVForumTopic>> QEVSQLiteHandler::readTopics(const char* sql, qint64 a,
                                                                   qint64 b, qint64 c, int args)
{
    QList<std::shared_ptr<QEVForumTopic>> out;
    if (!m_db)
        return out;
    const auto collect = [&](const Row& r) { out.append(topicFromRow(r)); };
    if (args == 1)
        m_db->select(sql, collect, a);
    else if (args == 2)
        m_db->select(sql, collect, a, b);
    else
        m_db->select(sql, collect, a, b, c);
    // The child reads wait until the topic select has returned, so they do not run inside its row
    // callback. They cost three selects a topic: a page of 20 takes 1 + 60 = 61 statements.
    for (const auto& topic : out)
        completeTopic(*topic);
    return out;
}

// Returns null both when the topic is not stored and when no database is open.
std::shared_ptr<QEVForumTopic> QEVSQLiteHandler::queryTopicWithId(qint64 topicId)
{
    const auto list = readTopics("select * from topic where topicId = ?", topicId, 0, 0, 1);
    return list.isEmpty() ? nullptr : list.first();
}

QList<std::shared_ptr<QEVForumTopic>>
QEVSQLiteHandler::queryTopics(TopicsOf of, qint64 owner, const TopicRange& range)
{
    // A board's and an author's reads differ only in the owner's column. In the order of
    // TopicRange::Kind.
    static constexpr const char* kSql[2][3] = {
        {"select * from topic where forumId = ? order by topicId desc limit ?",
         "select * from topic where topicId < ? and forumId = ? order by topicId desc limit ?",
         "select * from topic where topicId <= ? and topicId >= ? and forumId = ? "
         "order by topicId desc"},
        {"select * from topic where author = ? order by topicId desc limit ?",
         "select * from topic where topicId < ? and author = ? order by topicId desc limit ?",
         "select * from topic where topicId <= ? and topicId >= ? and author = ? "
         "order by topicId desc"},
    };
    // The kind's numeric value is the column index, so a reordered or extended TopicRange::Kind
    // needs the table changed with it. The switch below must then bind the values in the order of
    // the placeholders in the chosen statement.
    const char* sql = kSql[of == TopicsOf::Author ? 1 : 0][int(range.kind)];
    switch (range.kind) {
    case TopicRange::Kind::Newest:
        // For Newest, range.first is the limit: 20 gives the 20 highest topic ids of the owner.
        return readTopics(sql, owner, range.first, 0, 2);
    case TopicRange::Kind::Below:
        // For Below, range.first is an exclusive upper id and range.second the limit. With 100 and
        // 20 the result starts at the highest id under 100 and holds at most 20 topics.
        return readTopics(sql, range.first, owner, range.second, 3);
    case TopicRange::Kind::Between:
        break;
    }
    // For Between, both ends are included, the upper id comes first and there is no limit. With
    // 100 and 80 it reads ids 100 down to 80, at most 21 if ids are unique; with the ends swapped
    // nothing matches.
    return readTopics(sql, range.first, range.second, owner, 3);
}

// A result of 0 means that the topic is not stored or that no database is open.
qint64 QEVSQLiteHandler::queryForumIdWithTopicId(qint64 topicId)
{
    qint64 out = 0;
    if (m_db)
        m_db->select("select forumId from topic where topicId = ?",
                     [&](const Row& r) { out = r.int64(0); }, topicId);
    return out;
}

// Removes the topic together with the rows that refer to it by topicId: pictures, comments, both
// kinds of notices and likes.
bool QEVSQLiteHandler::deleteForumTopicWithId(qint64 topicId)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    // The chain stops at the first statement that fails and returns before the commit. A new table
    // that refers to topics needs its delete added here.
    if (!m_db->run("delete from topic where topicId = ?", topicId) || !deleteImagesWithTopicId(topicId)
        || !deleteCommentsWithTopicId(topicId) || !deleteCommentNoticeWithTopicId(topicId)
        // A notice of a topic that is gone leads nowhere.
        || !m_db->run("delete from topicNotice where topicId = ?", topicId)
        || !deleteLikesWithTopicId(topicId))
        return false;
    return t.commit();
}

// ---- Pictures

bool QEVSQLiteHandler::insertIntoImgURLWith(const QString& imgUrl, const QString& thumbUrl,
                                            qint64 topicId)
{
    // Without an open database this is false and no statement is run; the other single-statement
    // writers here use the same guard.
    return m_db
        && m_db->run("replace into image(imgUrl, thumbUrl, topicId) values(?,?,?)", imgUrl,
                     thumbUrl, topicId);
}

// Reads both columns and drops the thumbnails. Index i here and in queryThumbImagesWithTopicId
// refers to the same row as long as the table is not changed between the two calls.
QStringList QEVSQLiteHandler::queryImagesWithTopicId(qint64 topicId)
{
    QStringList images;
    QStringList thumbs;
    readImages(topicId, images, thumbs);
    return images;
}

QStringList QEVSQLiteHandler::queryThumbImagesWithTopicId(qint64 topicId)
{
    QStringList images;
    QStringList thumbs;
    readImages(topicId, images, thumbs);
    return thumbs;
}

// Ordering by rowid gives the pictures a fixed order, where SQLite promises none without an order
// clause.
void QEVSQLiteHandler::readImages(qint64 topicId, QStringList& images, QStringList& thumbs)
{
    readPictures("select imgUrl, thumbUrl from image where topicId = ? order by rowid", topicId,
                 images, thumbs);
}

// Shared by topic pictures and administrator notices. The statement must select the full picture
// first and the thumbnail second, and take the owner's id as its one parameter. Rows are appended
// and the lists are not cleared, so callers pass empty ones.
void QEVSQLiteHandler::readPictures(const char* sql, qint64 ownerId, QStringList& images,
                                    QStringList& thumbs)
{
    if (!m_db)
        return;
    m_db->select(sql,
                 [&](const Row& r) {
                     // Both lists grow by one for each row, even when an address is missing, which
                     // keeps their indexes paired.
                     images << nonNull(r.text(0));
                     thumbs << nonNull(r.text(1));
                 },
                 ownerId);
}

// Used when a topic is deleted and also before a stored topic gets its new set of pictures.
bool QEVSQLiteHandler::deleteImagesWithTopicId(qint64 topicId)
{
    return m_db && m_db->run("delete from image where topicId = ?", topicId);
}

// ---- Comments

bool QEVSQLiteHandler::insertIntoCommentWithComment(const QEVComment& c)
{
    // The comment is filed under c.topicId as it stands, so callers set it first. In the bound
    // values replyID comes before replier, and swapping the two would still run but mix up their
    // meanings.
    return m_db
        && m_db->run("replace into comment(commentId, topicId, author, authorName, replyID, "
                     "replier, replyName, content, time) values(?,?,?,?,?,?,?,?,?)",
                     c.aId, c.topicId, c.author, c.authorName, c.replyID, c.replier, c.replyName,
                     c.content, c.time);
}

// Comments come in ascending id order, whatever order they were stored in.
QList<std::shared_ptr<QEVComment>> QEVSQLiteHandler::queryCommentsWithTopicId(qint64 topicId)
{
    QList<std::shared_ptr<QEVComment>> out;
    if (m_db)
        m_db->select("select * from comment where topicId = ? order by commentId",
                     [&](const Row& r) { out.append(commentFromRow(r)); }, topicId);
    return out;
}

// Removes the comment row alone; a notice that mentions the comment stays.
bool QEVSQLiteHandler::deleteCommentWithId(qint64 commentId)
{
    return m_db && m_db->run("delete from comment where commentId = ?", commentId);
}

bool QEVSQLiteHandler::deleteCommentsWithTopicId(qint64 topicId)
{
    return m_db && m_db->run("delete from comment where topicId = ?", topicId);
}

// ---- Likes

bool QEVSQLiteHandler::insertLikeWithLike(const QEVLike& l)
{
    return m_db
        && m_db->run("replace into tb_like(topicId, author, authorName, time) values(?,?,?,?)",
                     l.topicId, l.author, l.authorName, l.time);
}

// A null entry reports success, so it is passed over without ending the batch.
bool QEVSQLiteHandler::insertLikesWithArray(const QList<std::shared_ptr<QEVLike>>& likes)
{
    return writeAll(likes, [&](const std::shared_ptr<QEVLike>& l) {
        return !l || insertLikeWithLike(*l);
    });
}

// Likes come back with the earliest time first.
QList<std::shared_ptr<QEVLike>> QEVSQLiteHandler::queryLikesWithTopicId(qint64 topicId)
{
    QList<std::shared_ptr<QEVLike>> out;
    if (m_db)
        m_db->select("select * from tb_like where topicId = ? order by time",
                     [&](const Row& r) { out.append(likeFromRow(r)); }, topicId);
    return out;
}

// A like is identified by its topic and author together, so those are the only fields the caller
// has to fill.
bool QEVSQLiteHandler::deleteLikeWithLike(const QEVLike& l)
{
    return m_db
        && m_db->run("delete from tb_like where topicId = ? and author = ?", l.topicId, l.author);
}

bool QEVSQLiteHandler::deleteLikesWithTopicId(qint64 topicId)
{
    return m_db && m_db->run("delete from tb_like where topicId = ?", topicId);
}

// ---- Topic notices

bool QEVSQLiteHandler::insertTopicNoticeWithNotice(const QEVNotice& n)
{
    // Stores just the two ids. unRead is not named, so a new or replaced row gets that column's
    // default, and queryUnReadTopicNotices sees the row only when the value is 1.
    return m_db
        && m_db->run("replace into topicNotice(forumId, topicId) values(?,?)", n.forumID,
                     n.topicID);
}

QList<std::shared_ptr<QEVNotice>> QEVSQLiteHandler::queryUnReadTopicNotices()
{
    QList<std::shared_ptr<QEVNotice>> out;
    if (m_db)
        m_db->select("select * from topicNotice where unRead = 1 order by rowid",
                     [&](const Row& r) {
                         // Only the board and topic ids are filled; the other fields stay as
                         // QEVNotice sets them up.
                         auto n = std::make_shared<QEVNotice>();
                         n->forumID = r.int64("forumId");
                         n->topicID = r.int64("topicId");
                         out.append(n);
                     });
    return out;
}

// Marking topic notices as read means deleting them, so they cannot be listed afterwards. Comment
// notices are kept instead and have their flag changed.
bool QEVSQLiteHandler::clearTopicNoticeAsReadWithForumId(qint64 forumId)
{
    return m_db && m_db->run("delete from topicNotice where forumId = ?", forumId);
}

// ---- Comment notices

bool QEVSQLiteHandler::insertCommentNoticeWithNotice(const QEVNotice& n)
{
    // The notice and the comment it carries go in under one transaction, and a failure to write
    // the comment returns before the commit.
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run("replace into commentNotice(commentId, commentAuthorId, commentAuthorName, "
                   "followerId, followerName, followerAvatarURL, forumId, topicId, topicWithGfx, "
                   "topicContent, replyId, content, date) values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   n.commentID, n.commentAuthorID, n.commentAuthorName, n.followerID,
                   n.followerName, n.followerAvatarURL, n.forumID, n.topicID, n.topicWithGfx,
                   n.topicContent, n.replyID, n.content, n.date))
        return false;
    // The notice carries the new comment: its id is the reply id, its writer the follower. A
    // nonzero comment id names the comment it answers, whose author is the one answered; filing
    // the new text under that id would overwrite the answered comment.
    if (n.replyID != 0) {
        // With commentID 40 and replyID 57, comment 57 is stored by the follower and its replier
        // is the author of 40. With commentID 0 it is stored as a comment that answers nobody.
        // With replyID 0 this block is skipped and just the notice is written.
        QEVComment c;
        c.topicId = n.topicID;
        c.aId = n.replyID;
        c.content = n.content;
        c.author = n.followerID;
        c.authorName = n.followerName;
        if (n.commentID != 0) {
            c.replier = n.commentAuthorID;
            c.replyName = n.commentAuthorName;
        }
        c.time = n.date;
        if (!insertIntoCommentWithComment(c))
            return false;
    }
    return t.commit();
}

// Notices of one second come newest reply first (reply ids grow), so that a page cursor of
// (date, reply id) never skips nor repeats one.
QList<std::shared_ptr<QEVNotice>> QEVSQLiteHandler::readCommentNotices(const char* sql,
                                                                       const QDateTime& date,
                                                                       qint64 replyId, int limit,
                                                                       int args)
{
    // args selects what is bound: 0 nothing, 1 the limit, 2 the date and limit, and otherwise the
    // date, reply id and limit. It must agree with the placeholders in sql, and arguments that are
    // not bound may hold dummy values.
    QList<std::shared_ptr<QEVNotice>> out;
    if (!m_db)
        return out;
    const auto collect = [&](const Row& r) { out.append(commentNoticeFromRow(r)); };
    if (args == 0)
        m_db->select(sql, collect);
    else if (args == 1)
        m_db->select(sql, collect, limit);
    else if (args == 2)
        m_db->select(sql, collect, date, limit);
    else
        m_db->select(sql, collect, date, replyId, limit);
    return out;
}

// Has no limit, so it returns all unread notices of all boards at once.
QList<std::shared_ptr<QEVNotice>> QEVSQLiteHandler::queryUnReadCommentNotices()
{
    return readCommentNotices(
        "select * from commentNotice where unRead = 1 order by date desc, replyId desc",
        QDateTime(), 0, 0, 0);
}

QList<std::shared_ptr<QEVNotice>> QEVSQLiteHandler::queryCommentNoticesWithLimit(int limit)
{
    return readCommentNotices(
        "select * from commentNotice order by date desc, replyId desc limit ?", QDateTime(), 0,
        limit, 1);
}

// The date is an exclusive bound, so notices with exactly that date are left out. If a page ended
// between two notices of the same date, the rest of that date would not appear here;
// queryCommentNoticesBefore handles that case.
QList<std::shared_ptr<QEVNotice>>
QEVSQLiteHandler::queryCommentNoticesWithMinDate(const QDateTime& date, int limit)
{
    // An invalid date is no usable cursor and gives an empty page without running a query.
    if (!date.isValid())
        return {};
    return readCommentNotices("select * from commentNotice where date < ? "
                              "order by date desc, replyId desc limit ?",
                              date, 0, limit, 2);
}

QList<std::shared_ptr<QEVNotice>>
QEVSQLiteHandler::queryCommentNoticesBefore(const QDateTime& date, qint64 replyId, int limit)
{
    if (!date.isValid())
        return {};
    // SQLite compares the pair by date first and by reply id only when the dates are equal. After
    // a page ending at date D with reply 9, reply 8 of date D comes next, followed by earlier
    // dates. The sort order has to use the same two columns.
    return readCommentNotices("select * from commentNotice where (date, replyId) < (?, ?) "
                              "order by date desc, replyId desc limit ?",
                              date, replyId, limit, 3);
}

// Also returns 0 when no database is open.
int QEVSQLiteHandler::queryCommentUnReadNoticesCountWithForumId(qint64 forumId)
{
    int out = 0;
    if (m_db)
        m_db->select("select count(*) from commentNotice where unRead = 1 and forumId = ?",
                     [&](const Row& r) { out = r.int32(0); }, forumId);
    return out;
}

// Covers all boards; the condition leaves rows that are already read untouched.
bool QEVSQLiteHandler::markCommentNoticesAsRead()
{
    return m_db && m_db->run("update commentNotice set unRead = 0 where unRead = 1");
}

// Only the flag changes, so the board's notices leave the unread count but still appear in the
// paged queries.
bool QEVSQLiteHandler::clearCommentNoticeAsReadWithForumId(qint64 forumId)
{
    return m_db && m_db->run("update commentNotice set unRead = 0 where forumId = ?", forumId);
}

// Deletes read and unread notices of all boards; the comments stored along with them stay.
bool QEVSQLiteHandler::clearAllCommentNotices()
{
    return m_db && m_db->run("delete from commentNotice");
}

bool QEVSQLiteHandler::deleteCommentNoticeWithTopicId(qint64 topicId)
{
    return m_db && m_db->run("delete from commentNotice where topicId = ?", topicId);
}
