/*
 * Handles what follows a message (quick replies, the status of its copies, deletion from the
 * history) and a school master's notices to a school. Requests are read to their end and the
 * sign-in checked before anything is stored or answered. Quick replies and the status build on the
 * chat tables, which may not exist yet, so both look for them first. A new notice is stored,
 * confirmed to its author and then pushed to members who are online; the others can find it
 * through the notice pages. The fixture seeding fills the same tables those pages read.
 */
#include "devserver/commands/NoticeCommands.h"

#include "devserver/commands/ChatCommands.h"
#include "devserver/commands/DevCommandSupport.h"
#include "devserver/commands/DevWire.h"
#include "foundation/QEVEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <SQLiteCpp/SQLiteCpp.h>

#include <limits>

namespace falen::devserver {

namespace {

using DevSupport::pushToUser;
using DevSupport::requireSignIn;
using DevSupport::text;
using DevSupport::utf8;
using DevSupport::withSchema;

// Wire facts shared with the client.
constexpr qint16 kQuickReplyReply = 0x2117;
constexpr qint16 kRepliedPush = 0x2118;
constexpr qint16 kMassStatusReply = 0x211A;
constexpr qint16 kDeleteReply = 0x211C;
constexpr qint16 kSendNoticeReply = 0x6104;
constexpr qint16 kNoticePush = 0x6107;
constexpr qint16 kReceivedNoticesReply = 0x6106;
constexpr qint16 kSentNoticesReply = 0x6110;
constexpr qint16 kAppMessagePush = 0x7101;
constexpr qint16 kCloudPreviewPush = 0x2115;
// A copy in this state or a higher one is reported as received by massStatus.
constexpr int kReceivedState = 4;
// In this mode noticePage ignores the anchor and starts at the newest notice.
constexpr int kNewestPage = 1;
constexpr int kMaxPage = 127;
// Differs from the 1 of the other refusals, since the text of this failure is the list of banned
// words and not a sentence.
constexpr qint16 kBannedWordResult = 3;

void ensureSchema(SQLite::Database& db)
{
    // deleteHistory writes to deleted_history and deleted_sessions, which the statements below do
    // not create.
    ensureDeletionRecords(db);
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS admin_notices (id INTEGER PRIMARY KEY AUTOINCREMENT,
            school_id INTEGER NOT NULL, author INTEGER NOT NULL, content TEXT NOT NULL,
            receivers TEXT NOT NULL, time_ms INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS admin_notice_pictures (notice_id INTEGER NOT NULL,
            position INTEGER NOT NULL, thumb TEXT NOT NULL, full TEXT NOT NULL,
            PRIMARY KEY (notice_id, position));
    )");
}

// Stores the receiver's answer to a message and tells the message's sender. The request names the
// receiver's own copy, and the sender is found by going from that copy to the message.
void quickReply(DevSession& session, QEVMessagePacket& request)
{
    const qint64 copyId = request.readLong();
    // Serves only as a flag here: any value but 0 means that a string follows, which brings its
    // own length.
    const int length = request.readByte();
    const QString content = length != 0 ? request.readUTF8String() : QString();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kQuickReplyReply))
        return;
    SQLite::Database& db = session.store().database();
    qint64 sender = 0;
    // Preparing a query on a missing table would throw. Skipping it leaves the sender at 0, so the
    // user is told that the message does not exist.
    if (db.tableExists("chat_copies")) {
        // The receiver condition makes another user's copy look the same as an unknown one.
        SQLite::Statement q(db, R"(SELECT m.sender FROM chat_copies c JOIN chat_messages m
            ON m.id = c.message_id WHERE c.id = ? AND c.receiver = ?)");
        q.bind(1, std::int64_t(copyId));
        q.bind(2, std::int64_t(session.userId()));
        if (q.executeStep())
            sender = q.getColumn(0).getInt64();
    }
    if (sender == 0) {
        session.send(DevSession::failure(kQuickReplyReply, 1, QStringLiteral("消息不存在")));
        return;
    }
    keepQuickReply(db, copyId, content);
    QEVMessagePacket reply = DevSession::reply(kQuickReplyReply);
    reply.appendLong(copyId);
    session.send(std::move(reply));
    // The push has no body, so it does not say which message was answered; the sender can read the
    // answer through massStatus.
    pushToUser(session.service(), sender, DevSession::reply(kRepliedPush));
}

// Lists every copy of one message with its receiver, whether it arrived and the quick reply, if
// there is one. For an unknown message, or one that another user sent, the list is empty and not a
// failure.
void massStatus(DevSession& session, QEVMessagePacket& request)
{
    const qint64 messageId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kMassStatusReply))
        return;
    SQLite::Database& db = session.store().database();
    QEVMessagePacket records;
    qint32 count = 0;
    if (db.tableExists("chat_copies")) {
        // The left join keeps copies nobody has answered; an inner join would drop those receivers
        // from the status. The condition on the sender lets only the message's author see it.
        SQLite::Statement q(db, R"(SELECT c.receiver, c.state, r.content FROM chat_copies c
            JOIN chat_messages m ON m.id = c.message_id
            LEFT JOIN quick_replies r ON r.copy_id = c.id
            WHERE c.message_id = ? AND m.sender = ? ORDER BY c.id)");
        q.bind(1, std::int64_t(messageId));
        q.bind(2, std::int64_t(session.userId()));
        while (q.executeStep()) {
            ++count;
            // The column is NULL when the join found no quick reply for the copy.
            const bool replied = !q.getColumn(2).isNull();
            records.appendLong(messageId);
            records.appendLong(q.getColumn(0).getInt64());
            records.appendByte(q.getColumn(1).getInt() >= kReceivedState ? 1 : 0);
            records.appendByte(replied ? 1 : -1); // replied, or no quick reply asked for
            // Announces whether a text follows, so the reader knows where the next record begins.
            records.appendByte(replied ? 1 : 0);
            if (replied)
                records.appendUTF8String(text(q.getColumn(2)));
        }
    }
    QEVMessagePacket reply = DevSession::reply(kMassStatusReply);
    reply.appendLong(messageId);
    reply.appendInt(count);
    reply.appendData(records.data());
    session.send(std::move(reply));
}

// Takes three lists: the user's own messages, received messages and whole sessions. The reply
// repeats them in the same order, with a result byte after each item.
void deleteHistory(DevSession& session, QEVMessagePacket& request)
{
    QList<qint64> own;
    for (qint32 n = request.readInt(); n > 0; --n)
        own << request.readLong();
    QList<qint64> received;
    for (qint32 n = request.readInt(); n > 0; --n)
        received << request.readLong();
    QList<QPair<qint8, qint64>> sessions;
    for (qint32 n = request.readInt(); n > 0; --n) {
        const qint8 type = request.readByte();
        sessions.append({type, request.readLong()});
    }
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kDeleteReply))
        return;
    // The service remembers what each user deleted; every deletion succeeds (result 0).
    SQLite::Database& db = session.store().database();
    SQLite::Statement insert(db, R"(REPLACE INTO deleted_history (owner, kind, item_type, item_id)
        VALUES (?, ?, ?, ?))");
    // Kind 0 is an own message, 1 a received one and 2 a session. Only sessions have a type;
    // messages are stored with 0.
    const auto remember = [&](int kind, int type, qint64 id) {
        insert.reset();
        insert.bind(1, std::int64_t(session.userId()));
        insert.bind(2, kind);
        insert.bind(3, type);
        insert.bind(4, std::int64_t(id));
        insert.exec();
    };
    QEVMessagePacket reply = DevSession::reply(kDeleteReply);
    for (const QList<qint64>* ids : {&own, &received}) {
        reply.appendInt(qint32(ids->size()));
        for (const qint64 id : *ids) {
            // Both lists share this loop, so the address of the list tells which kind is being
            // stored.
            remember(ids == &own ? 0 : 1, 0, id);
            reply.appendLong(id);
            reply.appendByte(0);
        }
    }
    // The session's messages until now are gone; later ones are its history again.
    SQLite::Statement forget(db, R"(INSERT INTO deleted_sessions (owner, session_type,
        session_index, before_ms) VALUES (?, ?, ?, ?))");
    reply.appendInt(qint32(sessions.size()));
    for (const auto& [type, id] : sessions) {
        // A session is recorded twice: here as a deleted item, and below with the moment up to
        // which its messages are gone.
        remember(2, type, id);
        forget.reset();
        forget.bind(1, std::int64_t(session.userId()));
        forget.bind(2, int(type));
        forget.bind(3, std::int64_t(id));
        forget.bind(4, std::int64_t(QEVClock::currentMSecsSinceEpoch()));
        forget.exec();
        reply.appendByte(type);
        reply.appendLong(id);
        reply.appendByte(0);
    }
    session.send(std::move(reply));
}

// Stores a notice for a school and pushes it to the members who are online. The checks run from
// sign-in through the right to address the school to the banned words, and a notice that fails one
// of them leaves no row behind.
void sendNotice(DevSession& session, QEVMessagePacket& request)
{
    const QString receivers = request.readUTF8String();
    const qint64 schoolId = request.readLong();
    const QString content = request.readUTF8String();
    // The suffixes and pictures are read only to move past them; otherwise requestEnds would find
    // the request unfinished.
    for (qint32 n = request.readInt(); n > 0; --n)
        request.readUTF8String(); // picture suffixes
    for (qint32 n = request.readInt(); n > 0; --n)
        request.readData(request.readInt()); // the service keeps no pictures
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kSendNoticeReply))
        return;
    const std::optional<DevUser> me = session.store().userById(session.userId());
    // A school master speaks to the schools of the master's own classes, no other.
    if (!me || !me->isSchoolMaster || !session.store().schoolsOf(me->userId).contains(schoolId)) {
        DevSupport::refuse(session, kSendNoticeReply);
        return;
    }
    SQLite::Database& db = session.store().database();
    // The refusal names the banned words the notice holds.
    if (const QString banned = DevSupport::bannedWordsIn(db, content); !banned.isEmpty()) {
        session.send(DevSession::failure(kSendNoticeReply, kBannedWordResult, banned));
        return;
    }
    // Taken once, so that the stored notice and the pushed record carry the same time.
    const qint64 time = QEVClock::currentMSecsSinceEpoch();
    SQLite::Statement insert(db, R"(INSERT INTO admin_notices (school_id, author, content,
        receivers, time_ms) VALUES (?, ?, ?, ?, ?))");
    insert.bind(1, std::int64_t(schoolId));
    insert.bind(2, std::int64_t(session.userId()));
    insert.bind(3, utf8(content));
    insert.bind(4, utf8(receivers));
    insert.bind(5, std::int64_t(time));
    insert.exec();
    // Read before any other insert on this connection could replace it. It is the id in the reply,
    // in the push and later in the pages.
    const qint64 noticeId = db.getLastInsertRowid();
    QEVMessagePacket reply = DevSession::reply(kSendNoticeReply);
    reply.appendLong(noticeId);
    session.send(std::move(reply));

    // Everyone of the school who is online hears of it at once.
    DevMessageRecord record;
    // The notice travels as a chat record, with its own id as the message id and the school as the
    // session. The kind stays at its default 1, for which appendMessageRecord writes no length
    // field.
    record.messageId = noticeId;
    record.senderId = session.userId();
    record.sessionId = schoolId;
    record.timeMs = time;
    record.content = content.toUtf8();
    for (const qint64 member : session.store().schoolMembers(schoolId)) {
        // The author already has the reply and needs no push.
        if (member == session.userId())
            continue;
        // Built anew for each member, because the body begins with that member's id.
        QEVMessagePacket push = DevSession::reply(kNoticePush);
        push.appendLong(member);
        DevWire::appendMessageRecords(push, {record});
        pushToUser(session.service(), member, push);
    }
}

// Serves both the received and the sent list. The two queries return the same four columns in the
// same order and take the same three values, so all the code after them is shared.
void noticePage(DevSession& session, QEVMessagePacket& request, bool sent, qint16 replyCommand)
{
    const int mode = request.readByte();
    const qint64 anchor = request.readLong();
    // Kept from going negative, since SQLite reads a negative LIMIT as no limit.
    const int count = qBound(0, int(request.readByte()), kMaxPage);
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, replyCommand))
        return;
    // In any mode but kNewestPage, anchor 20 gives notices with ids below 20. An anchor of 0 or
    // less starts at the newest, as there is nothing to continue from.
    const qint64 before = mode == kNewestPage || anchor <= 0
                              ? std::numeric_limits<qint64>::max()
                              : anchor;
    SQLite::Database& db = session.store().database();
    // The received query uses the user's id twice, hence the numbered parameters: one bind fills
    // both places. Testing the school with IN gives a notice once even when the user has several
    // classes in that school, where a join would repeat it. The user's own notices are left to the
    // sent list.
    SQLite::Statement q(db, sent ? R"(SELECT id, author, content, time_ms FROM admin_notices
            WHERE author = ? AND id < ? ORDER BY id DESC LIMIT ?)"
                                 : R"(SELECT n.id, n.author, n.content, n.time_ms
            FROM admin_notices n WHERE n.author <> ?1 AND n.id < ?2 AND n.school_id IN
            (SELECT c.school_id FROM user_classes m JOIN classes c ON c.id = m.class_id
             WHERE m.user_id = ?1) ORDER BY n.id DESC LIMIT ?3)");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, std::int64_t(before));
    q.bind(3, count);
    // Prepared once and run again for each notice, which is why it is reset before every bind.
    SQLite::Statement pictures(db, R"(SELECT thumb, full FROM admin_notice_pictures
        WHERE notice_id = ? ORDER BY position)");
    QEVMessagePacket records;
    int found = 0;
    while (q.executeStep()) {
        ++found;
        const qint64 noticeId = q.getColumn(0).getInt64();
        const qint64 author = q.getColumn(1).getInt64();
        records.appendLong(noticeId);
        records.appendByte(1);
        records.appendLong(author);
        records.appendUTF8String(DevSupport::userName(session, author));
        records.appendUTF8String(DevSupport::userAvatar(session, author));
        records.appendUTF8String(text(q.getColumn(2)));
        // Collected first because the number of pictures goes ahead of their addresses.
        QList<QPair<QString, QString>> pairs;
        pictures.reset();
        pictures.bind(1, std::int64_t(noticeId));
        // Kept as paths on the HTTP side, the port of which changes with every start.
        while (pictures.executeStep())
            pairs.append({session.service().httpAddress(text(pictures.getColumn(0))),
                          session.service().httpAddress(text(pictures.getColumn(1)))});
        records.appendByte(qint8(pairs.size()));
        for (const auto& [thumb, full] : pairs) {
            records.appendUTF8String(thumb);
            records.appendUTF8String(full);
        }
        records.appendUTF8String(DevSupport::boardTime(q.getColumn(3).getInt64()));
    }
    QEVMessagePacket reply = DevSession::reply(replyCommand);
    // The mode is echoed from the request; the anchor is not.
    reply.appendByte(mode);
    reply.appendByte(found);
    reply.appendData(records.data());
    session.send(std::move(reply));
}

void receivedNotices(DevSession& session, QEVMessagePacket& request)
{
    noticePage(session, request, false, kReceivedNoticesReply);
}

void sentNotices(DevSession& session, QEVMessagePacket& request)
{
    noticePage(session, request, true, kSentNoticesReply);
}

} // namespace

// The body is the receiver's id, the size of the content and then its bytes, passed on unchanged.
// Nothing is stored, so a user who is offline never gets this push.
void pushAppMessage(DevTcpService& service, qint64 userId, const QByteArray& content)
{
    QEVMessagePacket push = DevSession::reply(kAppMessagePush);
    push.appendLong(userId);
    push.appendInt(qint32(content.size()));
    push.appendData(content);
    pushToUser(service, userId, push);
}

// Sends records of one session to the user's open connections. At most 127 of them go out, the
// limit of appendMessageRecords; a caller with more has to split them over several pushes.
void pushCloudPreview(DevTcpService& service, qint64 userId, qint8 sessionType,
                      qint32 sessionIndex, const QList<DevMessageRecord>& records)
{
    QEVMessagePacket push = DevSession::reply(kCloudPreviewPush);
    push.appendByte(sessionType);
    push.appendInt(sessionIndex);
    DevWire::appendMessageRecords(push, records);
    pushToUser(service, userId, push);
}

// Fills the notice tables from the fixture, once. It returns false, with the reason in error if
// that is given, at the first notice whose author is unknown or does not belong to the school.
bool seedNoticesFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    // A single stored notice is enough to skip the seeding; without this test a database that is
    // kept would gain the same notices at every start.
    SQLite::Statement existing(db, "SELECT COUNT(*) FROM admin_notices");
    if (existing.executeStep() && existing.getColumn(0).getInt64() > 0)
        return true; // a kept state already has its notices
    // The return on a bad notice leaves this uncommitted and so rolls back the notices before it.
    // Half a seeding would make the next start believe the work was done.
    SQLite::Transaction transaction(db);
    const qint64 now = QEVClock::currentMSecsSinceEpoch();
    for (const QJsonValue& value : fixture.value(QStringLiteral("adminNotices")).toArray()) {
        const QJsonObject n = value.toObject();
        const qint64 author = n.value(QStringLiteral("from")).toInteger();
        const qint64 schoolId = n.value(QStringLiteral("school")).toInteger();
        const std::optional<DevUser> user = store.userById(author);
        if (!user || !store.schoolsOf(author).contains(schoolId)) {
            if (error)
                *error = QStringLiteral("administrator notice from %1 to school %2 names an "
                                        "unknown account or school")
                             .arg(author)
                             .arg(schoolId);
            return false;
        }
        // The receivers column must not be NULL, and the fixture names none, so an empty object is
        // stored.
        SQLite::Statement insert(db, R"(INSERT INTO admin_notices (school_id, author, content,
            receivers, time_ms) VALUES (?, ?, ?, '{}', ?))");
        insert.bind(1, std::int64_t(schoolId));
        insert.bind(2, std::int64_t(author));
        insert.bind(3, utf8(n.value(QStringLiteral("text")).toString()));
        // Ages are relative to the start of the seeding: 90 minutes ago becomes 5,400,000 ms
        // before now. Pages are ordered by id, so the fixture's order decides the order shown, not
        // these times.
        insert.bind(4, std::int64_t(now - n.value(QStringLiteral("minutesAgo")).toInteger()
                                              * 60 * 1000));
        insert.exec();
        const qint64 noticeId = db.getLastInsertRowid();
        // Counts from 0 in the order of the array, which noticePage restores by sorting on it.
        int position = 0;
        for (const QJsonValue& pair : n.value(QStringLiteral("pictures")).toArray()) {
            SQLite::Statement picture(db, R"(INSERT INTO admin_notice_pictures (notice_id,
                position, thumb, full) VALUES (?, ?, ?, ?))");
            picture.bind(1, std::int64_t(noticeId));
            picture.bind(2, position++);
            // A pair holds the small picture's path, then the full one's. An element that is
            // absent is stored as an empty text.
            picture.bind(3, utf8(pair.toArray().at(0).toString()));
            picture.bind(4, utf8(pair.toArray().at(1).toString()));
            picture.exec();
        }
    }
    transaction.commit();
    return true;
}

// Each request code is paired with its reply code. The wrapper creates the tables before the
// handler runs, so handlers can use the notice tables without checking for them.
void registerNoticeCommands(DevCommandTable& table)
{
    table.add(0x2116, kQuickReplyReply, withSchema(ensureSchema, quickReply));
    table.add(0x2119, kMassStatusReply, withSchema(ensureSchema, massStatus));
    table.add(0x211B, kDeleteReply, withSchema(ensureSchema, deleteHistory));
    table.add(0x6103, kSendNoticeReply, withSchema(ensureSchema, sendNotice));
    table.add(0x6105, kReceivedNoticesReply, withSchema(ensureSchema, receivedNotices));
    table.add(0x6109, kSentNoticesReply, withSchema(ensureSchema, sentNotices));
}

} // namespace falen::devserver
