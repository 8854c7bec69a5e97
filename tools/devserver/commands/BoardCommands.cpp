/*
 * Serves the class boards of the development server over its binary protocol and keeps topics,
 * pictures, comments, likes, covers and files in SQLite. A handler reads its request in wire
 * order, checks the sign-in and, where a board is involved, the user's rights, then works on the
 * tables and replies; new topics and comments afterwards go out as notices. Paging replies carry
 * only ids and change marks, and full records come from a separate request by id. Deleted topics
 * and comments stay as flagged rows so that paging can report them. Functions called from outside
 * the command table create the schema themselves.
 */
#include "devserver/commands/BoardCommands.h"

#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/DevCommandSupport.h"
#include "devserver/http/DevHttpService.h"
#include "foundation/QEVEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <limits>

namespace falen::devserver {

namespace {

using DevSupport::pushToUser;
using DevSupport::requireClassMember;
using DevSupport::requireSignIn;
using DevSupport::text;
using DevSupport::utf8;
using DevSupport::withSchema;

// Wire facts shared with the client.
constexpr qint16 kForumListReply = 0x4102;
constexpr qint16 kBrowseReply = 0x4104;
constexpr qint16 kHomepageReply = 0x4116;
constexpr qint16 kGetTopicReply = 0x4122;
constexpr qint16 kPublishTopicReply = 0x4106;
constexpr qint16 kPublishCommentReply = 0x4108;
constexpr qint16 kLikeReply = 0x4110;
constexpr qint16 kCancelLikeReply = 0x4132;
constexpr qint16 kDeleteTopicReply = 0x4112;
constexpr qint16 kDeleteCommentReply = 0x4114;
constexpr qint16 kBoardCoverReply = 0x4118;
constexpr qint16 kHomepageCoverReply = 0x4126;
constexpr qint16 kTopicCountReply = 0x1260;
// The two notices are pushes: no request code is registered for them, and they leave through
// deliverBoardNotice.
constexpr qint16 kCommentNotice = 0x4127;
constexpr qint16 kTopicNotice = 0x4128;
// Result code for content with a banned word; the other failures written out in these handlers use
// 1.
constexpr qint16 kBannedWord = 3;
// Upper bound of topics in a paging reply. The number of topics travels in a single byte, so a
// larger page has to stay within what a byte holds.
constexpr int kBrowsePage = 20;
// Paging mode of a refresh. Any other value of the mode byte is treated as a request for older
// topics.
constexpr int kNewer = 1;
// Change marks, used alike for a topic and for each comment listed under it.
constexpr int kSyncChanged = 1;
constexpr int kSyncDeleted = 2;
constexpr qint32 kRoleMember = 1;
constexpr qint32 kRoleManager = 2;
// Topic kinds of a shared page: a public page, or a page of a web application.
constexpr int kPublicShareTopic = 8;
// Only postSharedTopic chooses between these two kinds; a topic published by a client keeps the
// type byte it sent.
constexpr int kAppShareTopic = 9;

// Each statement tolerates what already exists, so this can run before any access to the tables.
// AUTOINCREMENT keeps ids rising and never hands one out twice, which matters because paging
// orders by id and notices are acknowledged by id. The primary key of board_likes holds a person
// to one like per topic.
void ensureSchema(SQLite::Database& db)
{
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS board_topics (id INTEGER PRIMARY KEY AUTOINCREMENT,
            forum_id INTEGER NOT NULL, author INTEGER NOT NULL, type INTEGER NOT NULL,
            content TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',
            filetype INTEGER NOT NULL DEFAULT 0, fileformat TEXT NOT NULL DEFAULT '',
            url TEXT NOT NULL DEFAULT '', time_ms INTEGER NOT NULL,
            deleted INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX IF NOT EXISTS board_topics_forum ON board_topics (forum_id, id);
        CREATE TABLE IF NOT EXISTS board_pictures (topic_id INTEGER NOT NULL,
            position INTEGER NOT NULL, thumb TEXT NOT NULL, full_url TEXT NOT NULL,
            PRIMARY KEY (topic_id, position));
        CREATE TABLE IF NOT EXISTS board_comments (id INTEGER PRIMARY KEY AUTOINCREMENT,
            topic_id INTEGER NOT NULL, author INTEGER NOT NULL, reply_id INTEGER NOT NULL,
            replier INTEGER NOT NULL, content TEXT NOT NULL, time_ms INTEGER NOT NULL,
            deleted INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX IF NOT EXISTS board_comments_topic ON board_comments (topic_id, id);
        CREATE TABLE IF NOT EXISTS board_likes (topic_id INTEGER NOT NULL,
            author INTEGER NOT NULL, time_ms INTEGER NOT NULL, PRIMARY KEY (topic_id, author));
        CREATE TABLE IF NOT EXISTS board_covers (forum_id INTEGER PRIMARY KEY, url TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS homepage_covers (user_id INTEGER PRIMARY KEY,
            url TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS board_files (name TEXT PRIMARY KEY, bytes BLOB NOT NULL);
        CREATE TABLE IF NOT EXISTS board_later_comments (id INTEGER PRIMARY KEY AUTOINCREMENT,
            topic_id INTEGER NOT NULL, author INTEGER NOT NULL, content TEXT NOT NULL,
            delay_ms INTEGER NOT NULL, scheduled INTEGER NOT NULL DEFAULT 0);
    )");
}

// Milliseconds since the epoch, the unit of the time_ms columns.
qint64 nowMs()
{
    return QEVClock::currentMSecsSinceEpoch();
}

// A picture the service received, kept in its state and served over HTTP. The stored address is
// the path alone: the HTTP side's port is known only at each start (DevTcpService::httpAddress).
QString storeFile(SQLite::Database& db, const QString& stem, const QString& suffix,
                  const QByteArray& bytes)
{
    // The suffix comes from the client; only a plain one becomes part of a name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    // The suffix is folded to lower case: stem "a1" with "PNG" gives "a1.png". One that does not
    // match, an empty one included, gives "a1.bin".
    const QString name = stem + QLatin1Char('.')
        + (plain.match(suffix).hasMatch() ? suffix.toLower() : QStringLiteral("bin"));
    // REPLACE makes a second file of the same name take the place of the first. Callers that must
    // not overwrite need a fresh stem, as keepFile takes.
    SQLite::Statement q(db, "REPLACE INTO board_files (name, bytes) VALUES (?, ?)");
    q.bind(1, utf8(name));
    q.bind(2, bytes.constData(), int(bytes.size()));
    q.exec();
    // This path is what the picture and cover tables hold; httpAddress turns it into a full
    // address when a reply is built.
    return QString::fromLatin1(DevHttpService::kBoardFilesPath) + name;
}

// A board's picture or cover: served to whoever names it, so under a name nobody can guess.
QString keepFile(SQLite::Database& db, const QString& suffix, const QByteArray& bytes)
{
    // The random stem also means that storing the same bytes twice gives two files with two
    // addresses.
    return storeFile(db, DevSupport::unguessableName(), suffix, bytes);
}

// The board a topic was posted on (also a deleted one's), or none for an unknown topic.
std::optional<qint64> topicBoard(SQLite::Database& db, qint64 topicId)
{
    // There is no filter on the deleted column, so rights can still be checked against the board
    // of a topic that is gone, and an empty result means only that the id was never stored.
    SQLite::Statement q(db, "SELECT forum_id FROM board_topics WHERE id = ?");
    q.bind(1, std::int64_t(topicId));
    if (!q.executeStep())
        return std::nullopt;
    return q.getColumn(0).getInt64();
}

// What paging needs to know of a topic. The deleted flag is carried along, instead of dropping
// such rows, because a client that still shows the topic learns of the deletion from it.
struct TopicState {
    qint64 id = 0;
    bool deleted = false;
};

// Topic change records: id, SyncOperation, then the comment changes.
void appendTopicChanges(SQLite::Database& db, QEVMessagePacket& reply,
                        const QList<TopicState>& topics)
{
    // One prepared statement serves the whole page; it is reset and bound again for each topic.
    SQLite::Statement comments(
        db, "SELECT id, deleted FROM board_comments WHERE topic_id = ? ORDER BY id");
    reply.appendByte(int(topics.size()));
    for (const TopicState& topic : topics) {
        reply.appendLong(topic.id);
        reply.appendByte(topic.deleted ? kSyncDeleted : kSyncChanged);
        // The number of changes goes on the wire before the changes themselves, so they are
        // collected in a packet of their own until the count is known.
        QEVMessagePacket changes;
        qint32 changeCount = 0;
        comments.reset();
        comments.bind(1, std::int64_t(topic.id));
        // A deleted topic is reported with zero comment changes: the flag is tested first, so its
        // comments are not even queried. For a live topic the deleted comments are listed too,
        // marked as deleted, so that a client can remove them.
        while (!topic.deleted && comments.executeStep()) {
            ++changeCount;
            changes.appendLong(comments.getColumn(0).getInt64());
            changes.appendByte(comments.getColumn(1).getInt() ? kSyncDeleted : kSyncChanged);
        }
        reply.appendInt(changeCount);
        reply.appendData(changes.data());
    }
}

// One page of topics around the anchor: newer ones for mode 1, older ones otherwise. The
// statement selects id, deleted and forum_id with the anchor as its last parameter.
QList<TopicState> topicPage(SQLite::Statement& q, const QSet<qint64>& forums)
{
    QList<TopicState> topics;
    // The size is tested before the statement is stepped, so reading stops as soon as the page is
    // full. Rows skipped by the filter do not count towards the page.
    while (topics.size() < kBrowsePage && q.executeStep()) {
        // An empty set means no filter here, not an empty result. A caller for whom an empty set
        // means no boards has to handle that itself, as homepage does.
        if (!forums.isEmpty() && !forums.contains(q.getColumn(2).getInt64()))
            continue;
        topics.append({q.getColumn(0).getInt64(), q.getColumn(1).getInt() != 0});
    }
    return topics;
}

// A refresh names the oldest topic of the page it shows: that topic is reported again with the
// newer ones, so that its comments and likes stay current too.
const char* topicRange(int mode)
{
    // With topics 1 to 50 and anchor 45, mode 1 gives 50 down to 45, and any other mode gives 44
    // down to 25, a full page of 20. Both ranges run from the newest id down. The strict
    // comparison for older topics keeps the anchor from appearing on two successive pages.
    return mode == kNewer ? "id >= ? ORDER BY id DESC" : "id < ? ORDER BY id DESC";
}

qint64 anchorOf(int mode, qint64 topicId)
{
    // A client without any topic yet sends no usable anchor. Asking for older ones with 0 would
    // match nothing under "id < 0", so the largest id stands in and the newest page comes back. In
    // mode 1 the value is used as it is, since "id >= 0" already matches every topic.
    return mode != kNewer && topicId <= 0 ? std::numeric_limits<qint64>::max() : topicId;
}

//! A topic as it is stored; pictures are added with insertPicture.
struct NewTopic {
    qint64 forumId = 0;
    qint64 author = 0;
    int type = 1;
    QString content;
    QString title;
    // Only seeding fills filetype and fileformat; published and shared topics leave the defaults.
    // Title and address are set by seeding and by shares.
    qint32 filetype = 0;
    QString fileformat;
    QString url;
    qint64 timeMs = 0;
};

// Stores the row and returns its new id. The deleted column is not named, so a topic starts with
// the schema's default of 0.
qint64 insertTopic(SQLite::Database& db, const NewTopic& topic)
{
    SQLite::Statement insert(db, R"(INSERT INTO board_topics (forum_id, author, type, content,
        title, filetype, fileformat, url, time_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
    insert.bind(1, std::int64_t(topic.forumId));
    insert.bind(2, std::int64_t(topic.author));
    insert.bind(3, topic.type);
    insert.bind(4, utf8(topic.content));
    insert.bind(5, utf8(topic.title));
    insert.bind(6, topic.filetype);
    insert.bind(7, utf8(topic.fileformat));
    insert.bind(8, utf8(topic.url));
    insert.bind(9, std::int64_t(topic.timeMs));
    insert.exec();
    // The id belongs to the connection's latest insert, so it has to be read before anything else
    // is inserted, pictures included.
    return db.getLastInsertRowid();
}

// Both addresses are kept as given. The position must be unique within the topic, because the pair
// is the primary key and a repeated one makes the insert throw.
void insertPicture(SQLite::Database& db, qint64 topicId, int position, const QString& thumb,
                   const QString& full)
{
    SQLite::Statement picture(db, R"(INSERT INTO board_pictures (topic_id, position, thumb,
        full_url) VALUES (?, ?, ?, ?))");
    picture.bind(1, std::int64_t(topicId));
    picture.bind(2, position);
    picture.bind(3, utf8(thumb));
    picture.bind(4, utf8(full));
    picture.exec();
}

//! The other members of the board hear of a new topic (0x4128).
void tellMembersOfTopic(DevTcpService& service, qint64 forumId, qint64 topicId, qint64 author)
{
    // One packet is built and reused for all recipients, since nothing in it depends on who
    // receives it.
    QEVMessagePacket notice = DevSession::reply(kTopicNotice);
    notice.appendLong(forumId);
    notice.appendLong(topicId);
    for (const qint64 member : service.store().classMembers(forumId)) {
        // The poster is skipped. For the others the topic id doubles as the acknowledgement id
        // under which the notice is kept.
        if (member != author)
            deliverBoardNotice(service, member, notice, topicId);
    }
}

//! A comment on a topic, or an answer to one of its comments (`repliedId`).
struct NewComment {
    // Callers fill this struct by position, so the order of the fields is part of its use:
    // swapping two of the qint64 fields would still compile and mix up ids.
    qint64 topicId = 0;
    qint64 author = 0;
    // 0 for a comment on the topic itself.
    qint64 repliedId = 0;
    QString content;
    qint64 timeMs = 0;
};

//! The author of the comment a new one answers; 0 for none.
qint64 replierOf(SQLite::Database& db, qint64 repliedId)
{
    // 0 is also the result for an id that is not stored, so callers treat an unknown comment like
    // no comment at all. A deleted comment still yields its author.
    if (repliedId <= 0)
        return 0;
    SQLite::Statement replied(db, "SELECT author FROM board_comments WHERE id = ?");
    replied.bind(1, std::int64_t(repliedId));
    return replied.executeStep() ? replied.getColumn(0).getInt64() : 0;
}

// Stores the comment together with the author it answers. Keeping that author in the row lets
// appendFullTopic name the person without looking up the answered comment again.
qint64 insertComment(SQLite::Database& db, const NewComment& comment)
{
    SQLite::Statement insert(db, R"(INSERT INTO board_comments (topic_id, author, reply_id,
        replier, content, time_ms) VALUES (?, ?, ?, ?, ?, ?))");
    insert.bind(1, std::int64_t(comment.topicId));
    insert.bind(2, std::int64_t(comment.author));
    insert.bind(3, std::int64_t(comment.repliedId));
    insert.bind(4, std::int64_t(replierOf(db, comment.repliedId)));
    insert.bind(5, utf8(comment.content));
    insert.bind(6, std::int64_t(comment.timeMs));
    insert.exec();
    return db.getLastInsertRowid();
}

//! The topic's author, and the author of the comment answered, hear of a new comment (0x4127).
void tellOfComment(DevTcpService& service, const NewComment& comment, qint64 commentId)
{
    SQLite::Database& db = service.store().database();
    // The topic supplies three things: whom to tell, the board id, and the text shown in the
    // notice when the topic has no picture.
    SQLite::Statement topic(db,
                            "SELECT author, content, forum_id FROM board_topics WHERE id = ?");
    topic.bind(1, std::int64_t(comment.topicId));
    if (!topic.executeStep())
        return;
    const qint64 topicAuthor = topic.getColumn(0).getInt64();
    const qint64 replier = replierOf(db, comment.repliedId);
    // Only the first picture by position is wanted, as the preview in the notice.
    SQLite::Statement firstPicture(db, R"(SELECT thumb FROM board_pictures WHERE topic_id = ?
        ORDER BY position LIMIT 1)");
    firstPicture.bind(1, std::int64_t(comment.topicId));
    const bool withPicture = firstPicture.executeStep();
    // The person the comment is addressed to: the author of the answered comment, or the topic's
    // author when nothing is answered.
    const qint64 noticeOwner = replier ? replier : topicAuthor;
    QEVMessagePacket notice = DevSession::reply(kCommentNotice);
    notice.appendLong(comment.author);
    notice.appendUTF8String(DevSupport::userName(service, comment.author));
    notice.appendUTF8String(DevSupport::userAvatar(service, comment.author));
    notice.appendLong(topic.getColumn(2).getInt64());
    notice.appendLong(comment.topicId);
    // This byte tells the client how to read the string after it: 1 for the address of the
    // thumbnail, 0 for the topic's text. The two must change together.
    notice.appendByte(withPicture ? 1 : 0);
    notice.appendUTF8String(withPicture ? service.httpAddress(text(firstPicture.getColumn(0)))
                                        : text(topic.getColumn(1)));
    notice.appendLong(comment.repliedId);
    notice.appendLong(noticeOwner);
    notice.appendUTF8String(DevSupport::userName(service, noticeOwner));
    notice.appendLong(commentId);
    notice.appendUTF8String(comment.content);
    notice.appendLong(comment.timeMs);
    // Say person 5 wrote the topic, 6 commented and 7 answers 6: the notice names 6 as the one
    // addressed, and both 5 and 6 receive it. If 5 had written the answered comment as well, the
    // test below keeps 5 from being told twice.
    QList<qint64> told{topicAuthor};
    if (replier && replier != topicAuthor)
        told << replier;
    for (const qint64 userId : told) {
        // Nobody is told of their own comment. If 6 answers their own comment on the topic of 5,
        // only 5 hears of it.
        if (userId != comment.author)
            deliverBoardNotice(service, userId, notice, commentId);
    }
}

// The signed-in user's boards: one per class, with its cover and the user's role on it.
void forumList(DevSession& session, QEVMessagePacket& request)
{
    // As in the other handlers, all fields are read before this test, and the handler returns at
    // once when it fails, before any table is touched.
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kForumListReply))
        return;
    // A board has no row of its own: its id is the class id. The left join keeps classes without a
    // cover in the list, and the EXISTS column is 1 when the user manages the class.
    SQLite::Statement q(session.store().database(), R"(SELECT c.id, c.name, v.url,
        EXISTS (SELECT 1 FROM class_managers k WHERE k.class_id = c.id AND k.user_id = m.user_id)
        FROM user_classes m JOIN classes c ON c.id = m.class_id
        LEFT JOIN board_covers v ON v.forum_id = c.id WHERE m.user_id = ? ORDER BY c.id)");
    q.bind(1, std::int64_t(session.userId()));
    QEVMessagePacket boards;
    qint32 count = 0;
    while (q.executeStep()) {
        ++count;
        boards.appendLong(q.getColumn(0).getInt64());
        boards.appendUTF8String(text(q.getColumn(1)));
        // The fields of the last post still have to be written, as a zero id and three empty
        // strings, or the client would read the cover and role from the wrong place.
        boards.appendLong(0); // the last post is not kept here
        boards.appendUTF8String(QString());
        boards.appendUTF8String(QString());
        boards.appendUTF8String(QString());
        // A board without a cover row gets an empty string instead of an address made from
        // nothing.
        boards.appendUTF8String(q.getColumn(2).isNull()
                                    ? QString()
                                    : session.service().httpAddress(text(q.getColumn(2))));
        boards.appendInt(q.getColumn(3).getInt() ? kRoleManager : kRoleMember);
    }
    QEVMessagePacket reply = DevSession::reply(kForumListReply);
    reply.appendInt(count);
    reply.appendData(boards.data());
    session.send(std::move(reply));
}

void browse(DevSession& session, QEVMessagePacket& request)
{
    const qint64 forumId = request.readLong();
    // The mode has to be read before the anchor, both because it comes first on the wire and
    // because anchorOf depends on it.
    const int mode = request.readByte();
    const qint64 anchor = anchorOf(mode, request.readLong());
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kBrowseReply) || !requireClassMember(session, forumId, kBrowseReply))
        return;
    SQLite::Database& db = session.store().database();
    // The text joined in is one of two fixed strings from topicRange, never request data; the
    // values are bound. For a refresh the statement ends in "WHERE forum_id = ? AND id >= ? ORDER
    // BY id DESC".
    SQLite::Statement q(db, std::string("SELECT id, deleted, forum_id FROM board_topics "
                                        "WHERE forum_id = ? AND ")
                                + topicRange(mode));
    q.bind(1, std::int64_t(forumId));
    q.bind(2, std::int64_t(anchor));
    QEVMessagePacket reply = DevSession::reply(kBrowseReply);
    reply.appendByte(mode);
    // No forum filter is passed, because the statement already limits the rows to one board.
    appendTopicChanges(db, reply, topicPage(q, {}));
    session.send(std::move(reply));
}

void homepage(DevSession& session, QEVMessagePacket& request)
{
    // A set, so a board named twice is checked and matched once. A count of zero or below reads no
    // ids.
    QSet<qint64> forums;
    for (qint32 n = request.readInt(); n > 0; --n)
        forums.insert(request.readLong());
    const int mode = request.readByte();
    const qint64 anchor = anchorOf(mode, request.readLong());
    const qint64 userId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kHomepageReply))
        return;
    // A home page shows the person's topics on the viewer's own boards only.
    for (const qint64 forum : forums) {
        // One board the viewer does not belong to ends the whole request; the remaining boards are
        // not answered in part.
        if (!requireClassMember(session, forum, kHomepageReply))
            return;
    }
    QEVMessagePacket reply = DevSession::reply(kHomepageReply);
    reply.appendByte(mode);
    SQLite::Database& db = session.store().database();
    // Passing an empty set on would make topicPage skip its filter and list the person's topics
    // from every board. The zero byte written here is the topic count, the same field
    // appendTopicChanges writes first.
    if (forums.isEmpty()) {
        reply.appendByte(0);
    } else {
        // The statement selects by author only and topicPage drops the rows of other boards. It
        // may therefore step over many rows to fill a page, but the page still holds up to 20
        // matching topics.
        SQLite::Statement q(db, std::string("SELECT id, deleted, forum_id FROM board_topics "
                                            "WHERE author = ? AND ")
                                    + topicRange(mode));
        q.bind(1, std::int64_t(userId));
        q.bind(2, std::int64_t(anchor));
        appendTopicChanges(db, reply, topicPage(q, forums));
    }
    session.send(std::move(reply));
}

// Appends the complete record of one topic. The result is false for an unknown or deleted topic,
// and then nothing has been written to the packet, which lets getTopics skip the id without
// leaving half a record behind.
bool appendFullTopic(DevSession& session, QEVMessagePacket& out, qint64 topicId)
{
    SQLite::Database& db = session.store().database();
    SQLite::Statement topic(db, R"(SELECT type, author, content, time_ms, forum_id, title,
        filetype, fileformat, url FROM board_topics WHERE id = ? AND deleted = 0)");
    topic.bind(1, std::int64_t(topicId));
    if (!topic.executeStep())
        return false;
    const qint64 author = topic.getColumn(1).getInt64();
    out.appendLong(topicId);
    out.appendByte(topic.getColumn(0).getInt());
    out.appendLong(author);
    out.appendUTF8String(DevSupport::userName(session, author));
    out.appendUTF8String(DevSupport::userAvatar(session, author));
    out.appendUTF8String(text(topic.getColumn(2)));
    SQLite::Statement pictures(db, R"(SELECT thumb, full_url FROM board_pictures
        WHERE topic_id = ? ORDER BY position)");
    pictures.bind(1, std::int64_t(topicId));
    // Pictures, comments and likes each go through a packet of their own, because the count
    // precedes the entries on the wire.
    QEVMessagePacket pictureBody;
    int pictureCount = 0;
    while (pictures.executeStep()) {
        ++pictureCount;
        pictureBody.appendUTF8String(session.service().httpAddress(text(pictures.getColumn(0))));
        pictureBody.appendUTF8String(session.service().httpAddress(text(pictures.getColumn(1))));
    }
    out.appendByte(pictureCount);
    out.appendData(pictureBody.data());
    // Topic and comment times are sent as text made by boardTime, whereas the likes further down
    // carry raw milliseconds.
    out.appendUTF8String(DevSupport::boardTime(topic.getColumn(3).getInt64()));

    // Deleted comments are left out here, yet an answer to one keeps its reply id and the name of
    // the person answered, as both come from the answer's own row.
    SQLite::Statement comments(db, R"(SELECT id, author, reply_id, replier, content, time_ms
        FROM board_comments WHERE topic_id = ? AND deleted = 0 ORDER BY id)");
    comments.bind(1, std::int64_t(topicId));
    QEVMessagePacket commentBody;
    qint32 commentCount = 0;
    while (comments.executeStep()) {
        ++commentCount;
        const qint64 commenter = comments.getColumn(1).getInt64();
        const qint64 replier = comments.getColumn(3).getInt64();
        commentBody.appendLong(comments.getColumn(0).getInt64());
        commentBody.appendLong(commenter);
        commentBody.appendUTF8String(DevSupport::userName(session, commenter));
        commentBody.appendLong(comments.getColumn(2).getInt64());
        commentBody.appendLong(replier);
        // A replier of 0 marks a comment that answers nobody, so the name stays empty and no user
        // is looked up.
        commentBody.appendUTF8String(replier ? DevSupport::userName(session, replier) : QString());
        commentBody.appendUTF8String(text(comments.getColumn(4)));
        commentBody.appendUTF8String(DevSupport::boardTime(comments.getColumn(5).getInt64()));
    }
    out.appendInt(commentCount);
    out.appendData(commentBody.data());

    SQLite::Statement likes(
        db, "SELECT author, time_ms FROM board_likes WHERE topic_id = ? ORDER BY time_ms");
    likes.bind(1, std::int64_t(topicId));
    QEVMessagePacket likeBody;
    qint32 likeCount = 0;
    while (likes.executeStep()) {
        ++likeCount;
        const qint64 liker = likes.getColumn(0).getInt64();
        likeBody.appendLong(liker);
        likeBody.appendUTF8String(DevSupport::userName(session, liker));
        likeBody.appendLong(likes.getColumn(1).getInt64());
    }
    out.appendInt(likeCount);
    out.appendData(likeBody.data());

    // The topic statement is still on its row, since the queries in between use statements of
    // their own. It must not be reset or stepped before these last columns are read.
    out.appendLong(topic.getColumn(4).getInt64());
    out.appendUTF8String(text(topic.getColumn(5)));
    out.appendInt(topic.getColumn(6).getInt());
    out.appendUTF8String(text(topic.getColumn(7)));
    out.appendUTF8String(session.service().httpAddress(text(topic.getColumn(8))));
    return true;
}

void getTopics(DevSession& session, QEVMessagePacket& request)
{
    const int count = request.readByte();
    QList<qint64> ids;
    int mode = 0;
    // The mode byte is on the wire only when at least one id follows; reading it for an empty
    // request would run past the end.
    if (count > 0) {
        mode = request.readByte();
        for (int i = 0; i < count; ++i)
            ids << request.readLong();
    }
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kGetTopicReply))
        return;
    // Rights are checked for all ids before any record is built, so one topic on a foreign board
    // ends the request with nothing sent from the others. An unknown id has no board to check and
    // passes through; the next loop leaves it out.
    for (const qint64 id : ids) {
        const std::optional<qint64> board = topicBoard(session.store().database(), id);
        if (board && !requireClassMember(session, *board, kGetTopicReply))
            return;
    }
    QEVMessagePacket records;
    // Counts the records really written, not the ids asked for: for ids 3, 4 and 9, where 4 is
    // deleted and 9 unknown, it ends at 1.
    int found = 0;
    for (const qint64 id : ids)
        found += appendFullTopic(session, records, id) ? 1 : 0;
    QEVMessagePacket reply = DevSession::reply(kGetTopicReply);
    reply.appendByte(found);
    // Mirrors the request: the mode byte is present only when records follow it.
    if (found > 0) {
        reply.appendByte(mode);
        reply.appendData(records.data());
    }
    session.send(std::move(reply));
}

void publishTopic(DevSession& session, QEVMessagePacket& request)
{
    const int type = request.readByte();
    const qint64 forumId = request.readLong();
    const QString content = request.readUTF8String();
    QStringList suffixes;
    // Suffixes and pictures are two separate lists with their own counts, joined later by index.
    for (qint32 n = request.readInt(); n > 0; --n)
        suffixes << request.readUTF8String();
    QList<QByteArray> pictures;
    for (qint32 n = request.readInt(); n > 0; --n)
        pictures << request.readData(request.readInt());
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kPublishTopicReply)
        || !requireClassMember(session, forumId, kPublishTopicReply))
        return;
    // Tested before anything is stored, so a refused text leaves neither a topic nor picture
    // files.
    if (DevSupport::containsBannedWord(session, content)) {
        session.send(DevSession::failure(kPublishTopicReply, kBannedWord,
                                         QStringLiteral("内容包含敏感词")));
        return;
    }
    SQLite::Database& db = session.store().database();
    // The topic, its picture rows and the file contents become visible together or not at all.
    // Leaving the function before the commit, by an exception for instance, rolls everything back.
    SQLite::Transaction transaction(db);
    NewTopic topic;
    topic.forumId = forumId;
    topic.author = session.userId();
    topic.type = type;
    topic.content = content;
    topic.timeMs = nowMs();
    const qint64 topicId = insertTopic(db, topic);
    for (int i = 0; i < pictures.size(); ++i) {
        // A missing suffix falls back to webp: three pictures with the single suffix "png" are
        // stored as png, webp and webp.
        const QString suffix = suffixes.value(i, QStringLiteral("webp"));
        // The picture is not scaled down. Thumbnail and full picture are the same bytes, stored as
        // two files with different names.
        insertPicture(db, topicId, i, keepFile(db, suffix, pictures.at(i)),
                      keepFile(db, suffix, pictures.at(i)));
    }
    // Committed before the reply and the notices, so that a client reacting to either finds the
    // topic stored.
    transaction.commit();
    session.send(DevSession::reply(kPublishTopicReply));
    tellMembersOfTopic(session.service(), forumId, topicId, session.userId());
}

void publishComment(DevSession& session, QEVMessagePacket& request)
{
    // The value is not used, but it must be read to reach the fields behind it.
    request.readLong(); // board: the topic's own counts
    const qint64 topicId = request.readLong();
    const qint64 repliedId = request.readLong();
    const QString content = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kPublishCommentReply))
        return;
    // The board is taken from the stored topic, not from the request, so membership is tested on
    // the board the topic really belongs to.
    const std::optional<qint64> board = topicBoard(session.store().database(), topicId);
    if (!board) {
        session.send(DevSession::failure(kPublishCommentReply, 1, QStringLiteral("帖子不存在")));
        return;
    }
    if (!requireClassMember(session, *board, kPublishCommentReply))
        return;
    if (DevSupport::containsBannedWord(session, content)) {
        session.send(DevSession::failure(kPublishCommentReply, kBannedWord,
                                         QStringLiteral("内容包含敏感词")));
        return;
    }
    // The time is taken once, so the stored comment and the notice carry the same one.
    const NewComment comment{topicId, session.userId(), repliedId, content, nowMs()};
    const qint64 commentId = insertComment(session.store().database(), comment);
    QEVMessagePacket reply = DevSession::reply(kPublishCommentReply);
    // The commenter gets the new id back; the same id is the acknowledgement id of the notices.
    reply.appendLong(commentId);
    session.send(std::move(reply));
    tellOfComment(session.service(), comment, commentId);
}

void like(DevSession& session, QEVMessagePacket& request)
{
    request.readLong(); // board: the topic's own counts
    const qint64 topicId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kLikeReply))
        return;
    const std::optional<qint64> board = topicBoard(session.store().database(), topicId);
    if (!board) {
        session.send(DevSession::failure(kLikeReply, 1, QStringLiteral("帖子不存在")));
        return;
    }
    if (!requireClassMember(session, *board, kLikeReply))
        return;
    // Liking again does not add a second row, because topic and author form the key. It replaces
    // the time, which moves the person to the end of the list that appendFullTopic sorts by time.
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO board_likes (topic_id, author, time_ms) VALUES (?, ?, ?)");
    q.bind(1, std::int64_t(topicId));
    q.bind(2, std::int64_t(session.userId()));
    q.bind(3, std::int64_t(nowMs()));
    q.exec();
    session.send(DevSession::reply(kLikeReply));
}

void cancelLike(DevSession& session, QEVMessagePacket& request)
{
    const qint64 topicId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kCancelLikeReply))
        return;
    // Bound to the session's own user, so a person can take back only their own like. Where there
    // is none, nothing is deleted and the reply is still a success.
    SQLite::Statement q(session.store().database(),
                        "DELETE FROM board_likes WHERE topic_id = ? AND author = ?");
    q.bind(1, std::int64_t(topicId));
    q.bind(2, std::int64_t(session.userId()));
    q.exec();
    session.send(DevSession::reply(kCancelLikeReply));
}

// The author may delete what they wrote; a manager of the board anything posted on it.
void deleteOwned(DevSession& session, qint64 id, const char* boardOf, const char* remove,
                 qint16 reply)
{
    // Shared by deleteTopic and deleteComment. The boardOf query must return the author in column
    // 0 and the board in column 1 and skip rows already deleted; the remove statement takes the id
    // as its only parameter.
    if (!requireSignIn(session, reply))
        return;
    SQLite::Database& db = session.store().database();
    SQLite::Statement owner(db, boardOf);
    owner.bind(1, std::int64_t(id));
    // Also the outcome of a second deletion, since both queries leave out rows whose deleted flag
    // is set.
    if (!owner.executeStep()) {
        session.send(DevSession::failure(reply, 1, QStringLiteral("内容不存在")));
        return;
    }
    const qint64 author = owner.getColumn(0).getInt64();
    const qint64 board = owner.getColumn(1).getInt64();
    // Authorship is enough by itself. Only for somebody else's content is the manager role looked
    // up, and it has to be held on the board where the content stands.
    if (author != session.userId() && !session.store().isClassManager(session.userId(), board)) {
        session.send(DevSession::failure(reply, 1, QStringLiteral("无权删除")));
        return;
    }
    SQLite::Statement q(db, remove);
    q.bind(1, std::int64_t(id));
    q.exec();
    session.send(DevSession::reply(reply));
}

void deleteTopic(DevSession& session, QEVMessagePacket& request)
{
    const qint64 topicId = request.readLong();
    if (!session.requestEnds(request))
        return;
    // The row is flagged, not removed, since appendTopicChanges needs it to report the deletion.
    // Its comments keep their own flags; paging reports none for a deleted topic.
    deleteOwned(session, topicId,
                "SELECT author, forum_id FROM board_topics WHERE id = ? AND deleted = 0",
                "UPDATE board_topics SET deleted = 1 WHERE id = ?", kDeleteTopicReply);
}

void deleteComment(DevSession& session, QEVMessagePacket& request)
{
    const qint64 commentId = request.readLong();
    if (!session.requestEnds(request))
        return;
    // A comment does not store its board, so the query finds it through the topic.
    deleteOwned(session, commentId, R"(SELECT c.author, t.forum_id FROM board_comments c
        JOIN board_topics t ON t.id = c.topic_id WHERE c.id = ? AND c.deleted = 0)",
                "UPDATE board_comments SET deleted = 1 WHERE id = ?", kDeleteCommentReply);
}

// A cover picture as a request carries it: its suffix and bytes.
struct Cover {
    QString suffix;
    QByteArray bytes;
};

Cover readCover(QEVMessagePacket& request)
{
    Cover cover;
    cover.suffix = request.readUTF8String();
    const qint32 length = request.readInt();
    // A length of zero or below reads nothing and leaves the bytes empty.
    if (length > 0)
        cover.bytes = request.readData(length);
    return cover;
}

// A cover kept under a name of its own for every change, so that a client never shows an earlier
// picture it cached under the same address.
QString keepCover(DevSession& session, const Cover& cover)
{
    return keepFile(session.store().database(), cover.suffix, cover.bytes);
}

void boardCover(DevSession& session, QEVMessagePacket& request)
{
    const qint64 forumId = request.readLong();
    const Cover cover = readCover(request);
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kBoardCoverReply)
        || !requireClassMember(session, forumId, kBoardCoverReply))
        return;
    // Membership alone is not enough: the cover is shared by the whole class, so only its managers
    // may change it.
    if (!session.store().isClassManager(session.userId(), forumId)) {
        DevSupport::refuse(session, kBoardCoverReply);
        return;
    }
    // The file is stored before the row that points to it. If the second step fails, a file
    // without a reference remains, but never a cover that leads nowhere.
    const QString address = keepCover(session, cover);
    // One row per board, so the new address takes the place of the old one. The earlier file
    // itself is not deleted here.
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO board_covers (forum_id, url) VALUES (?, ?)");
    q.bind(1, std::int64_t(forumId));
    q.bind(2, utf8(address));
    q.exec();
    session.send(DevSession::reply(kBoardCoverReply));
}

void homepageCover(DevSession& session, QEVMessagePacket& request)
{
    const Cover cover = readCover(request);
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kHomepageCoverReply))
        return;
    const QString address = keepCover(session, cover);
    // The row is keyed by the session's user, so no request can set another person's cover.
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO homepage_covers (user_id, url) VALUES (?, ?)");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, utf8(address));
    q.exec();
    session.send(DevSession::reply(kHomepageCoverReply));
}

void topicCount(DevSession& session, QEVMessagePacket& request)
{
    const qint64 userId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kTopicCountReply))
        return;
    // Topics on boards the viewer cannot see are not counted.
    SQLite::Statement q(session.store().database(), R"(SELECT COUNT(*) FROM board_topics
        WHERE author = ? AND deleted = 0 AND forum_id IN
        (SELECT class_id FROM user_classes WHERE user_id = ?))");
    q.bind(1, std::int64_t(userId));
    q.bind(2, std::int64_t(session.userId()));
    // The result of the step is not tested because COUNT without GROUP BY yields exactly one row,
    // with 0 when nothing matches.
    q.executeStep();
    QEVMessagePacket reply = DevSession::reply(kTopicCountReply);
    // The id asked about is echoed, so a client can match the count to the person.
    reply.appendLong(userId);
    reply.appendInt(q.getColumn(0).getInt());
    session.send(std::move(reply));
}

} // namespace

// Looks up a stored file by the name at the end of its path; an unknown name gives no value, which
// differs from a stored file with no bytes. The schema call is needed because this can run before
// any board command has created the table.
std::optional<QByteArray> boardFile(DevStore& store, const QString& name)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    SQLite::Statement q(db, "SELECT bytes FROM board_files WHERE name = ?");
    q.bind(1, utf8(name));
    if (!q.executeStep())
        return std::nullopt;
    const SQLite::Column bytes = q.getColumn(0);
    // The bytes are copied into the result, because SQLite's blob pointer ends with the statement
    // at the end of this function.
    return QByteArray(static_cast<const char*>(bytes.getBlob()), bytes.getBytes());
}

namespace {

// A seeded topic's comments and likes come after it, some minutes apart, never in the future.
qint64 afterTopic(qint64 topicMs, int step, qint64 now)
{
    // Step 0 lands 7 minutes after the topic and step 2 lands 21 minutes after it. For a topic 10
    // minutes old, step 1 would be 14 minutes after it, so the limit of one minute before now
    // applies instead; later steps then share that same time.
    return std::min(now - 60000, topicMs + qint64(step + 1) * 7 * 60000);
}

// The comments of a seeded topic: {"from", "text", "replyTo": index of the comment answered}.
bool seedComments(DevStore& store, qint64 topicId, qint64 topicMs, const QJsonArray& comments,
                  qint64 now, QString* error)
{
    // Ids in fixture order: the replyTo of a comment is an index into this list, which the
    // database ids replace on insertion.
    QList<qint64> ids;
    for (const QJsonValue& value : comments) {
        const QJsonObject c = value.toObject();
        const qint64 author = c.value(QStringLiteral("from")).toInteger();
        // A missing replyTo becomes -1 and marks a comment on the topic itself.
        const qsizetype replyTo = c.value(QStringLiteral("replyTo")).toInt(-1);
        // Only comments already stored can be answered. For the third comment the list holds two
        // ids, so replyTo 1 is accepted and 2, the comment itself, is refused.
        if (!store.userById(author) || replyTo >= ids.size()) {
            if (error)
                *error = QStringLiteral("boardTopics: a comment of topic %1 names an unknown "
                                        "account or comment")
                             .arg(topicId);
            return false;
        }
        // The number of comments stored so far serves as the time step, so the first one gets step
        // 0.
        ids << insertComment(store.database(),
                             {topicId, author, replyTo >= 0 ? ids.at(replyTo) : 0,
                              c.value(QStringLiteral("text")).toString(),
                              afterTopic(topicMs, int(ids.size()), now)});
    }
    return true;
}

} // namespace

bool seedBoardsFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    try {
        SQLite::Database& db = store.database();
        ensureSchema(db);
        // Every early return below rolls back what was written, covers included. That matters for
        // the next start: any stored topic marks the state as already seeded, so a half-filled one
        // would never be completed.
        SQLite::Transaction transaction(db);
        // Covers a manager changed in a kept state stay as they were changed.
        SQLite::Statement cover(db, "INSERT OR IGNORE INTO board_covers (forum_id, url) "
                                    "VALUES (?, ?)");
        for (const QJsonValue& value : fixture.value(QStringLiteral("classes")).toArray()) {
            const QJsonObject c = value.toObject();
            if (!c.contains(QStringLiteral("cover")))
                continue;
            // SQLite accepts new bindings only after a statement that has run is reset.
            cover.reset();
            cover.bind(1, std::int64_t(c.value(QStringLiteral("id")).toInteger()));
            cover.bind(2, utf8(c.value(QStringLiteral("cover")).toString()));
            cover.exec();
        }
        // A kept state already has its topics. Its later comments that a previous start
        // scheduled but ended before posting wait for the next sign-in again.
        if (db.execAndGet("SELECT COUNT(*) FROM board_topics").getInt64() > 0) {
            // Timers do not outlive the process, so a mark left from an earlier start would keep
            // its comment from ever being posted. Rows that were posted are already deleted and
            // cannot come back this way.
            db.exec("UPDATE board_later_comments SET scheduled = 0");
            transaction.commit();
            return true;
        }
        // Read once, so that all ages and the limit in afterTopic refer to the same moment.
        const qint64 now = nowMs();
        for (const QJsonValue& value : fixture.value(QStringLiteral("boardTopics")).toArray()) {
            const QJsonObject t = value.toObject();
            // Hides DevSupport::text inside this loop: here it reads a string from the fixture's
            // topic, with an empty one for a missing key.
            const auto text = [&t](const char* key) {
                return t.value(QLatin1String(key)).toString();
            };
            NewTopic topic;
            topic.forumId = t.value(QStringLiteral("class")).toInteger();
            topic.author = t.value(QStringLiteral("from")).toInteger();
            topic.type = t.value(QStringLiteral("type")).toInt(1);
            topic.content = text("text");
            topic.title = text("title");
            topic.filetype = t.value(QStringLiteral("filetype")).toInt();
            topic.fileformat = text("fileformat");
            topic.url = text("url");
            // The fixture gives ages, not dates, so topics look recent whenever the state is
            // created: 90 minutes ago is now minus 5,400,000 ms.
            topic.timeMs = now - t.value(QStringLiteral("minutesAgo")).toInteger() * 60000;
            // One topic by an account outside the class fails the whole seeding, and the error
            // names both ids.
            if (!store.isClassMember(topic.author, topic.forumId)) {
                if (error)
                    *error = QStringLiteral("boardTopics: account %1 is no member of class %2")
                                 .arg(topic.author)
                                 .arg(topic.forumId);
                return false;
            }
            const qint64 topicId = insertTopic(db, topic);
            // The service does not scale pictures: a picture is its own thumbnail.
            int position = 0;
            for (const QJsonValue& picture : t.value(QStringLiteral("pictures")).toArray()) {
                insertPicture(db, topicId, position, picture.toString(), picture.toString());
                ++position;
            }
            if (!seedComments(store, topicId, topic.timeMs,
                              t.value(QStringLiteral("comments")).toArray(), now, error))
                return false;
            // A person listed twice under "likes" is stored once, with the earlier time, while the
            // step still advances for the repeated entry.
            SQLite::Statement like(db, "INSERT OR IGNORE INTO board_likes (topic_id, author, "
                                       "time_ms) VALUES (?, ?, ?)");
            int step = 0;
            for (const QJsonValue& liker : t.value(QStringLiteral("likes")).toArray()) {
                like.reset();
                like.bind(1, std::int64_t(topicId));
                like.bind(2, std::int64_t(liker.toInteger()));
                like.bind(3, std::int64_t(afterTopic(topic.timeMs, step++, now)));
                like.exec();
            }
            const QJsonObject later = t.value(QStringLiteral("laterComment")).toObject();
            // A missing key reads as an empty object, so most topics simply have no later comment.
            if (!later.isEmpty()) {
                SQLite::Statement keep(db, R"(INSERT INTO board_later_comments (topic_id, author,
                    content, delay_ms) VALUES (?, ?, ?, ?))");
                keep.bind(1, std::int64_t(topicId));
                keep.bind(2, std::int64_t(later.value(QStringLiteral("from")).toInteger()));
                keep.bind(3, utf8(later.value(QStringLiteral("text")).toString()));
                // The fixture gives seconds; the column and the timer work in milliseconds.
                keep.bind(4, std::int64_t(
                                 later.value(QStringLiteral("afterSignInSeconds")).toInteger()
                                 * 1000));
                keep.exec();
            }
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        // The transaction was declared inside the try block, so it has already rolled back when
        // this runs.
        if (error)
            *error = QStringLiteral("boardTopics: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Schedules the comments that are to appear on this user's topics some time after they sign in, so
// that the user can watch a notice arrive. Only topics written by the user count, and only
// comments without a timer in this start.
void postLaterComments(DevTcpService& service, qint64 userId)
{
    SQLite::Database& db = service.store().database();
    ensureSchema(db);
    SQLite::Statement q(db, R"(SELECT l.id, l.topic_id, l.author, l.content, l.delay_ms
        FROM board_later_comments l JOIN board_topics t ON t.id = l.topic_id
        WHERE t.author = ? AND l.scheduled = 0 ORDER BY l.id)");
    q.bind(1, std::int64_t(userId));
    SQLite::Statement scheduled(db, "UPDATE board_later_comments SET scheduled = 1 WHERE id = ?");
    while (q.executeStep()) {
        // Scheduled once per start: a sign-in on another connection waits for nothing; a comment
        // is kept until it is posted, so a start that ends first leaves it to the next one.
        const qint64 laterId = q.getColumn(0).getInt64();
        // The mark is set before the timer is started, so another sign-in during the delay finds
        // the row taken and does not post the comment twice.
        scheduled.reset();
        scheduled.bind(1, std::int64_t(laterId));
        scheduled.exec();
        // The time stays 0 for now; the moment of posting is what counts, not that of scheduling.
        NewComment comment{q.getColumn(1).getInt64(), q.getColumn(2).getInt64(), 0,
                           text(q.getColumn(3)), 0};
        // The service is the timer's context object, so the callback does not run once the service
        // is destroyed, which the captured reference relies on. Comment and id are captured by
        // value because the row and the locals are gone by then.
        QTimer::singleShot(q.getColumn(4).getInt64(), &service,
                           [&service, comment, laterId]() mutable {
            SQLite::Database& db = service.store().database();
            comment.timeMs = nowMs();
            // The insertion is an argument, so it is finished before the notice is built, and the
            // notice can carry the new id.
            tellOfComment(service, comment, insertComment(db, comment));
            // Removed only after the comment is stored, so a process that ends during the delay
            // still has the row for the next start.
            SQLite::Statement posted(db, "DELETE FROM board_later_comments WHERE id = ?");
            posted.bind(1, std::int64_t(laterId));
            posted.exec();
        });
    }
}

void postSharedTopic(DevTcpService& service, const QJsonObject& share)
{
    // Reads string values only: a missing key or a JSON number gives an empty string, so the ids
    // must arrive as strings.
    const auto field = [&share](const char* key) { return share.value(QLatin1String(key)).toString(); };
    const qint64 userId = field("userId").toLongLong();
    SQLite::Database& db = service.store().database();
    ensureSchema(db);
    // A list such as "12, 15," reaches boards 12 and 15: empty parts are skipped and spaces
    // trimmed. A part that is no number becomes 0 and then has to pass the membership test like
    // any other id.
    for (const QString& board : field("forumId").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        NewTopic topic;
        topic.forumId = board.trimmed().toLongLong();
        // A share reaches only the boards of the sharer's own classes.
        if (!service.store().isClassMember(userId, topic.forumId))
            continue;
        topic.author = userId;
        // Every type other than "appShare" counts as a public page.
        topic.type = field("type") == QLatin1String("appShare") ? kAppShareTopic : kPublicShareTopic;
        topic.content = field("content");
        topic.title = field("title");
        topic.url = field("url");
        topic.timeMs = nowMs();
        // Each board gets a topic and an id of its own, so deleting or liking the share on one
        // board leaves the others as they are. The insertion runs before the members are told.
        tellMembersOfTopic(service, topic.forumId, insertTopic(db, topic), userId);
    }
}

QString keepReceivedFile(DevStore& store, const QString& stem, const QString& suffix,
                         const QByteArray& bytes)
{
    // Unlike keepFile, this leaves the stem to the caller, so using the same stem and suffix again
    // replaces the earlier file under an unchanged path.
    SQLite::Database& db = store.database();
    ensureSchema(db);
    return storeFile(db, stem, suffix, bytes);
}

// Ties each request code to its reply code and handler. The handlers query their tables without
// creating them, so a new one has to be wrapped with ensureSchema in the same way. The reply code
// given here should be the one the handler itself sends.
void registerBoardCommands(DevCommandTable& table)
{
    table.add(0x4101, kForumListReply, withSchema(ensureSchema, forumList));
    table.add(0x4103, kBrowseReply, withSchema(ensureSchema, browse));
    table.add(0x4115, kHomepageReply, withSchema(ensureSchema, homepage));
    table.add(0x4121, kGetTopicReply, withSchema(ensureSchema, getTopics));
    table.add(0x4105, kPublishTopicReply, withSchema(ensureSchema, publishTopic));
    table.add(0x4107, kPublishCommentReply, withSchema(ensureSchema, publishComment));
    table.add(0x4109, kLikeReply, withSchema(ensureSchema, like));
    table.add(0x4131, kCancelLikeReply, withSchema(ensureSchema, cancelLike));
    table.add(0x4111, kDeleteTopicReply, withSchema(ensureSchema, deleteTopic));
    table.add(0x4113, kDeleteCommentReply, withSchema(ensureSchema, deleteComment));
    table.add(0x4117, kBoardCoverReply, withSchema(ensureSchema, boardCover));
    table.add(0x4125, kHomepageCoverReply, withSchema(ensureSchema, homepageCover));
    table.add(0x1259, kTopicCountReply, withSchema(ensureSchema, topicCount));
}

} // namespace falen::devserver
