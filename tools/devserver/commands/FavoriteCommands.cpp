/*
 * Keeps the items each user has saved in one table and serves them page by page. Every handler
 * reads its whole request and checks its end and the sign-in before it touches the database. The
 * statements carry the signed-in user's id as owner, which keeps one user's items out of another's
 * reach.
 */
#include "devserver/commands/FavoriteCommands.h"

#include "devserver/commands/DevCommandSupport.h"
#include "foundation/QEVEnvironment.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <limits>

namespace falen::devserver {

namespace {

using DevSupport::requireSignIn;
using DevSupport::text;
using DevSupport::utf8;
using DevSupport::withSchema;

// Wire facts shared with the client.
constexpr qint16 kListReply = 0x1272;
constexpr qint16 kAddReply = 0x1274;
constexpr qint16 kDeleteReply = 0x1276;
// The largest value of a signed byte; the reply carries its record count in a single byte.
constexpr int kMaxPage = 127;

// Runs before each request of this group, so every statement has to tolerate being repeated. The
// index matches the page query: one owner, a range of ids, in id order.
void ensureSchema(SQLite::Database& db)
{
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS favorites (id INTEGER PRIMARY KEY AUTOINCREMENT,
            owner INTEGER NOT NULL, author_id INTEGER NOT NULL, author_name TEXT NOT NULL,
            type INTEGER NOT NULL, content TEXT NOT NULL, time_ms INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS favorites_owner ON favorites (owner, id);
    )");
}

void list(DevSession& session, QEVMessagePacket& request)
{
    const qint64 cursor = request.readLong();
    // A negative size becomes 0 and gives an empty page. SQLite would take a negative LIMIT as no
    // limit at all.
    const int pageSize = qBound(0, int(request.readByte()), kMaxPage);
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kListReply))
        return;
    // Newest first; a cursor names the smallest id the client holds.
    SQLite::Statement q(session.store().database(), R"(SELECT id, author_id, author_name, type,
        content, time_ms FROM favorites WHERE owner = ? AND id < ? ORDER BY id DESC LIMIT ?)");
    q.bind(1, std::int64_t(session.userId()));
    // With ids 9, 7 and 4 stored, cursor 7 gives a page starting at 4, while cursor 0 starts at 9.
    q.bind(2, std::int64_t(cursor > 0 ? cursor : std::numeric_limits<qint64>::max()));
    q.bind(3, pageSize);
    // The count precedes the records in the reply but is known only after the last row, so the
    // records are gathered in a packet of their own.
    QEVMessagePacket records;
    int count = 0;
    while (q.executeStep()) {
        ++count;
        const qint64 author = q.getColumn(1).getInt64();
        records.appendLong(q.getColumn(0).getInt64());
        records.appendLong(author);
        records.appendUTF8String(text(q.getColumn(2)));
        records.appendByte(q.getColumn(3).getInt());
        records.appendUTF8String(text(q.getColumn(4)));
        records.appendLong(q.getColumn(5).getInt64());
        // The avatar is looked up now, whereas the author's name is the copy stored when the item
        // was saved.
        records.appendUTF8String(DevSupport::userAvatar(session, author));
    }
    QEVMessagePacket reply = DevSession::reply(kListReply);
    reply.appendByte(count);
    reply.appendData(records.data());
    session.send(std::move(reply));
}

void add(DevSession& session, QEVMessagePacket& request)
{
    const qint64 authorId = request.readLong();
    const QString authorName = request.readUTF8String();
    const int type = request.readByte();
    const QString content = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kAddReply))
        return;
    SQLite::Database& db = session.store().database();
    // The same item saved again (same author, kind and content) is answered with id 0 and
    // stored once only.
    SQLite::Statement held(db, R"(SELECT 1 FROM favorites WHERE owner = ? AND author_id = ?
        AND type = ? AND content = ? LIMIT 1)");
    held.bind(1, std::int64_t(session.userId()));
    held.bind(2, std::int64_t(authorId));
    held.bind(3, type);
    held.bind(4, utf8(content));
    // The author's name is not compared, so an item saved under a changed name still counts as the
    // same. Real ids start at 1, which leaves 0 free for this answer.
    if (held.executeStep()) {
        QEVMessagePacket reply = DevSession::reply(kAddReply);
        reply.appendLong(0);
        session.send(std::move(reply));
        return;
    }
    SQLite::Statement q(db, R"(INSERT INTO favorites (owner, author_id, author_name, type, content,
        time_ms) VALUES (?, ?, ?, ?, ?, ?))");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, std::int64_t(authorId));
    q.bind(3, utf8(authorName));
    q.bind(4, type);
    q.bind(5, utf8(content));
    q.bind(6, std::int64_t(QEVClock::currentMSecsSinceEpoch()));
    q.exec();
    QEVMessagePacket reply = DevSession::reply(kAddReply);
    // Has to be read before anything else is inserted on this connection, as it gives the id of
    // the latest insert.
    reply.appendLong(db.getLastInsertRowid());
    session.send(std::move(reply));
}

void remove(DevSession& session, QEVMessagePacket& request)
{
    QList<qint64> ids;
    // A count of zero or less reads no ids, and the request still gets its reply.
    for (qint32 n = request.readInt(); n > 0; --n)
        ids << request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kDeleteReply))
        return;
    SQLite::Database& db = session.store().database();
    // The ids are deleted together or not at all: if a statement throws, the transaction is rolled
    // back when it goes out of scope.
    SQLite::Transaction transaction(db);
    SQLite::Statement q(db, "DELETE FROM favorites WHERE id = ? AND owner = ?");
    for (const qint64 id : ids) {
        // SQLite accepts new values only on a statement that has been reset after its last run.
        q.reset();
        q.bind(1, std::int64_t(id));
        q.bind(2, std::int64_t(session.userId()));
        q.exec();
    }
    transaction.commit();
    session.send(DevSession::reply(kDeleteReply));
}

} // namespace

void registerFavoriteCommands(DevCommandTable& table)
{
    table.add(0x1271, kListReply, withSchema(ensureSchema, list));
    table.add(0x1273, kAddReply, withSchema(ensureSchema, add));
    table.add(0x1275, kDeleteReply, withSchema(ensureSchema, remove));
}

} // namespace falen::devserver
