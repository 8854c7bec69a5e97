/*
 * Answers the account-settings requests of the devserver and fills their tables from a fixture.
 * registerSettingsCommands ties every handler to its command and to ensureSchema, while the two
 * seeding functions call ensureSchema themselves. A handler reads its fields in wire order, lets
 * requestEnds judge the packet, and then tests the sign-in, plus role or class membership where
 * other people's data is concerned, before it works on its table. The state lives in the store's
 * SQLite database, so what one handler writes another reads back, as with setSilent and silent.
 * Users and classes have to be in the store before seeding, since both seeders look them up.
 */
#include "devserver/commands/SettingsCommands.h"

#include "devserver/commands/BoardCommands.h"
#include "devserver/commands/DevCommandSupport.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "foundation/QEVEnvironment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <SQLiteCpp/SQLiteCpp.h>

namespace falen::devserver {

namespace {

using DevSupport::refuse;
using DevSupport::requireClassMember;
using DevSupport::requireSignIn;
using DevSupport::text;
using DevSupport::utf8;
using DevSupport::withSchema;

// Wire facts shared with the client.
constexpr qint16 kPrivacyReply = 0x1236;
constexpr qint16 kUserInfoReply = 0x1238;
constexpr qint16 kUserInfoUpdateReply = 0x1262;
// The silent filter uses one number for request and reply, so the same two values appear as
// request codes in registerSettingsCommands.
constexpr qint16 kSilent = 0x2122;
constexpr qint16 kSetSilent = 0x2124;
constexpr qint16 kFlowerCountReply = 0x210C;
constexpr qint16 kFlowerRecordsReply = 0x210E;
constexpr qint16 kCourseTableReply = 0x1128;
constexpr qint16 kCourseTableUpdateReply = 0x1130;
// A page's record count goes out in a single byte, and 127 is the largest count a signed byte
// holds.
constexpr int kMaxPage = 127;

// May run many times on one database, so every statement is IF NOT EXISTS and leaves kept rows
// alone. The primary keys on user_id and class_id are what let REPLACE and INSERT OR IGNORE below
// treat a table as one row per user or class; red_flowers has its own id instead, as a parent can
// have many records.
void ensureSchema(SQLite::Database& db)
{
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS privacy (user_id INTEGER PRIMARY KEY,
            add_check INTEGER NOT NULL, search_check INTEGER NOT NULL,
            phone_show INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS homepage_covers (user_id INTEGER PRIMARY KEY,
            url TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS push_tokens (user_id INTEGER PRIMARY KEY, token TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS silent_filters (user_id INTEGER PRIMARY KEY,
            silent INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS red_flowers (id INTEGER PRIMARY KEY AUTOINCREMENT,
            parent_id INTEGER NOT NULL, content TEXT NOT NULL, time_ms INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS course_tables (class_id INTEGER PRIMARY KEY,
            json TEXT NOT NULL);
    )");
}

// Runs a query with exactly one placeholder, bound to key, and returns the first column of its
// first row. No row and a NULL both give the fallback, so a user without a silent_filters row
// reads as 0.
qint64 scalar(SQLite::Database& db, const char* sql, qint64 key, qint64 fallback = 0)
{
    SQLite::Statement q(db, sql);
    q.bind(1, std::int64_t(key));
    return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getInt64() : fallback;
}

// All three switches are replaced together in one row, so a request has to carry the full set and
// not just the changed one.
void privacy(DevSession& session, QEVMessagePacket& request)
{
    const int addCheck = request.readByte();
    const int searchCheck = request.readByte();
    const int phoneShow = request.readByte();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kPrivacyReply))
        return;
    SQLite::Statement q(session.store().database(), R"(REPLACE INTO privacy (user_id, add_check,
        search_check, phone_show) VALUES (?, ?, ?, ?))");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, addCheck);
    q.bind(3, searchCheck);
    q.bind(4, phoneShow);
    q.exec();
    session.send(DevSession::reply(kPrivacyReply));
}

// Builds a profile whose layout depends on the role: a common head, then the child's classes for
// role 2 or the teaching records for role 1, then one closing byte. What the caller may not see is
// sent as zero or as a count of 0 rather than left out, so the layout is the same for every
// caller.
void userInfo(DevSession& session, QEVMessagePacket& request)
{
    const qint64 userId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kUserInfoReply))
        return;
    const std::optional<DevUser> user = session.store().userById(userId);
    if (!user) {
        session.send(DevSession::failure(kUserInfoReply, 1, QStringLiteral("该用户不存在")));
        return;
    }
    SQLite::Database& db = session.store().database();
    QEVMessagePacket reply = DevSession::reply(kUserInfoReply);
    reply.appendLong(user->userId);
    reply.appendUTF8String(DevSupport::nameSeenBy(session, *user));
    reply.appendUTF8String(session.service().httpAddress(user->avatarURL));
    // A user without a cover row gets an empty string, which keeps the field in its place.
    SQLite::Statement cover(db, "SELECT url FROM homepage_covers WHERE user_id = ?");
    cover.bind(1, std::int64_t(userId));
    reply.appendUTF8String(
        cover.executeStep() ? session.service().httpAddress(text(cover.getColumn(0))) : QString());
    // The switches are the user's own settings; the child's classes and the teaching records go
    // only to the people who share a class with the user. Others see name, avatar and cover.
    const bool own = userId == session.userId();
    // own comes first, so the user's own profile needs no class lookup and is complete even for
    // someone who is in no class.
    const bool classmate = own || session.store().shareClass(session.userId(), userId);
    const DevSupport::Privacy switches =
        own ? DevSupport::privacyOf(db, userId) : DevSupport::Privacy{false, false, false};
    reply.appendByte(switches.addFriendCheck ? 1 : 0);
    reply.appendByte(switches.searchByPhone ? 1 : 0);
    reply.appendByte(switches.teacherPhoneShow ? 1 : 0);
    reply.appendByte(user->role);
    if (user->role == 2) {
        reply.appendByte(0);               // state
        reply.appendUTF8String(QString()); // ec code
        SQLite::Statement classes(db, R"(SELECT c.id, c.name FROM user_classes m JOIN classes c
            ON c.id = m.class_id WHERE m.user_id = ? ORDER BY c.id)");
        classes.bind(1, std::int64_t(userId));
        // The count has to precede the entries but is known only after the last row, so the
        // entries are gathered in a packet of their own and appended behind it.
        QEVMessagePacket entries;
        qint32 count = 0;
        // classmate is tested before the query is stepped: for a stranger no row is read, and the
        // reply carries a count of 0 with no entries.
        while (classmate && classes.executeStep()) {
            ++count;
            const QString name = text(classes.getColumn(1));
            entries.appendUTF8String(name);
            entries.appendLong(classes.getColumn(0).getInt64());
            entries.appendUTF8String(name);
        }
        reply.appendInt(count);
        reply.appendData(entries.data());
    } else if (user->role == 1) {
        const QList<DevTeachInfo> infos =
            classmate ? session.store().teachInfos(userId) : QList<DevTeachInfo>();
        reply.appendInt(qint32(infos.size()));
        for (const DevTeachInfo& info : infos) {
            reply.appendUTF8String(info.schoolName);
            reply.appendUTF8String(info.leadClassName);
            reply.appendUTF8String(info.teachClassName);
            reply.appendUTF8String(info.subjectName);
        }
    }
    reply.appendByte(user->role == 1 ? 1 : 0); // teachers may place network calls
    session.send(std::move(reply));
}

// The column is part of the SQL because a placeholder can stand for a value but not for a column
// name. Callers pass fixed statements whose first placeholder is the value and whose second is the
// user id; the id comes from the session, so users change just their own row.
void updateColumn(DevSession& session, const char* sql, const QString& value)
{
    SQLite::Statement q(session.store().database(), sql);
    q.bind(1, utf8(value));
    q.bind(2, std::int64_t(session.userId()));
    q.exec();
}

// Changes one field of the user's own row, chosen by the type byte, which also decides how the
// rest of the packet is read. Reading is finished before requestEnds and the sign-in test, and the
// database is changed only after both. The reply echoes the type and, for a picture, adds the new
// address.
void userInfoUpdate(DevSession& session, QEVMessagePacket& request)
{
    const qint8 type = request.readByte();
    // The value the type carries: a picture (suffix and bytes), a text or a byte.
    QString value;
    QByteArray picture;
    if (type == 1) {
        value = request.readUTF8String();
        const qint32 length = request.readInt();
        // A length of 0 or less leaves the picture empty instead of reaching readData.
        if (length > 0)
            picture = request.readData(length);
    } else if (type == 2 || type == 3 || type == 5) {
        value = request.readUTF8String();
    } else if (type == 4) {
        // The byte becomes decimal text, 1 giving "1", because updateColumn takes a string for
        // every column.
        value = QString::number(request.readByte());
    }
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kUserInfoUpdateReply))
        return;
    QString avatarURL;
    switch (type) {
    case 1: {
        // Kept and served over HTTP, named by its digest; the state keeps the path, since the
        // HTTP port may change at the next start.
        const QString name = QStringLiteral("avatar-%1-%2").arg(session.userId()).arg(
            QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex()));
        // For user 7 the name is "avatar-7-" followed by 32 hex digits. The same bytes give the
        // same name again, while a changed picture gets a new name and so a new address, which
        // keeps a cache from showing the old one. The suffix is in value here.
        const QString path = keepReceivedFile(session.store(), name, value, picture);
        updateColumn(session, "UPDATE users SET avatar_url = ? WHERE id = ?", path);
        avatarURL = session.service().httpAddress(path);
        break;
    }
    case 2:
        updateColumn(session, "UPDATE users SET name = ? WHERE id = ?", value);
        break;
    case 3:
        updateColumn(session, "UPDATE users SET birthday = ? WHERE id = ?", value);
        break;
    case 4:
        updateColumn(session, "UPDATE users SET sex = ? WHERE id = ?", value);
        break;
    case 5:
        updateColumn(session, "UPDATE users SET signature = ? WHERE id = ?", value);
        break;
    // An unknown type changes no column and is answered with its type echoed, like the others.
    default:
        break;
    }
    QEVMessagePacket reply = DevSession::reply(kUserInfoUpdateReply);
    reply.appendByte(type);
    if (type == 1)
        reply.appendUTF8String(avatarURL);
    session.send(std::move(reply));
}

void pushToken(DevSession& session, QEVMessagePacket& request)
{
    const qint64 userId = request.readLong();
    const QString token = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    // The test for a positive id is needed beside the comparison: without it a request naming user
    // 0 would match a session whose id is 0.
    if (session.userId() <= 0 || userId != session.userId())
        return; // no reply is defined for this command
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO push_tokens (user_id, token) VALUES (?, ?)");
    q.bind(1, std::int64_t(userId));
    q.bind(2, utf8(token));
    q.exec();
}

void silent(DevSession& session, QEVMessagePacket& request)
{
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kSilent))
        return;
    QEVMessagePacket reply = DevSession::reply(kSilent);
    // A user who never set the filter has no row and reads as 0, the fallback of scalar.
    reply.appendByte(int(scalar(session.store().database(),
                                "SELECT silent FROM silent_filters WHERE user_id = ?",
                                session.userId())));
    session.send(std::move(reply));
}

void setSilent(DevSession& session, QEVMessagePacket& request)
{
    const int value = request.readByte();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kSetSilent))
        return;
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO silent_filters (user_id, silent) VALUES (?, ?)");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, value);
    q.exec();
    session.send(DevSession::reply(kSetSilent));
}

// A parent's red flowers are the parent's own business and that of the teachers of the class.
bool mayReadFlowers(DevSession& session, qint64 parentId, qint16 replyCommand)
{
    // Own records pass without a look at the role. Anyone else needs role 1 and a shared class, so
    // a parent asking about another parent of the same class is turned away. On false the refusal
    // has gone out under the caller's reply command, and the caller just returns.
    if (parentId == session.userId())
        return true;
    const std::optional<DevUser> me = session.store().userById(session.userId());
    if (me && me->role == 1 && session.store().shareClass(session.userId(), parentId))
        return true;
    refuse(session, replyCommand);
    return false;
}

void flowerCount(DevSession& session, QEVMessagePacket& request)
{
    const qint64 parentId = request.readLong();
    if (!session.requestEnds(request))
        return;
    // The order matters: mayReadFlowers relies on the session's user id, and the test stops at the
    // first failure, so one request is refused once. The class membership test in courseTable
    // follows the sign-in for the same reason.
    if (!requireSignIn(session, kFlowerCountReply)
        || !mayReadFlowers(session, parentId, kFlowerCountReply))
        return;
    QEVMessagePacket reply = DevSession::reply(kFlowerCountReply);
    reply.appendInt(qint32(scalar(session.store().database(),
                                  "SELECT COUNT(*) FROM red_flowers WHERE parent_id = ?",
                                  parentId)));
    session.send(std::move(reply));
}

// Sends one page of records, newest first. position counts rows to skip, not pages: position 20
// with length 10 gives the 21st to the 30th newest.
void flowerRecords(DevSession& session, QEVMessagePacket& request)
{
    const qint32 position = request.readInt();
    // The lower bound matters as much as the upper one: SQLite takes a negative LIMIT as no limit
    // at all, so a negative length becomes 0 here and yields an empty page.
    const int length = qBound(0, int(request.readByte()), kMaxPage);
    const qint64 parentId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kFlowerRecordsReply)
        || !mayReadFlowers(session, parentId, kFlowerRecordsReply))
        return;
    // The id breaks ties between equal times, so consecutive pages neither repeat nor skip a
    // record as long as none is added in between.
    SQLite::Statement q(session.store().database(), R"(SELECT content, time_ms FROM red_flowers
        WHERE parent_id = ? ORDER BY time_ms DESC, id DESC LIMIT ? OFFSET ?)");
    q.bind(1, std::int64_t(parentId));
    q.bind(2, length);
    q.bind(3, qMax(0, position));
    QEVMessagePacket records;
    int count = 0;
    while (q.executeStep()) {
        ++count;
        records.appendUTF8String(text(q.getColumn(0)));
        records.appendLong(q.getColumn(1).getInt64());
    }
    QEVMessagePacket reply = DevSession::reply(kFlowerRecordsReply);
    reply.appendByte(count);
    reply.appendData(records.data());
    session.send(std::move(reply));
}

void courseTable(DevSession& session, QEVMessagePacket& request)
{
    const qint64 classId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kCourseTableReply)
        || !requireClassMember(session, classId, kCourseTableReply))
        return;
    SQLite::Statement q(session.store().database(),
                        "SELECT json FROM course_tables WHERE class_id = ?");
    q.bind(1, std::int64_t(classId));
    QEVMessagePacket reply = DevSession::reply(kCourseTableReply);
    reply.appendLong(classId);
    // A class without a stored table gets an empty JSON array, not a failure.
    reply.appendUTF8String(q.executeStep() ? text(q.getColumn(0)) : QStringLiteral("[]"));
    session.send(std::move(reply));
}

void courseTableUpdate(DevSession& session, QEVMessagePacket& request)
{
    const qint64 classId = request.readLong();
    const QString json = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kCourseTableUpdateReply))
        return;
    const std::optional<DevUser> me = session.store().userById(session.userId());
    // Membership alone is not enough to write: a parent in the class may read the table through
    // courseTable but is stopped here, before the class is even looked at.
    if (!me || me->role != 1) {
        session.send(DevSession::failure(kCourseTableUpdateReply, 1,
                                         QStringLiteral("只有老师可以修改课程表")));
        return;
    }
    if (!requireClassMember(session, classId, kCourseTableUpdateReply))
        return;
    // The whole table is replaced at once; courseTable later hands out the same text.
    SQLite::Statement q(session.store().database(),
                        "REPLACE INTO course_tables (class_id, json) VALUES (?, ?)");
    q.bind(1, std::int64_t(classId));
    q.bind(2, utf8(json));
    q.exec();
    session.send(DevSession::reply(kCourseTableUpdateReply));
}

} // namespace

// A class counts as known when it has at least one member, so members have to be seeded before
// course tables. Each entry is inserted by itself, without a transaction: entries ahead of a bad
// one stay in the table when false is returned.
bool seedCourseTablesFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    for (const QJsonValue& value : fixture.value(QStringLiteral("courseTables")).toArray()) {
        const QJsonObject entry = value.toObject();
        const qint64 classId = entry.value(QStringLiteral("class")).toInteger();
        if (store.classMembers(classId).isEmpty()) {
            if (error)
                *error = QStringLiteral("course table of unknown class %1").arg(classId);
            return false;
        }
        // A table changed in a kept state stays as it was changed.
        SQLite::Statement q(db, "INSERT OR IGNORE INTO course_tables (class_id, json) VALUES (?, ?)");
        q.bind(1, std::int64_t(classId));
        // Stored as compact JSON text, the form courseTable sends. An entry without "days" is
        // stored as an empty array.
        q.bind(2, QJsonDocument(entry.value(QStringLiteral("days")).toArray())
                      .toJson(QJsonDocument::Compact)
                      .toStdString());
        q.exec();
    }
    return true;
}

bool seedSettingsFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    // scalar binds a placeholder in every query, hence the condition on id: AUTOINCREMENT ids
    // start at 1, so "id > 0" counts every record. Without this early return a second start on the
    // same state would double the records.
    if (scalar(db, "SELECT COUNT(*) FROM red_flowers WHERE id > ?", 0) > 0)
        return true; // a kept state already has its records
    const QJsonArray groups = fixture.value(QStringLiteral("redFlowers")).toArray();
    const qint64 now = QEVClock::currentMSecsSinceEpoch();
    // Rolls back on destruction unless commit was reached, so the return for a bad entry also
    // undoes the groups inserted before it.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(
        db, "INSERT INTO red_flowers (parent_id, content, time_ms) VALUES (?, ?, ?)");
    for (const QJsonValue& value : groups) {
        const QJsonObject group = value.toObject();
        const qint64 parentId = group.value(QStringLiteral("parent")).toInteger();
        const QJsonArray texts = group.value(QStringLiteral("texts")).toArray();
        const qint64 count = group.value(QStringLiteral("count")).toInteger();
        // Milliseconds between two records; without "everyHours" it is 24 hours, that is 86400000.
        const qint64 stepMs = group.value(QStringLiteral("everyHours")).toInteger(24) * 3600000;
        // The test for empty texts also keeps the remainder by texts.size() below from dividing by
        // zero. A count of 0 is allowed and inserts nothing.
        if (!store.userById(parentId) || texts.isEmpty() || count < 0) {
            if (error)
                *error = QStringLiteral("fixture: red flowers of unknown account %1 or without "
                                        "texts")
                             .arg(parentId);
            return false;
        }
        // Record 0 is the newest, a few minutes old; each older one a step further back.
        for (qint64 i = 0; i < count; ++i) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
            insert.bind(1, std::int64_t(parentId));
            // With 3 texts and a count of 5 the records take the texts 0, 1, 2, 0, 1.
            insert.bind(2, utf8(texts.at(int(i % texts.size())).toString()));
            // With a step of 24 hours, record 0 lies 5 minutes back and record 1 lies 24 hours and
            // 5 minutes back. All groups share one reading of the clock.
            insert.bind(3, std::int64_t(now - 5 * 60000 - i * stepMs));
            insert.exec();
        }
    }
    transaction.commit();
    return true;
}

// Each line ties a request code to its reply code and handler; the reply code has to be the one
// the handler itself sends. ensureSchema goes along with every handler because the handlers query
// tables that they do not create themselves.
void registerSettingsCommands(DevCommandTable& table)
{
    table.add(0x1235, kPrivacyReply, withSchema(ensureSchema, privacy));
    table.add(0x1237, kUserInfoReply, withSchema(ensureSchema, userInfo));
    table.add(0x1261, kUserInfoUpdateReply, withSchema(ensureSchema, userInfoUpdate));
    // pushToken sends nothing in any case, so it is registered without a reply code.
    table.add(0x1257, DevCommandTable::kNoReply, withSchema(ensureSchema, pushToken));
    table.add(0x2122, kSilent, withSchema(ensureSchema, silent));
    table.add(0x2124, kSetSilent, withSchema(ensureSchema, setSilent));
    table.add(0x210B, kFlowerCountReply, withSchema(ensureSchema, flowerCount));
    table.add(0x210D, kFlowerRecordsReply, withSchema(ensureSchema, flowerRecords));
    table.add(0x1127, kCourseTableReply, withSchema(ensureSchema, courseTable));
    table.add(0x1129, kCourseTableUpdateReply, withSchema(ensureSchema, courseTableUpdate));
}

} // namespace falen::devserver
