/*
 * Serves a user's address book, the queue of board notices and the notice time setting. bookOf()
 * computes a book on demand from shared classes, friendships, waiting requests, removals and
 * aliases, and the download, the push and holdsAsFriend() share its rules through
 * BookState::entry(). Changes stay in contact_changes until the client acknowledges them, so an
 * owner who misses a push gets them with a later download. Notices are queued and pushed by
 * deliverBoardNotice(), listed by noticePull() and deleted by noticeAck(). The tables kept here
 * are created where needed, so handlers may run in any order.
 */
#include "devserver/commands/AddressBookCommands.h"

#include "devserver/DevCommandTable.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVPinyin.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QJsonArray>
#include <QJsonObject>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace falen::devserver {

namespace {

// Wire facts shared with the client.
constexpr qint16 kContacts = 0x1211;
constexpr qint16 kContactsReply = 0x1212;
constexpr qint16 kContactsPush = 0x1224;
constexpr qint16 kContactsAck = 0x1205;
constexpr qint16 kContactsAckReply = 0x1206;
constexpr qint16 kNoticeAck = 0x4129;
constexpr qint16 kNoticeAckReply = 0x412A;
constexpr qint16 kNoticePull = 0x412B;
// The two notice push codes also serve as the kind under which board_notice_queue files a notice.
constexpr qint16 kCommentNoticePush = 0x4127;
constexpr qint16 kTopicNoticePush = 0x4128;
constexpr qint16 kNoticePullReply = 0x412C;
constexpr qint16 kNoticeTime = 0x211D;
constexpr qint16 kNoticeTimeReply = 0x211E;
constexpr qint16 kSetNoticeTime = 0x2120;
// A relation id names one contact in one user's address book.
constexpr qint64 kRelationBase = 100000000LL;

// One row of users, as contactFromRow() reads it. The avatar address may be a path alone until a
// caller passes it through httpAddress().
struct Contact {
    qint64 userId = 0;
    int role = 0;
    //! As others see it (devShownName).
    QString name;
    int sex = 0;
    QString birthday;
    int level = 0;
    QString signature;
    QString phone;
    QString avatarURL;
    QString childName;
    int childSex = 0;
};

// contactFromRow() reads these columns by index, so both must change together. Queries append
// their FROM clause to this text and must name the users table u.
constexpr const char* kContactColumns = R"(SELECT u.id, u.role, u.name, u.sex, u.birthday,
    u.level, u.signature, u.phone, u.avatar_url, u.child_name, u.child_sex, u.relation )";

Contact contactFromRow(SQLite::Statement& q)
{
    Contact c;
    c.userId = q.getColumn(0).getInt64();
    c.role = q.getColumn(1).getInt();
    // The shown name is derived from the role, the stored name and the relation in column 11; the
    // relation itself is not kept.
    c.name = devShownName(qint8(c.role), QString::fromStdString(q.getColumn(2).getString()),
                          q.getColumn(11).getInt());
    c.sex = q.getColumn(3).getInt();
    c.birthday = QString::fromStdString(q.getColumn(4).getString());
    c.level = q.getColumn(5).getInt();
    c.signature = QString::fromStdString(q.getColumn(6).getString());
    c.phone = QString::fromStdString(q.getColumn(7).getString());
    c.avatarURL = QString::fromStdString(q.getColumn(8).getString());
    c.childName = QString::fromStdString(q.getColumn(9).getString());
    c.childSex = q.getColumn(10).getInt();
    return c;
}

// Everyone who shares a class with the user, teachers first, by id.
QList<Contact> classMatesOf(SQLite::Database& db, qint64 userId)
{
    // DISTINCT lists a person once even when the two share several classes, and the second
    // condition leaves out the user.
    SQLite::Statement q(db, std::string(kContactColumns).append(R"(FROM (SELECT DISTINCT
        other.user_id FROM user_classes mine
        JOIN user_classes other ON other.class_id = mine.class_id
        WHERE mine.user_id = ? AND other.user_id <> ?) m JOIN users u ON u.id = m.user_id
        ORDER BY u.role, u.id)"));
    q.bind(1, std::int64_t(userId));
    q.bind(2, std::int64_t(userId));
    QList<Contact> contacts;
    while (q.executeStep())
        contacts << contactFromRow(q);
    return contacts;
}

std::optional<Contact> contactById(SQLite::Database& db, qint64 userId)
{
    SQLite::Statement q(db, std::string(kContactColumns).append("FROM users u WHERE u.id = ?"));
    q.bind(1, std::int64_t(userId));
    // An id without a row in users gives nothing, which lets callers skip it.
    if (!q.executeStep())
        return std::nullopt;
    return contactFromRow(q);
}

QStringList classNamesOf(SQLite::Database& db, qint64 userId)
{
    SQLite::Statement q(db, R"(SELECT c.name FROM user_classes m JOIN classes c ON c.id = m.class_id
        WHERE m.user_id = ? ORDER BY c.id)");
    q.bind(1, std::int64_t(userId));
    QStringList names;
    while (q.executeStep())
        names << QString::fromStdString(q.getColumn(0).getString());
    return names;
}

//! The ids the query lists for the owner.
QSet<qint64> idsOf(SQLite::Database& db, const char* sql, qint64 ownerId)
{
    // The query must have the owner as its single parameter and the id in its first column.
    SQLite::Statement q(db, sql);
    q.bind(1, std::int64_t(ownerId));
    QSet<qint64> ids;
    while (q.executeStep())
        ids.insert(q.getColumn(0).getInt64());
    return ids;
}

//! The (id, text) pairs the query lists for the owner.
QHash<qint64, QString> textsOf(SQLite::Database& db, const char* sql, qint64 ownerId)
{
    // Takes the same kind of query as idsOf(), with the text in the second column.
    SQLite::Statement q(db, sql);
    q.bind(1, std::int64_t(ownerId));
    QHash<qint64, QString> texts;
    while (q.executeStep())
        texts.insert(q.getColumn(0).getInt64(), QString::fromStdString(q.getColumn(1).getString()));
    return texts;
}

//! One person in a user's address book as the downloads and pushes describe it.
struct BookEntry {
    Contact person;
    qint64 relationId = 0;
    //! 1 a friend, 0 a request waiting for the owner's answer.
    qint8 friendState = 1;
    //! Put there by the service because the two share a class.
    bool preset = false;
    // Filled for a waiting request; a friend's entry leaves it empty.
    QString verifyText;
    //! The owner's remark name, else the person's own name; the address book sorts by it.
    QString alias;
};

//! What the service keeps of one user's address book besides the classes.
struct BookState {
    // Friends and requests are keyed by the other person's user id, removals and aliases by
    // relation id. entry() has to look each up with the matching key.
    QSet<qint64> friends;
    QHash<qint64, QString> requests;
    QSet<qint64> removed;
    QHash<qint64, QString> aliases;

    // Reads the state once, so changes made to the tables afterwards do not show in this object.
    BookState(SQLite::Database& db, qint64 ownerId)
    {
        // The tables must exist before the queries below are prepared, or SQLite reports an error.
        ensureAddressBookSchema(db);
        friends = idsOf(db, "SELECT friend_id FROM friendships WHERE owner = ?", ownerId);
        requests =
            textsOf(db, "SELECT from_id, text FROM friend_requests WHERE to_id = ?", ownerId);
        removed = idsOf(db, "SELECT relation_id FROM removed_contacts WHERE owner = ?", ownerId);
        aliases =
            textsOf(db, "SELECT relation_id, alias FROM contact_aliases WHERE owner = ?", ownerId);
    }

    //! The entry of a person: a friend when they share a class or a request was accepted,
    //! unless the owner removed them; else a request the person sent; else none.
    std::optional<BookEntry> entry(qint64 ownerId, const Contact& person, bool classMate) const
    {
        BookEntry e;
        e.person = person;
        e.relationId = contactRelationId(ownerId, person.userId);
        // A missing alias comes back as an empty string, so an empty stored alias also falls back
        // to the person's name.
        const QString alias = aliases.value(e.relationId);
        e.alias = alias.isEmpty() ? person.name : alias;
        // A removal outweighs both a shared class and a friendship. A removed person who has a
        // request waiting falls through and appears as a request.
        if ((classMate || friends.contains(person.userId)) && !removed.contains(e.relationId)) {
            // A friend who also shares a class counts as preset; the friendship row makes no
            // difference then.
            e.preset = classMate;
            return e;
        }
        if (!requests.contains(person.userId))
            return std::nullopt;
        e.friendState = 0;
        e.verifyText = requests.value(person.userId);
        return e;
    }
};

//! The user's whole address book, teachers first, by id.
QList<BookEntry> bookOf(SQLite::Database& db, qint64 ownerId)
{
    const BookState state(db, ownerId);
    QList<Contact> people = classMatesOf(db, ownerId);
    QSet<qint64> classMates;
    for (const Contact& c : std::as_const(people))
        classMates.insert(c.userId);
    // Someone can be both a friend and the sender of a request. Sorting brings the two equal ids
    // together, which unique() needs to drop one.
    QList<qint64> others = state.friends.values() + state.requests.keys();
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    for (const qint64 id : std::as_const(others)) {
        // Classmates are in the list already, and the owner is not a contact of their own book.
        if (id == ownerId || classMates.contains(id))
            continue;
        if (const std::optional<Contact> c = contactById(db, id))
            people << *c;
    }
    // Friends and requesters were appended behind the classmates, so the whole list is ordered
    // again: role 1 before role 2, then by user id.
    std::stable_sort(people.begin(), people.end(), [](const Contact& a, const Contact& b) {
        return a.role != b.role ? a.role < b.role : a.userId < b.userId;
    });
    QList<BookEntry> book;
    for (const Contact& c : std::as_const(people)) {
        // entry() gives nothing for a classmate the owner removed, so such a person drops out
        // here.
        if (auto e = state.entry(ownerId, c, classMates.contains(c.userId)))
            book << *e;
    }
    return book;
}


void appendTexts(QEVMessagePacket& packet, const QStringList& texts)
{
    // The count comes first, so an empty list still takes up its place as 0.
    packet.appendInt(qint32(texts.size()));
    for (const QString& text : texts)
        packet.appendUTF8String(text);
}

// The fields teacher and parent records share, from the relation id to the phone number.
void appendPersonFields(QEVMessagePacket& p, const BookEntry& e)
{
    // The order of these calls is the wire format; moving or leaving out a field shifts the rest
    // of the record for the client.
    const Contact& c = e.person;
    p.appendLong(e.relationId);
    p.appendLong(c.userId);
    p.appendUTF8String(c.avatarURL);
    p.appendUTF8String(c.name);
    p.appendByte(c.sex);
    p.appendUTF8String(c.birthday);
    p.appendInt(c.level);
    p.appendUTF8String(c.signature);
    p.appendUTF8String(e.alias);
    // The pinyin is made from the alias and not from the person's name, so that it follows a
    // remark name the owner gave.
    p.appendUTF8String(QEVPinyin::pinyinWithHanzi(e.alias));
    p.appendByte(e.friendState);
    p.appendByte(e.preset ? 1 : 0);
    p.appendUTF8String(e.verifyText);
    p.appendUTF8String(c.phone);
}

// Class names are queried for each record, so a book of 50 teachers runs 50 such queries.
void appendTeacher(QEVMessagePacket& p, SQLite::Database& db, const BookEntry& e)
{
    p.appendByte(1);                          // teacher type
    appendPersonFields(p, e);
    p.appendByte(1);                          // visible: honour and classes follow
    p.appendUTF8String(QString());
    appendTexts(p, classNamesOf(db, e.person.userId));
    p.appendByte(0);                          // no virtual-network calls
}

// Unlike a teacher's record, this one has a state byte ahead of the shared fields and the child's
// details behind them.
void appendParent(QEVMessagePacket& p, SQLite::Database& db, const BookEntry& e)
{
    p.appendByte(2);                          // parent type
    p.appendByte(0);                          // state
    appendPersonFields(p, e);
    p.appendUTF8String(e.person.avatarURL);   // a parent shows the child's picture
    p.appendByte(1);                          // the child's details follow
    p.appendLong(0);
    p.appendUTF8String(e.person.childName);
    p.appendByte(e.person.childSex);
    p.appendUTF8String(QString());
    appendTexts(p, classNamesOf(db, e.person.userId));
    p.appendByte(0);
}

//! A public account the owner follows, as preset and visible.
void appendPublicAccount(QEVMessagePacket& p, qint64 ownerId, const DevPublicAccount& account)
{
    p.appendByte(1);
    // Public accounts get their relation id from the same formula as people, so an account id
    // shares the number range of user ids.
    p.appendLong(contactRelationId(ownerId, account.accountId));
    p.appendLong(account.accountId);
    p.appendUTF8String(account.avatarURL);
    p.appendUTF8String(account.name);
    p.appendUTF8String(QEVPinyin::pinyinWithHanzi(account.name));
    p.appendUTF8String(account.signature);
    p.appendByte(1); // visible
    p.appendByte(1); // preset
}

//! The record lists of a download or push: teachers, parents, public accounts, and the relation
//! ids dropped.
void appendBook(QEVMessagePacket& p, SQLite::Database& db, const QList<BookEntry>& entries,
                qint64 ownerId = 0, const QList<DevPublicAccount>& accounts = {},
                const QList<qint64>& dropped = {})
{
    // Role 1 goes to the teachers and every other role to the parents. All four counts are written
    // even when 0, because the client finds the next list by them.
    QList<BookEntry> teachers;
    QList<BookEntry> parents;
    for (const BookEntry& e : entries)
        (e.person.role == 1 ? teachers : parents) << e;
    p.appendInt(qint32(teachers.size()));
    for (const BookEntry& e : std::as_const(teachers))
        appendTeacher(p, db, e);
    p.appendInt(qint32(parents.size()));
    for (const BookEntry& e : std::as_const(parents))
        appendParent(p, db, e);
    p.appendInt(qint32(accounts.size()));
    for (const DevPublicAccount& account : accounts)
        appendPublicAccount(p, ownerId, account);
    p.appendInt(qint32(dropped.size()));
    for (const qint64 id : dropped)
        p.appendLong(id);
}

//! The owner's changes not yet acknowledged: the relation ids of contacts added or changed, and
//! those of contacts dropped.
struct PendingChanges {
    // A set, because contacts() looks up each entry of the book in it; the dropped ids are simply
    // written out in order.
    QSet<qint64> changed;
    QList<qint64> dropped;
};

PendingChanges pendingChanges(SQLite::Database& db, qint64 ownerId)
{
    // The table holds one row per owner and contact, so an id is either changed or dropped and not
    // both.
    SQLite::Statement q(db, R"(SELECT relation_id, dropped FROM contact_changes
        WHERE owner = ? AND acknowledged = 0 ORDER BY relation_id)");
    q.bind(1, std::int64_t(ownerId));
    PendingChanges pending;
    while (q.executeStep()) {
        if (q.getColumn(1).getInt() != 0)
            pending.dropped << q.getColumn(0).getInt64();
        else
            pending.changed.insert(q.getColumn(0).getInt64());
    }
    return pending;
}

//! A change of the owner's address book that the owner has not acknowledged yet; a later change of
//! the same contact replaces it.
void recordChange(SQLite::Database& db, qint64 ownerId, qint64 contactId, bool dropped)
{
    // The primary key is owner and relation id, so REPLACE leaves a single row and sets
    // acknowledged back to 0. A contact that was renamed, confirmed and then removed is pending
    // again, as dropped.
    SQLite::Statement q(db, R"(REPLACE INTO contact_changes (owner, relation_id, dropped,
        acknowledged) VALUES (?, ?, ?, 0))");
    q.bind(1, std::int64_t(ownerId));
    q.bind(2, std::int64_t(contactRelationId(ownerId, contactId)));
    q.bind(3, dropped ? 1 : 0);
    q.exec();
}

void runWithIds(SQLite::Database& db, const char* sql, qint64 a, qint64 b)
{
    // The ids are bound in the order of the placeholders, so the caller must pass them as its
    // statement names them.
    SQLite::Statement q(db, sql);
    q.bind(1, std::int64_t(a));
    q.bind(2, std::int64_t(b));
    q.exec();
}

//! The fixture's changes of the owner's address book, made now: contacts added (as friends),
//! renamed and removed, each a change the owner's next download brings.
void applyLaterChanges(SQLite::Database& db, qint64 ownerId)
{
    SQLite::Statement q(db, R"(SELECT kind, contact_id, name FROM later_contact_changes
        WHERE owner = ? ORDER BY id)");
    q.bind(1, std::int64_t(ownerId));
    // The changes, their records and the emptying of the list are committed together. An exception
    // on the way rolls all of it back, and the list is still there for the next sign-in.
    SQLite::Transaction transaction(db);
    while (q.executeStep()) {
        const std::string kind = q.getColumn(0).getString();
        const qint64 contactId = q.getColumn(1).getInt64();
        const qint64 relationId = contactRelationId(ownerId, contactId);
        if (kind == "added") {
            // The friendship is stored once in each direction, because a book is read by its
            // owner's rows.
            runWithIds(db, "REPLACE INTO friendships (owner, friend_id) VALUES (?, ?)", ownerId,
                       contactId);
            runWithIds(db, "REPLACE INTO friendships (owner, friend_id) VALUES (?, ?)", contactId,
                       ownerId);
            // An earlier removal would still hide the contact in entry(), so it is lifted.
            runWithIds(db, "DELETE FROM removed_contacts WHERE owner = ? AND relation_id = ?",
                       ownerId, relationId);
        } else if (kind == "renamed") {
            // The name is changed in users itself, so other people's books show it too, while the
            // change is recorded for this owner.
            SQLite::Statement rename(db, "UPDATE users SET name = ? WHERE id = ?");
            rename.bind(1, q.getColumn(2).getString());
            rename.bind(2, std::int64_t(contactId));
            rename.exec();
        } else {
            // Deleting the friendship alone would not hide a classmate, whom the shared class
            // keeps in the book. The contact's own book keeps the owner.
            runWithIds(db, "REPLACE INTO removed_contacts (owner, relation_id) VALUES (?, ?)",
                       ownerId, relationId);
            runWithIds(db, "DELETE FROM friendships WHERE owner = ? AND friend_id = ?", ownerId,
                       contactId);
        }
        // Additions and renames are both recorded as changed; the client tells them apart by
        // whether it knows the relation id.
        recordChange(db, ownerId, contactId, kind == "removed");
    }
    // The list is used up, so the next sign-in does not apply it again.
    SQLite::Statement done(db, "DELETE FROM later_contact_changes WHERE owner = ?");
    done.bind(1, std::int64_t(ownerId));
    done.exec();
    transaction.commit();
}

// Sends the book in full or in part. Nothing is marked as acknowledged here: until contactsAck()
// arrives, the same changes come with each further download.
void contacts(DevSession& session, QEVMessagePacket& request)
{
    const qint8 synType = request.readByte();
    request.readByte(); // push flag
    if (!session.requestEnds(request))
        return;
    // Checked after the body was read, so a malformed request is refused as such even before the
    // sign-in.
    if (session.userId() <= 0) {
        session.send(DevSession::failure(kContactsReply, 1, QStringLiteral("请先登录")));
        return;
    }
    SQLite::Database& db = session.store().database();
    ensureAddressBookSchema(db);
    // A full download (2) lists everything; an incremental one the contacts added or changed
    // since the download before. Both name the contacts dropped since then.
    const bool whole = synType == 2;
    const PendingChanges pending = pendingChanges(db, session.userId());
    QList<BookEntry> book;
    for (BookEntry& entry : bookOf(db, session.userId())) {
        // With the single pending change 1200000345, an incremental download lists that contact
        // alone, while a full one lists everybody.
        if (!whole && !pending.changed.contains(entry.relationId))
            continue;
        // The address is completed now and not when stored, because the port of the HTTP side can
        // differ at each start.
        entry.person.avatarURL = session.service().httpAddress(entry.person.avatarURL);
        book << entry;
    }
    QList<DevPublicAccount> accounts =
        whole ? session.store().publicAccountsOf(session.userId()) : QList<DevPublicAccount>();
    for (DevPublicAccount& account : accounts)
        account.avatarURL = session.service().httpAddress(account.avatarURL);
    // More than a log: addressBookChanged() takes a row here as the sign that the owner has a
    // first book, and from then on lets the fixture's later changes happen.
    SQLite::Statement log(db, R"(INSERT INTO contact_downloads (owner, syn_type, time_ms)
        VALUES (?, ?, ?))");
    log.bind(1, std::int64_t(session.userId()));
    log.bind(2, int(synType));
    log.bind(3, std::int64_t(QEVClock::currentMSecsSinceEpoch()));
    log.exec();
    QEVMessagePacket reply = DevSession::reply(kContactsReply);
    appendBook(reply, db, book, session.userId(), accounts, pending.dropped);
    session.send(std::move(reply));
}

void contactsAck(DevSession& session, QEVMessagePacket& request)
{
    // The form without a body follows the acknowledgement of a push.
    QList<qint64> ids;
    // A request without a body leaves ids empty; it changes nothing and still gets its reply.
    if (request.currentPostion() < request.data().size()) {
        // A count of 0 or less reads no ids. A count larger than the ids that follow runs past the
        // end, and handle() refuses the request before a row was changed.
        for (qint32 n = request.readInt(); n > 0; --n)
            ids << request.readLong();
    }
    if (!session.requestEnds(request))
        return;
    if (session.userId() <= 0) {
        session.send(DevSession::failure(kContactsAckReply, 1, QStringLiteral("请先登录")));
        return;
    }
    SQLite::Database& db = session.store().database();
    ensureAddressBookSchema(db);
    // The acknowledged changes are kept, marked, so a test can tell what the client confirmed.
    SQLite::Statement ack(db, R"(UPDATE contact_changes SET acknowledged = 1
        WHERE owner = ? AND relation_id = ?)");
    // The owner is part of the condition, so an id from another user's book or an unknown one
    // matches no row.
    for (const qint64 id : std::as_const(ids)) {
        // An executed statement must be reset before it takes new values.
        ack.reset();
        ack.bind(1, std::int64_t(session.userId()));
        ack.bind(2, std::int64_t(id));
        ack.exec();
    }
    session.send(DevSession::reply(kContactsAckReply));
}

void ensureNoticeQueue(SQLite::Database& db)
{
    // The growing id gives the order of arrival. The body is the notice record without command and
    // result, ready to be copied into a pull reply.
    db.exec(R"(CREATE TABLE IF NOT EXISTS board_notice_queue (id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL, kind INTEGER NOT NULL, ack_id INTEGER NOT NULL,
        body BLOB NOT NULL))");
}

// The user's waiting notices of one kind, oldest first, with how many more wait.
QList<QByteArray> waitingNotices(SQLite::Database& db, qint64 userId, qint16 kind, int wanted,
                                 qint32* remain)
{
    SQLite::Statement q(db, R"(SELECT body FROM board_notice_queue WHERE user_id = ? AND kind = ?
        ORDER BY id)");
    q.bind(1, std::int64_t(userId));
    q.bind(2, int(kind));
    QList<QByteArray> bodies;
    *remain = 0;
    while (q.executeStep()) {
        // With 5 notices waiting and 2 wanted, the two oldest are returned and remain ends as 3.
        // The rows stay in the queue until they are acknowledged.
        if (bodies.size() < wanted) {
            const SQLite::Column body = q.getColumn(0);
            // The bytes are copied because the column's memory is valid just until the next step.
            bodies << QByteArray(static_cast<const char*>(body.getBlob()), body.getBytes());
        } else {
            ++*remain;
        }
    }
    return bodies;
}

void noticePull(DevSession& session, QEVMessagePacket& request)
{
    // A negative number counts as 0. The limit of 127 lets the number of notices returned fit the
    // signed byte that announces it in the reply.
    const int topics = std::clamp<int>(request.readByte(), 0, 127);
    const int comments = std::clamp<int>(request.readByte(), 0, 127);
    if (!session.requestEnds(request))
        return;
    SQLite::Database& db = session.store().database();
    ensureNoticeQueue(db);
    qint32 topicRemain = 0;
    qint32 commentRemain = 0;
    // Topics come before comments in the request, in the reply and in the acknowledgement.
    const QList<QByteArray> topicBodies =
        waitingNotices(db, session.userId(), kTopicNoticePush, topics, &topicRemain);
    const QList<QByteArray> commentBodies =
        waitingNotices(db, session.userId(), kCommentNoticePush, comments, &commentRemain);
    QEVMessagePacket reply = DevSession::reply(kNoticePullReply);
    reply.appendInt(topicRemain);
    reply.appendByte(int(topicBodies.size()));
    // The bodies were encoded when the notice was queued, so they are appended as they are,
    // without a length.
    for (const QByteArray& body : topicBodies)
        reply.appendData(body);
    reply.appendInt(commentRemain);
    reply.appendByte(int(commentBodies.size()));
    for (const QByteArray& body : commentBodies)
        reply.appendData(body);
    session.send(std::move(reply));
}

void noticeAck(DevSession& session, QEVMessagePacket& request)
{
    QList<std::pair<qint16, qint64>> acknowledged;
    // The body holds two counted lists, first the topic ids and then the comment ids. They are
    // collected first, so a request that proves malformed deletes nothing.
    for (const qint16 kind : {kTopicNoticePush, kCommentNoticePush}) {
        for (qint32 n = request.readInt(); n > 0; --n)
            acknowledged.append({kind, request.readLong()});
    }
    if (!session.requestEnds(request))
        return;
    SQLite::Database& db = session.store().database();
    ensureNoticeQueue(db);
    SQLite::Statement remove(db, R"(DELETE FROM board_notice_queue WHERE user_id = ? AND kind = ?
        AND ack_id = ?)");
    // The kind is matched as well, because a topic notice and a comment notice may carry the same
    // id. Repeating an acknowledgement deletes nothing more and is answered alike.
    for (const auto& [kind, ackId] : std::as_const(acknowledged)) {
        remove.bind(1, std::int64_t(session.userId()));
        remove.bind(2, int(kind));
        remove.bind(3, std::int64_t(ackId));
        remove.exec();
        remove.reset();
    }
    session.send(DevSession::reply(kNoticeAckReply));
}


void noticeTime(DevSession& session, QEVMessagePacket& request)
{
    if (!session.requestEnds(request))
        return;
    SQLite::Database& db = session.store().database();
    // Either this request or setNoticeTime() may come first, so both create the table.
    db.exec("CREATE TABLE IF NOT EXISTS notice_times (user_id INTEGER PRIMARY KEY, value INTEGER)");
    SQLite::Statement q(db, "SELECT value FROM notice_times WHERE user_id = ?");
    q.bind(1, std::int64_t(session.userId()));
    // Remind all day until the user chose a window.
    const quint32 value = q.executeStep() ? quint32(q.getColumn(0).getInt64()) : 0xFFFFFFFFu;
    QEVMessagePacket reply = DevSession::reply(kNoticeTimeReply);
    // The value goes out as four single bytes, highest first: 0x01020304 is sent as 1, 2, 3, 4,
    // the order in which setNoticeTime() reads it.
    for (int shift = 24; shift >= 0; shift -= 8)
        reply.appendByte(int((value >> shift) & 0xFF));
    session.send(std::move(reply));
}

void setNoticeTime(DevSession& session, QEVMessagePacket& request)
{
    quint32 value = 0;
    // Each byte moves the earlier ones up by eight bits, so 1, 2, 3, 4 gives 0x01020304. Without
    // the cast to quint8 a byte of 0xFF would count as -1 and set all higher bits.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(request.readByte());
    if (!session.requestEnds(request))
        return;
    SQLite::Database& db = session.store().database();
    db.exec("CREATE TABLE IF NOT EXISTS notice_times (user_id INTEGER PRIMARY KEY, value INTEGER)");
    // The user id is the primary key, so a new choice replaces the old one.
    SQLite::Statement q(db, "INSERT OR REPLACE INTO notice_times (user_id, value) VALUES (?, ?)");
    q.bind(1, std::int64_t(session.userId()));
    // Widened to 64 bits, so a value such as 0xFFFFFFFF is stored as a positive number and reads
    // back unchanged.
    q.bind(2, std::int64_t(value));
    q.exec();
    // Every request is kept too, so a test can tell how often the client sent its period.
    db.exec("CREATE TABLE IF NOT EXISTS notice_time_requests (id INTEGER PRIMARY KEY "
            "AUTOINCREMENT, user_id INTEGER, value INTEGER)");
    SQLite::Statement log(db, "INSERT INTO notice_time_requests (user_id, value) VALUES (?, ?)");
    log.bind(1, std::int64_t(session.userId()));
    log.bind(2, std::int64_t(value));
    log.exec();
}

} // namespace

qint64 contactRelationId(qint64 ownerId, qint64 contactId)
{
    // Owner 12 and contact 345 give 12 * 100000000 + 345 = 1200000345. Contact ids must stay below
    // 100000000, or two pairs could share a relation id.
    return ownerId * kRelationBase + contactId;
}

// Existing tables are left as they are, so this can be called before each use. A friendship takes
// one row for each owner, and contact_changes holds at most one row for each owner and contact.
void ensureAddressBookSchema(SQLite::Database& db)
{
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS friend_requests (from_id INTEGER NOT NULL,
            to_id INTEGER NOT NULL, text TEXT NOT NULL, PRIMARY KEY (from_id, to_id));
        CREATE TABLE IF NOT EXISTS friendships (owner INTEGER NOT NULL,
            friend_id INTEGER NOT NULL, PRIMARY KEY (owner, friend_id));
        CREATE TABLE IF NOT EXISTS contact_aliases (owner INTEGER NOT NULL,
            relation_id INTEGER NOT NULL, alias TEXT NOT NULL, PRIMARY KEY (owner, relation_id));
        CREATE TABLE IF NOT EXISTS removed_contacts (owner INTEGER NOT NULL,
            relation_id INTEGER NOT NULL, PRIMARY KEY (owner, relation_id));
        CREATE TABLE IF NOT EXISTS contact_changes (owner INTEGER NOT NULL,
            relation_id INTEGER NOT NULL, dropped INTEGER NOT NULL,
            acknowledged INTEGER NOT NULL, PRIMARY KEY (owner, relation_id));
        CREATE TABLE IF NOT EXISTS contact_downloads (id INTEGER PRIMARY KEY AUTOINCREMENT,
            owner INTEGER NOT NULL, syn_type INTEGER NOT NULL, time_ms INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS later_contact_changes (id INTEGER PRIMARY KEY AUTOINCREMENT,
            owner INTEGER NOT NULL, kind TEXT NOT NULL, contact_id INTEGER NOT NULL,
            name TEXT NOT NULL DEFAULT '');
    )");
}

// Tells whether the owner has unacknowledged changes, after making those the fixture planned. The
// call therefore changes the store: it belongs to a sign-in and is no plain query.
bool addressBookChanged(SQLite::Database& db, qint64 ownerId)
{
    ensureAddressBookSchema(db);
    SQLite::Statement downloaded(db, "SELECT 1 FROM contact_downloads WHERE owner = ? LIMIT 1");
    downloaded.bind(1, std::int64_t(ownerId));
    // The planned changes wait until the owner has downloaded the book once. The first sign-in
    // leaves them alone; the next one after a download applies them and reports true, so the
    // client asks for an update.
    if (downloaded.executeStep())
        applyLaterChanges(db, ownerId);
    SQLite::Statement q(db, R"(SELECT 1 FROM contact_changes WHERE owner = ? AND acknowledged = 0
        LIMIT 1)");
    q.bind(1, std::int64_t(ownerId));
    return q.executeStep();
}

// Loads the planned changes from the fixture for addressBookChanged() to apply later. A fixture
// without the key adds none and succeeds.
bool seedAddressBookChangesFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    SQLite::Database& db = store.database();
    ensureAddressBookSchema(db);
    // A download by any owner marks the state as kept, and then the fixture is not read again.
    SQLite::Statement kept(db, "SELECT 1 FROM contact_downloads LIMIT 1");
    if (kept.executeStep())
        return true; // a kept state has made its changes already, or has them waiting
    // Until the first download each start plans anew, so rows of an earlier start must not stay
    // beside the new ones.
    db.exec("DELETE FROM later_contact_changes");
    SQLite::Statement insert(db, R"(INSERT INTO later_contact_changes (owner, kind, contact_id,
        name) VALUES (?, ?, ?, ?))");
    // The caller may pass no error string; the result is false either way.
    auto fail = [error](const QString& text) {
        if (error)
            *error = QStringLiteral("fixture: addressBookChanges: %1").arg(text);
        return false;
    };
    for (const QJsonValue& value : fixture.value(QStringLiteral("addressBookChanges")).toArray()) {
        const QJsonObject changes = value.toObject();
        const qint64 ownerId = changes.value(QStringLiteral("owner")).toInteger();
        if (!store.userById(ownerId))
            return fail(QStringLiteral("unknown owner %1").arg(ownerId));
        // Rows are applied by ascending id, so for each fixture item additions come first, then
        // renames, then removals, whatever the order of the keys in the JSON.
        for (const char* kind : {"added", "renamed", "removed"}) {
            for (const QJsonValue& item : changes.value(QLatin1String(kind)).toArray()) {
                const bool renamed = qstrcmp(kind, "renamed") == 0;
                const QJsonObject rename = item.toObject();
                // A rename is an object with userId and name, while the other two kinds list plain
                // ids. For those, toObject() gives an empty object and the name stays empty.
                const qint64 contactId = renamed
                                             ? rename.value(QStringLiteral("userId")).toInteger()
                                             : item.toInteger();
                const QString name = rename.value(QStringLiteral("name")).toString();
                // Both sides must be existing users, nobody can be their own contact, and a rename
                // needs a name.
                if (!store.userById(contactId) || contactId == ownerId
                    || (renamed && name.isEmpty()))
                    return fail(QStringLiteral("bad %1 contact %2 of %3")
                                    .arg(QLatin1String(kind))
                                    .arg(contactId)
                                    .arg(ownerId));
                insert.reset();
                insert.bind(1, std::int64_t(ownerId));
                insert.bind(2, kind);
                insert.bind(3, std::int64_t(contactId));
                insert.bind(4, name.toStdString());
                insert.exec();
            }
        }
    }
    return true;
}

// Answers for one person without building the whole book. A waiting request does not count, as its
// state is 0.
bool holdsAsFriend(SQLite::Database& db, qint64 ownerId, qint64 contactId)
{
    const std::optional<Contact> person = contactById(db, contactId);
    if (!person)
        return false;
    SQLite::Statement shared(db, R"(SELECT 1 FROM user_classes mine JOIN user_classes other
        ON other.class_id = mine.class_id WHERE mine.user_id = ? AND other.user_id = ?)");
    shared.bind(1, std::int64_t(ownerId));
    shared.bind(2, std::int64_t(contactId));
    // entry() decides here as it does for the download, so a contact the owner removed is no
    // friend even when they share a class.
    const std::optional<BookEntry> entry =
        BookState(db, ownerId).entry(ownerId, *person, shared.executeStep());
    return entry && entry->friendState == 1;
}

void pushContactChange(DevTcpService& service, qint64 ownerId, qint64 contactId)
{
    SQLite::Database& db = service.store().database();
    QList<BookEntry> change;
    // The contact is picked from the finished book, so the pushed record matches what a download
    // would show.
    for (BookEntry e : bookOf(db, ownerId)) {
        e.person.avatarURL = service.httpAddress(e.person.avatarURL);
        if (e.person.userId == contactId)
            change << e;
    }
    // Someone who is not in the book is neither recorded nor pushed, so removals are not announced
    // this way.
    if (change.isEmpty())
        return;
    // Kept until acknowledged: an owner away gets it with the download of the next sign-in.
    recordChange(db, ownerId, contactId, false);
    const QList<DevSession*> sessions = service.sessionsOfUser(ownerId);
    if (sessions.isEmpty())
        return;
    QEVMessagePacket push = DevSession::reply(kContactsPush);
    // The defaults leave the lists of public accounts and dropped ids empty, and they are written
    // as two zero counts.
    appendBook(push, db, change);
    // Each session gets its own copy, which send() encrypts separately.
    for (DevSession* session : sessions)
        session->send(push);
}

void deliverBoardNotice(DevTcpService& service, qint64 userId, const QEVMessagePacket& push,
                        qint64 ackId)
{
    // The push is the command, the result and the notice record.
    const QByteArray& data = push.data();
    // Reads the command back from the first two bytes, high byte first: 0x41 and 0x28 give 0x4128,
    // a topic notice. The packet must hold at least command and result, four bytes.
    const qint16 kind = qint16((quint8(data.at(0)) << 8) | quint8(data.at(1)));
    SQLite::Database& db = service.store().database();
    ensureNoticeQueue(db);
    // The notice is queued even when the user is connected; it leaves the queue when noticeAck()
    // names its id and kind.
    SQLite::Statement keep(db, R"(INSERT INTO board_notice_queue (user_id, kind, ack_id, body)
        VALUES (?, ?, ?, ?))");
    keep.bind(1, std::int64_t(userId));
    keep.bind(2, int(kind));
    keep.bind(3, std::int64_t(ackId));
    // Skips the command and the result, two bytes each, since a pull reply has its own head.
    const QByteArray body = data.mid(4);
    keep.bind(4, body.constData(), int(body.size()));
    keep.exec();
    for (DevSession* session : service.sessionsOfUser(userId))
        session->send(push);
}

void registerAddressBookCommands(DevCommandTable& table)
{
    table.add(kContacts, kContactsReply, contacts);
    table.add(kContactsAck, kContactsAckReply, contactsAck);
    table.add(kNoticePull, kNoticePullReply, noticePull);
    table.add(kNoticeAck, kNoticeAckReply, noticeAck);
    table.add(kNoticeTime, kNoticeTimeReply, noticeTime);
    // Setting the time has no reply, so a malformed request of this kind is just logged.
    table.add(kSetNoticeTime, DevCommandTable::kNoReply, setNoticeTime);
}

} // namespace falen::devserver
