#include "devserver/commands/BoardCommands.h"

#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/DevCommandSupport.h"
#include "devserver/http/DevHttpService.h"
#include "foundation/QEVEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>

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
constexpr qint16 kCommentNotice = 0x4127;
constexpr qint16 kTopicNotice = 0x4128;
constexpr qint16 kBannedWord = 3;
constexpr int kBrowsePage = 20;
constexpr int kNewer = 1;
constexpr int kSyncChanged = 1;
constexpr int kSyncDeleted = 2;
constexpr qint32 kRoleMember = 1;
constexpr qint32 kRoleManager = 2;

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
    )");
}

qint64 nowMs()
{
    return QEVClock::currentMSecsSinceEpoch();
}

// A picture the service received, kept in its state and served over HTTP. The stored address is
// the path alone: the HTTP side's port is known only at each start (DevTcpService::httpAddress).
QString keepFile(SQLite::Database& db, const QString& stem, const QString& suffix,
                 const QByteArray& bytes)
{
    // The suffix comes from the client; only a plain one becomes part of a name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString name = stem + QLatin1Char('.')
        + (plain.match(suffix).hasMatch() ? suffix.toLower() : QStringLiteral("bin"));
    SQLite::Statement q(db, "REPLACE INTO board_files (name, bytes) VALUES (?, ?)");
    q.bind(1, utf8(name));
    q.bind(2, bytes.constData(), int(bytes.size()));
    q.exec();
    return QString::fromLatin1(DevHttpService::kBoardFilesPath) + name;
}

// The board a topic was posted on (also a deleted one's), or none for an unknown topic.
std::optional<qint64> topicBoard(SQLite::Database& db, qint64 topicId)
{
    SQLite::Statement q(db, "SELECT forum_id FROM board_topics WHERE id = ?");
    q.bind(1, std::int64_t(topicId));
    if (!q.executeStep())
        return std::nullopt;
    return q.getColumn(0).getInt64();
}

struct TopicState {
    qint64 id = 0;
    bool deleted = false;
};

// Topic change records: id, SyncOperation, then the comment changes.
void appendTopicChanges(SQLite::Database& db, QEVMessagePacket& reply,
                        const QList<TopicState>& topics)
{
    SQLite::Statement comments(
        db, "SELECT id, deleted FROM board_comments WHERE topic_id = ? ORDER BY id");
    reply.appendByte(int(topics.size()));
    for (const TopicState& topic : topics) {
        reply.appendLong(topic.id);
        reply.appendByte(topic.deleted ? kSyncDeleted : kSyncChanged);
        QEVMessagePacket changes;
        qint32 changeCount = 0;
        comments.reset();
        comments.bind(1, std::int64_t(topic.id));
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
    while (topics.size() < kBrowsePage && q.executeStep()) {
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
    return mode == kNewer ? "id >= ? ORDER BY id DESC" : "id < ? ORDER BY id DESC";
}

qint64 anchorOf(int mode, qint64 topicId)
{
    return mode != kNewer && topicId <= 0 ? std::numeric_limits<qint64>::max() : topicId;
}

// The signed-in user's boards: one per class, with its cover and the user's role on it.
void forumList(DevSession& session, QEVMessagePacket&)
{
    if (!requireSignIn(session, kForumListReply))
        return;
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
        boards.appendLong(0); // the last post is not kept here
        boards.appendUTF8String(QString());
        boards.appendUTF8String(QString());
        boards.appendUTF8String(QString());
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
    const int mode = request.readByte();
    const qint64 anchor = anchorOf(mode, request.readLong());
    if (!requireSignIn(session, kBrowseReply) || !requireClassMember(session, forumId, kBrowseReply))
        return;
    SQLite::Database& db = session.store().database();
    SQLite::Statement q(db, std::string("SELECT id, deleted, forum_id FROM board_topics "
                                        "WHERE forum_id = ? AND ")
                                + topicRange(mode));
    q.bind(1, std::int64_t(forumId));
    q.bind(2, std::int64_t(anchor));
    QEVMessagePacket reply = DevSession::reply(kBrowseReply);
    reply.appendByte(mode);
    appendTopicChanges(db, reply, topicPage(q, {}));
    session.send(std::move(reply));
}

void homepage(DevSession& session, QEVMessagePacket& request)
{
    QSet<qint64> forums;
    for (qint32 n = request.readInt(); n > 0; --n)
        forums.insert(request.readLong());
    const int mode = request.readByte();
    const qint64 anchor = anchorOf(mode, request.readLong());
    const qint64 userId = request.readLong();
    if (!requireSignIn(session, kHomepageReply))
        return;
    // A home page shows the person's topics on the viewer's own boards only.
    for (const qint64 forum : forums) {
        if (!requireClassMember(session, forum, kHomepageReply))
            return;
    }
    QEVMessagePacket reply = DevSession::reply(kHomepageReply);
    reply.appendByte(mode);
    SQLite::Database& db = session.store().database();
    if (forums.isEmpty()) {
        reply.appendByte(0);
    } else {
        SQLite::Statement q(db, std::string("SELECT id, deleted, forum_id FROM board_topics "
                                            "WHERE author = ? AND ")
                                    + topicRange(mode));
        q.bind(1, std::int64_t(userId));
        q.bind(2, std::int64_t(anchor));
        appendTopicChanges(db, reply, topicPage(q, forums));
    }
    session.send(std::move(reply));
}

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
    QEVMessagePacket pictureBody;
    int pictureCount = 0;
    while (pictures.executeStep()) {
        ++pictureCount;
        pictureBody.appendUTF8String(session.service().httpAddress(text(pictures.getColumn(0))));
        pictureBody.appendUTF8String(session.service().httpAddress(text(pictures.getColumn(1))));
    }
    out.appendByte(pictureCount);
    out.appendData(pictureBody.data());
    out.appendUTF8String(DevSupport::boardTime(topic.getColumn(3).getInt64()));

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

    out.appendLong(topic.getColumn(4).getInt64());
    out.appendUTF8String(text(topic.getColumn(5)));
    out.appendInt(topic.getColumn(6).getInt());
    out.appendUTF8String(text(topic.getColumn(7)));
    out.appendUTF8String(text(topic.getColumn(8)));
    return true;
}

void getTopics(DevSession& session, QEVMessagePacket& request)
{
    const int count = request.readByte();
    QList<qint64> ids;
    int mode = 0;
    if (count > 0) {
        mode = request.readByte();
        for (int i = 0; i < count; ++i)
            ids << request.readLong();
    }
    if (!requireSignIn(session, kGetTopicReply))
        return;
    for (const qint64 id : ids) {
        const std::optional<qint64> board = topicBoard(session.store().database(), id);
        if (board && !requireClassMember(session, *board, kGetTopicReply))
            return;
    }
    QEVMessagePacket records;
    int found = 0;
    for (const qint64 id : ids)
        found += appendFullTopic(session, records, id) ? 1 : 0;
    QEVMessagePacket reply = DevSession::reply(kGetTopicReply);
    reply.appendByte(found);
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
    for (qint32 n = request.readInt(); n > 0; --n)
        suffixes << request.readUTF8String();
    QList<QByteArray> pictures;
    for (qint32 n = request.readInt(); n > 0; --n)
        pictures << request.readData(request.readInt());
    if (!requireSignIn(session, kPublishTopicReply)
        || !requireClassMember(session, forumId, kPublishTopicReply))
        return;
    if (DevSupport::containsBannedWord(session, content)) {
        session.send(DevSession::failure(kPublishTopicReply, kBannedWord,
                                         QStringLiteral("内容包含敏感词")));
        return;
    }
    SQLite::Database& db = session.store().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, R"(INSERT INTO board_topics (forum_id, author, type, content,
        time_ms) VALUES (?, ?, ?, ?, ?))");
    insert.bind(1, std::int64_t(forumId));
    insert.bind(2, std::int64_t(session.userId()));
    insert.bind(3, type);
    insert.bind(4, utf8(content));
    insert.bind(5, std::int64_t(nowMs()));
    insert.exec();
    const qint64 topicId = db.getLastInsertRowid();
    SQLite::Statement picture(db, R"(INSERT INTO board_pictures (topic_id, position, thumb,
        full_url) VALUES (?, ?, ?, ?))");
    for (int i = 0; i < pictures.size(); ++i) {
        const QString suffix = suffixes.value(i, QStringLiteral("webp"));
        const QString stem = QStringLiteral("%1-%2").arg(topicId).arg(i);
        picture.reset();
        picture.bind(1, std::int64_t(topicId));
        picture.bind(2, i);
        picture.bind(3, utf8(keepFile(db, QStringLiteral("thumb-") + stem, suffix, pictures.at(i))));
        picture.bind(4, utf8(keepFile(db, QStringLiteral("picture-") + stem, suffix,
                                      pictures.at(i))));
        picture.exec();
    }
    transaction.commit();
    session.send(DevSession::reply(kPublishTopicReply));

    QEVMessagePacket notice = DevSession::reply(kTopicNotice);
    notice.appendLong(forumId);
    notice.appendLong(topicId);
    for (const qint64 member : session.store().classMembers(forumId)) {
        if (member != session.userId())
            deliverBoardNotice(session.service(), member, notice, topicId);
    }
}

void publishComment(DevSession& session, QEVMessagePacket& request)
{
    request.readLong(); // board: the topic's own counts
    const qint64 topicId = request.readLong();
    const qint64 repliedId = request.readLong();
    const QString content = request.readUTF8String();
    if (!requireSignIn(session, kPublishCommentReply))
        return;
    SQLite::Database& db = session.store().database();
    SQLite::Statement topic(db,
                            "SELECT author, content, forum_id FROM board_topics WHERE id = ?");
    topic.bind(1, std::int64_t(topicId));
    if (!topic.executeStep()) {
        session.send(DevSession::failure(kPublishCommentReply, 1, QStringLiteral("帖子不存在")));
        return;
    }
    const qint64 forumId = topic.getColumn(2).getInt64();
    if (!requireClassMember(session, forumId, kPublishCommentReply))
        return;
    if (DevSupport::containsBannedWord(session, content)) {
        session.send(DevSession::failure(kPublishCommentReply, kBannedWord,
                                         QStringLiteral("内容包含敏感词")));
        return;
    }
    const qint64 topicAuthor = topic.getColumn(0).getInt64();
    const QString topicText = text(topic.getColumn(1));
    qint64 replier = 0;
    if (repliedId > 0) {
        SQLite::Statement replied(db, "SELECT author FROM board_comments WHERE id = ?");
        replied.bind(1, std::int64_t(repliedId));
        if (replied.executeStep())
            replier = replied.getColumn(0).getInt64();
    }
    const qint64 time = nowMs();
    SQLite::Statement insert(db, R"(INSERT INTO board_comments (topic_id, author, reply_id,
        replier, content, time_ms) VALUES (?, ?, ?, ?, ?, ?))");
    insert.bind(1, std::int64_t(topicId));
    insert.bind(2, std::int64_t(session.userId()));
    insert.bind(3, std::int64_t(repliedId));
    insert.bind(4, std::int64_t(replier));
    insert.bind(5, utf8(content));
    insert.bind(6, std::int64_t(time));
    insert.exec();
    const qint64 commentId = db.getLastInsertRowid();
    QEVMessagePacket reply = DevSession::reply(kPublishCommentReply);
    reply.appendLong(commentId);
    session.send(std::move(reply));

    SQLite::Statement firstPicture(db, R"(SELECT thumb FROM board_pictures WHERE topic_id = ?
        ORDER BY position LIMIT 1)");
    firstPicture.bind(1, std::int64_t(topicId));
    const bool withPicture = firstPicture.executeStep();
    const qint64 noticeOwner = replier ? replier : topicAuthor;
    QEVMessagePacket notice = DevSession::reply(kCommentNotice);
    notice.appendLong(session.userId());
    notice.appendUTF8String(DevSupport::userName(session, session.userId()));
    notice.appendUTF8String(DevSupport::userAvatar(session, session.userId()));
    notice.appendLong(forumId);
    notice.appendLong(topicId);
    notice.appendByte(withPicture ? 1 : 0);
    notice.appendUTF8String(withPicture
                                ? session.service().httpAddress(text(firstPicture.getColumn(0)))
                                : topicText);
    notice.appendLong(repliedId);
    notice.appendLong(noticeOwner);
    notice.appendUTF8String(DevSupport::userName(session, noticeOwner));
    notice.appendLong(commentId);
    notice.appendUTF8String(content);
    notice.appendLong(time);
    QList<qint64> told{topicAuthor};
    if (replier && replier != topicAuthor)
        told << replier;
    for (const qint64 userId : told) {
        if (userId != session.userId())
            deliverBoardNotice(session.service(), userId, notice, commentId);
    }
}

void like(DevSession& session, QEVMessagePacket& request)
{
    request.readLong(); // board: the topic's own counts
    const qint64 topicId = request.readLong();
    if (!requireSignIn(session, kLikeReply))
        return;
    const std::optional<qint64> board = topicBoard(session.store().database(), topicId);
    if (!board) {
        session.send(DevSession::failure(kLikeReply, 1, QStringLiteral("帖子不存在")));
        return;
    }
    if (!requireClassMember(session, *board, kLikeReply))
        return;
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
    if (!requireSignIn(session, kCancelLikeReply))
        return;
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
    if (!requireSignIn(session, reply))
        return;
    SQLite::Database& db = session.store().database();
    SQLite::Statement owner(db, boardOf);
    owner.bind(1, std::int64_t(id));
    if (!owner.executeStep()) {
        session.send(DevSession::failure(reply, 1, QStringLiteral("内容不存在")));
        return;
    }
    const qint64 author = owner.getColumn(0).getInt64();
    const qint64 board = owner.getColumn(1).getInt64();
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
    deleteOwned(session, request.readLong(),
                "SELECT author, forum_id FROM board_topics WHERE id = ? AND deleted = 0",
                "UPDATE board_topics SET deleted = 1 WHERE id = ?", kDeleteTopicReply);
}

void deleteComment(DevSession& session, QEVMessagePacket& request)
{
    deleteOwned(session, request.readLong(), R"(SELECT c.author, t.forum_id FROM board_comments c
        JOIN board_topics t ON t.id = c.topic_id WHERE c.id = ? AND c.deleted = 0)",
                "UPDATE board_comments SET deleted = 1 WHERE id = ?", kDeleteCommentReply);
}

// A cover picture: its suffix and bytes, kept under a name of its own for every change, so that
// a client never shows an earlier picture it cached under the same address.
QString keepCover(DevSession& session, QEVMessagePacket& request, const QString& kind, qint64 id)
{
    const QString suffix = request.readUTF8String();
    const qint32 length = request.readInt();
    const QByteArray bytes = length > 0 ? request.readData(length) : QByteArray();
    return keepFile(session.store().database(),
                    QStringLiteral("%1-%2-%3").arg(kind).arg(id).arg(nowMs()), suffix, bytes);
}

void boardCover(DevSession& session, QEVMessagePacket& request)
{
    const qint64 forumId = request.readLong();
    if (!requireSignIn(session, kBoardCoverReply)
        || !requireClassMember(session, forumId, kBoardCoverReply))
        return;
    if (!session.store().isClassManager(session.userId(), forumId)) {
        DevSupport::refuse(session, kBoardCoverReply);
        return;
    }
    const QString address = keepCover(session, request, QStringLiteral("cover"), forumId);
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO board_covers (forum_id, url) VALUES (?, ?)");
    q.bind(1, std::int64_t(forumId));
    q.bind(2, utf8(address));
    q.exec();
    session.send(DevSession::reply(kBoardCoverReply));
}

void homepageCover(DevSession& session, QEVMessagePacket& request)
{
    if (!requireSignIn(session, kHomepageCoverReply))
        return;
    const QString address =
        keepCover(session, request, QStringLiteral("homepage"), session.userId());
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
    if (!requireSignIn(session, kTopicCountReply))
        return;
    // Topics on boards the viewer cannot see are not counted.
    SQLite::Statement q(session.store().database(), R"(SELECT COUNT(*) FROM board_topics
        WHERE author = ? AND deleted = 0 AND forum_id IN
        (SELECT class_id FROM user_classes WHERE user_id = ?))");
    q.bind(1, std::int64_t(userId));
    q.bind(2, std::int64_t(session.userId()));
    q.executeStep();
    QEVMessagePacket reply = DevSession::reply(kTopicCountReply);
    reply.appendLong(userId);
    reply.appendInt(q.getColumn(0).getInt());
    session.send(std::move(reply));
}

} // namespace

std::optional<QByteArray> boardFile(DevStore& store, const QString& name)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    SQLite::Statement q(db, "SELECT bytes FROM board_files WHERE name = ?");
    q.bind(1, utf8(name));
    if (!q.executeStep())
        return std::nullopt;
    const SQLite::Column bytes = q.getColumn(0);
    return QByteArray(static_cast<const char*>(bytes.getBlob()), bytes.getBytes());
}

bool seedBoardsFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    const QJsonArray topics = fixture.value(QStringLiteral("boardTopics")).toArray();
    if (topics.isEmpty())
        return true;
    try {
        SQLite::Database& db = store.database();
        ensureSchema(db);
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, R"(INSERT INTO board_topics (forum_id, author, type, content,
            title, filetype, fileformat, url, time_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        for (const QJsonValue& value : topics) {
            const QJsonObject topic = value.toObject();
            const auto text = [&topic](const char* key) {
                return utf8(topic.value(QLatin1String(key)).toString());
            };
            insert.reset();
            insert.bind(1, std::int64_t(topic.value(QStringLiteral("class")).toInteger()));
            insert.bind(2, std::int64_t(topic.value(QStringLiteral("from")).toInteger()));
            insert.bind(3, topic.value(QStringLiteral("type")).toInt(1));
            insert.bind(4, text("text"));
            insert.bind(5, text("title"));
            insert.bind(6, topic.value(QStringLiteral("filetype")).toInt());
            insert.bind(7, text("fileformat"));
            insert.bind(8, text("url"));
            insert.bind(9, std::int64_t(nowMs()
                                        - topic.value(QStringLiteral("minutesAgo")).toInteger()
                                              * 60000));
            insert.exec();
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        if (error)
            *error = QStringLiteral("boardTopics: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QString keepReceivedFile(DevStore& store, const QString& stem, const QString& suffix,
                         const QByteArray& bytes)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    return keepFile(db, stem, suffix, bytes);
}

void registerBoardCommands(DevCommandTable& table)
{
    table.add(0x4101, withSchema(ensureSchema, forumList));
    table.add(0x4103, withSchema(ensureSchema, browse));
    table.add(0x4115, withSchema(ensureSchema, homepage));
    table.add(0x4121, withSchema(ensureSchema, getTopics));
    table.add(0x4105, withSchema(ensureSchema, publishTopic));
    table.add(0x4107, withSchema(ensureSchema, publishComment));
    table.add(0x4109, withSchema(ensureSchema, like));
    table.add(0x4131, withSchema(ensureSchema, cancelLike));
    table.add(0x4111, withSchema(ensureSchema, deleteTopic));
    table.add(0x4113, withSchema(ensureSchema, deleteComment));
    table.add(0x4117, withSchema(ensureSchema, boardCover));
    table.add(0x4125, withSchema(ensureSchema, homepageCover));
    table.add(0x1259, withSchema(ensureSchema, topicCount));
}

} // namespace falen::devserver
