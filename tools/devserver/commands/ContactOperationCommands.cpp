/*
 * Answers a signed-in user's requests to change or query contacts: phone search, friend requests
 * and their confirmation, custom groups, removals, aliases, and a school master's contact tree.
 * The handlers read the whole packet, check that it ends there and then check the sign-in, before
 * they touch the database or send a result. State lives in the store's SQLite tables, so a request
 * row written by one handler is later consumed by another on the addressee's connection. Relation
 * ids combine the address book's owner with the other person, and the handlers take them apart
 * again by subtracting the owner's base. Friend requests and confirmations also push a change to
 * the people concerned.
 */
#include "devserver/commands/ContactOperationCommands.h"

#include "devserver/DevCommandTable.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/DevCommandSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace falen::devserver {

namespace {

using DevSupport::requireSignIn;
using DevSupport::text;
using DevSupport::utf8;
using DevSupport::withSchema;

// Wire facts shared with the client.
constexpr qint16 kSearchReply = 0x1208;
// A reply code can't be computed as request plus one. Request 0x1209 plus one would be 0x120A, but
// its reply is 0x1210, and 0x1239 is likewise answered by 0x1240. That is why each reply code is
// spelled out and paired with its request at registration.
constexpr qint16 kAddRequestReply = 0x1210;
constexpr qint16 kAddConfirmReply = 0x1214;
constexpr qint16 kQuickGroupReply = 0x1226;
constexpr qint16 kDeleteContactReply = 0x1240;
constexpr qint16 kDeleteGroupReply = 0x1242;
constexpr qint16 kAliasReply = 0x1246;
constexpr qint16 kVnetReply = 0x1278;
constexpr qint16 kMasterContactReply = 0x6102;
// Custom groups get ids well away from the fixture's classes.
constexpr qint64 kFirstGroupId = 800000;

// Every statement here uses IF NOT EXISTS, so running it again leaves stored groups alone. The
// member table has no foreign key to custom_groups, so removing a group does not remove its
// members by itself; deleteGroup has to do both.
void ensureSchema(SQLite::Database& db)
{
    ensureAddressBookSchema(db);
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS custom_groups (id INTEGER PRIMARY KEY, owner INTEGER NOT NULL,
            name TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS custom_group_members (group_id INTEGER NOT NULL,
            relation_id INTEGER NOT NULL, position INTEGER NOT NULL);
    )");
}

// Looks an account up by phone number. An unknown number and a hidden account get the same code
// and text, so the reply does not reveal that a hidden account exists. Users can still find
// themselves with their own search switched off, because the privacy setting is only consulted for
// other accounts.
void search(DevSession& session, QEVMessagePacket& request)
{
    const QString phone = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kSearchReply))
        return;
    SQLite::Database& db = session.store().database();
    const std::optional<DevUser> user = session.store().userByPhone(phone);
    // A user who switched the search off is not found, as if the number were unknown.
    if (!user
        || (user->userId != session.userId()
            && !DevSupport::privacyOf(db, user->userId).searchByPhone)) {
        session.send(DevSession::failure(kSearchReply, 1, QStringLiteral("该用户不存在")));
        return;
    }
    QEVMessagePacket reply = DevSession::reply(kSearchReply);
    reply.appendLong(user->userId);
    reply.appendUTF8String(session.service().httpAddress(user->avatarURL));
    reply.appendUTF8String(DevSupport::nameSeenBy(session, *user));
    reply.appendByte(user->sex);
    reply.appendByte(user->role);
    reply.appendUTF8String(user->signature);
    // Two accounts are contacts when they share a class.
    reply.appendByte(session.store().shareClass(session.userId(), user->userId) ? 1 : 0);
    // 1 means the found user wants to confirm friend requests, 0 that the setting is off.
    reply.appendByte(DevSupport::privacyOf(db, user->userId).addFriendCheck ? 1 : 0);
    session.send(std::move(reply));
}

//! Whether a relation id names an entry of the signed-in user's own address book.
bool ownsRelation(DevSession& session, qint64 relationId)
{
    // The relation id for owner 1 and person 0 is the width of one owner's id range. For user 7
    // the accepted ids run from 7 * base + 1 to 8 * base - 1; 7 * base itself has remainder 0,
    // names nobody and is refused.
    const qint64 base = contactRelationId(1, 0);
    return relationId > 0 && relationId / base == session.userId() && relationId % base > 0;
}

// Runs a statement with two integer placeholders, bound in the order a, b; the number of changed
// rows is dropped. The casts matter because qint64 is long long, which need not be the same type
// as std::int64_t, and the bind overloads are chosen by type.
void run(SQLite::Database& db, const char* sql, qint64 a, qint64 b)
{
    SQLite::Statement q(db, sql);
    q.bind(1, std::int64_t(a));
    q.bind(2, std::int64_t(b));
    q.exec();
}

void addRequest(DevSession& session, QEVMessagePacket& request)
{
    const qint64 guest = request.readLong();
    const QString verify = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kAddRequestReply))
        return;
    // A request to oneself gets the same answer as one to an unknown id, so no row with equal
    // from_id and to_id is written here.
    if (!session.store().userById(guest) || guest == session.userId()) {
        session.send(DevSession::failure(kAddRequestReply, 1, QStringLiteral("该用户不存在")));
        return;
    }
    SQLite::Database& db = session.store().database();
    if (holdsAsFriend(db, session.userId(), guest)) {
        session.send(DevSession::failure(kAddRequestReply, 2, QStringLiteral("对方已是您的好友")));
        return;
    }
    SQLite::Statement insert(db, R"(REPLACE INTO friend_requests
        (from_id, to_id, text) VALUES (?, ?, ?))");
    insert.bind(1, std::int64_t(session.userId()));
    insert.bind(2, std::int64_t(guest));
    insert.bind(3, utf8(verify));
    insert.exec();
    session.send(DevSession::reply(kAddRequestReply));
    // The addressee sees the request at once when connected, else with the next download.
    pushContactChange(session.service(), guest, session.userId());
}

// Turns a waiting request into a friendship on both sides. The request row is deleted in the same
// transaction that adds the friendships, so a failure on the way keeps the request and adds
// neither side.
void addConfirm(DevSession& session, QEVMessagePacket& request)
{
    // The relation id of the request entry in the signed-in user's address book.
    const qint64 relationId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kAddConfirmReply))
        return;
    const qint64 me = session.userId();
    // Only meaningful once ownsRelation has accepted the id: for user 7, the id 7 * base + 12
    // gives requester 12. The value is bound below, but the delete does not run before that check.
    const qint64 requester = relationId - contactRelationId(me, 0);
    SQLite::Database& db = session.store().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement remove(db, "DELETE FROM friend_requests WHERE from_id = ? AND to_id = ?");
    remove.bind(1, std::int64_t(requester));
    remove.bind(2, std::int64_t(me));
    // The order of the two tests counts: for a foreign id the delete is never executed. A result
    // of 0 rows means that no such request waits, which is also what a second confirmation of the
    // same request gets. Returning without a commit rolls the transaction back.
    if (!ownsRelation(session, relationId) || remove.exec() == 0) {
        session.send(DevSession::failure(kAddConfirmReply, 1, QStringLiteral("好友请求不存在")));
        return;
    }
    // The first pass writes the signed-in user's side, the second the requester's. Each also
    // clears the removal mark that an earlier deleteContact may have left for that owner, whose
    // relation id differs from the other side's.
    for (const auto& [owner, other] : {std::pair(me, requester), std::pair(requester, me)}) {
        run(db, "REPLACE INTO friendships (owner, friend_id) VALUES (?, ?)", owner, other);
        run(db, "DELETE FROM removed_contacts WHERE owner = ? AND relation_id = ?", owner,
            contactRelationId(owner, other));
    }
    transaction.commit();
    session.send(DevSession::reply(kAddConfirmReply));
    // Both address books gain the other person.
    pushContactChange(session.service(), requester, me);
    // Both pushes come after the commit, so nobody is told of a friendship that was then rolled
    // back.
    pushContactChange(session.service(), me, requester);
}

// Stores a named group with its members in one transaction, so a group is never left with half its
// list. A count of zero gives a group without members.
void quickGroup(DevSession& session, QEVMessagePacket& request)
{
    const QString name = request.readUTF8String();
    QList<qint64> members;
    for (qint32 n = request.readInt(); n > 0; --n)
        members << request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kQuickGroupReply))
        return;
    SQLite::Database& db = session.store().database();
    SQLite::Transaction transaction(db);
    // MAX over an empty table still returns one row, holding NULL, so the first group gets 800000
    // and the next 800001. If the highest group is deleted, its id is given out again.
    SQLite::Statement next(db, "SELECT MAX(id) FROM custom_groups");
    next.executeStep();
    const qint64 groupId =
        next.getColumn(0).isNull() ? kFirstGroupId : next.getColumn(0).getInt64() + 1;
    SQLite::Statement group(db, "INSERT INTO custom_groups (id, owner, name) VALUES (?, ?, ?)");
    group.bind(1, std::int64_t(groupId));
    group.bind(2, std::int64_t(session.userId()));
    group.bind(3, utf8(name));
    group.exec();
    SQLite::Statement member(db, R"(INSERT INTO custom_group_members (group_id, relation_id,
        position) VALUES (?, ?, ?))");
    for (int i = 0; i < members.size(); ++i) {
        // SQLite refuses new bindings on a statement that has run until it is reset.
        member.reset();
        member.bind(1, std::int64_t(groupId));
        member.bind(2, std::int64_t(members.at(i)));
        // The index keeps the order in which the client listed the members, starting at 0.
        member.bind(3, i);
        member.exec();
    }
    transaction.commit();
    QEVMessagePacket reply = DevSession::reply(kQuickGroupReply);
    reply.appendLong(groupId);
    session.send(std::move(reply));
}

// Removes a person from the user's own address book. The removal mark is written whether or not a
// friendships row exists, so it also covers a contact who is not there through a friendship; the
// delete then simply matches nothing.
void deleteContact(DevSession& session, QEVMessagePacket& request)
{
    const qint64 relationId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kDeleteContactReply))
        return;
    if (!ownsRelation(session, relationId)) {
        DevSupport::refuse(session, kDeleteContactReply);
        return;
    }
    // Only this user's side goes; the other person keeps this user until removing too.
    SQLite::Database& db = session.store().database();
    SQLite::Transaction transaction(db);
    run(db, "REPLACE INTO removed_contacts (owner, relation_id) VALUES (?, ?)", session.userId(),
        relationId);
    run(db, "DELETE FROM friendships WHERE owner = ? AND friend_id = ?", session.userId(),
        relationId - contactRelationId(session.userId(), 0));
    transaction.commit();
    QEVMessagePacket reply = DevSession::reply(kDeleteContactReply);
    reply.appendLong(relationId);
    session.send(std::move(reply));
}

void deleteGroup(DevSession& session, QEVMessagePacket& request)
{
    const qint64 groupId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kDeleteGroupReply))
        return;
    SQLite::Database& db = session.store().database();
    // The owner is part of the condition, so another user's group is answered like a missing one.
    SQLite::Statement remove(db, "DELETE FROM custom_groups WHERE id = ? AND owner = ?");
    remove.bind(1, std::int64_t(groupId));
    remove.bind(2, std::int64_t(session.userId()));
    if (remove.exec() == 0) {
        session.send(DevSession::failure(kDeleteGroupReply, 1, QStringLiteral("群组不存在")));
        return;
    }
    // This table has no owner column, so it may only be cleared after the delete above has proved
    // ownership. Rows left behind would turn up in a later group that receives the same id.
    SQLite::Statement members(db, "DELETE FROM custom_group_members WHERE group_id = ?");
    members.bind(1, std::int64_t(groupId));
    members.exec();
    QEVMessagePacket reply = DevSession::reply(kDeleteGroupReply);
    reply.appendLong(groupId);
    session.send(std::move(reply));
}

// Stores the user's own name for a contact. An empty alias is stored like any other text, not
// treated as a removal.
void alias(DevSession& session, QEVMessagePacket& request)
{
    const qint64 relationId = request.readLong();
    const QString alias = request.readUTF8String();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kAliasReply))
        return;
    if (!ownsRelation(session, relationId)) {
        DevSupport::refuse(session, kAliasReply);
        return;
    }
    SQLite::Statement insert(session.store().database(), R"(REPLACE INTO contact_aliases
        (owner, relation_id, alias) VALUES (?, ?, ?))");
    insert.bind(1, std::int64_t(session.userId()));
    insert.bind(2, std::int64_t(relationId));
    insert.bind(3, utf8(alias));
    insert.exec();
    QEVMessagePacket reply = DevSession::reply(kAliasReply);
    reply.appendUTF8String(QString()); // a text the client skips
    reply.appendLong(relationId);
    reply.appendUTF8String(alias);
    session.send(std::move(reply));
}

// Tells whether the called id belongs to an account. An unknown id is a normal reply with 0, not a
// failure.
void vnet(DevSession& session, QEVMessagePacket& request)
{
    const qint64 calledId = request.readLong();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kVnetReply))
        return;
    QEVMessagePacket reply = DevSession::reply(kVnetReply);
    reply.appendLong(calledId);
    reply.appendByte(session.store().userById(calledId) ? 1 : 0);
    session.send(std::move(reply));
}

// Sends a school master the tree of schools, classes and people. The group type does not filter
// anything; it is only returned at the end of the reply.
void masterContacts(DevSession& session, QEVMessagePacket& request)
{
    const qint8 groupType = request.readByte();
    if (!session.requestEnds(request))
        return;
    if (!requireSignIn(session, kMasterContactReply))
        return;
    const std::optional<DevUser> me = session.store().userById(session.userId());
    if (!me || !me->isSchoolMaster) {
        session.send(DevSession::failure(kMasterContactReply, 1, QStringLiteral("没有权限")));
        return;
    }
    SQLite::Database& db = session.store().database();
    // A school master administers the schools of the master's own classes, no other.
    SQLite::Statement schools(db, R"(SELECT id, name FROM schools WHERE id IN
        (SELECT c.school_id FROM user_classes m JOIN classes c ON c.id = m.class_id
         WHERE m.user_id = ?) ORDER BY id)");
    schools.bind(1, std::int64_t(session.userId()));
    // Lists every class of the school, including those the master does not belong to. Someone who
    // is in two classes appears under both.
    SQLite::Statement classes(db,
                              "SELECT id, name FROM classes WHERE school_id = ? ORDER BY id");
    SQLite::Statement people(db, R"(SELECT u.id, u.name, u.role, u.avatar_url, u.relation
        FROM user_classes m
        JOIN users u ON u.id = m.user_id WHERE m.class_id = ? ORDER BY u.id)");
    // Each count stands before its entries but is known only after the query has run, so every
    // level is built in its own packet and appended after its count. One school with classes of 3
    // and 0 people gives: 1, school, 2, first class, 3, three people, second class, 0.
    QEVMessagePacket body;
    qint32 schoolCount = 0;
    while (schools.executeStep()) {
        ++schoolCount;
        const qint64 schoolId = schools.getColumn(0).getInt64();
        body.appendLong(schoolId);
        body.appendUTF8String(text(schools.getColumn(1)));
        QEVMessagePacket classBody;
        qint32 classCount = 0;
        // The class and person statements are prepared once and reused, so each must be reset
        // before the next id is bound.
        classes.reset();
        classes.bind(1, std::int64_t(schoolId));
        while (classes.executeStep()) {
            ++classCount;
            const qint64 classId = classes.getColumn(0).getInt64();
            classBody.appendLong(classId);
            classBody.appendUTF8String(text(classes.getColumn(1)));
            classBody.appendByte(1); // an ordinary class
            QEVMessagePacket personBody;
            qint32 personCount = 0;
            people.reset();
            people.bind(1, std::int64_t(classId));
            while (people.executeStep()) {
                ++personCount;
                personBody.appendLong(people.getColumn(0).getInt64());
                const qint8 role = qint8(people.getColumn(2).getInt());
                personBody.appendUTF8String(
                    devShownName(role, text(people.getColumn(1)), people.getColumn(4).getInt()));
                personBody.appendByte(role);
                personBody.appendUTF8String(session.service().httpAddress(text(people.getColumn(3))));
                personBody.appendUTF8String(QString()); // the service keeps no pinyin
            }
            classBody.appendInt(personCount);
            classBody.appendData(personBody.data());
        }
        body.appendInt(classCount);
        body.appendData(classBody.data());
    }
    QEVMessagePacket reply = DevSession::reply(kMasterContactReply);
    reply.appendInt(schoolCount);
    reply.appendData(body.data());
    reply.appendByte(groupType);
    session.send(std::move(reply));
}

} // namespace

void registerContactOperationCommands(DevCommandTable& table)
{
    // Each handler is registered together with ensureSchema, because the handlers query the tables
    // directly and do not create them. A new handler that uses these tables needs the same
    // wrapping.
    table.add(0x1207, kSearchReply, withSchema(ensureSchema, search));
    table.add(0x1209, kAddRequestReply, withSchema(ensureSchema, addRequest));
    table.add(0x1213, kAddConfirmReply, withSchema(ensureSchema, addConfirm));
    table.add(0x1225, kQuickGroupReply, withSchema(ensureSchema, quickGroup));
    table.add(0x1239, kDeleteContactReply, withSchema(ensureSchema, deleteContact));
    table.add(0x1241, kDeleteGroupReply, withSchema(ensureSchema, deleteGroup));
    table.add(0x1245, kAliasReply, withSchema(ensureSchema, alias));
    table.add(0x1277, kVnetReply, withSchema(ensureSchema, vnet));
    table.add(0x6101, kMasterContactReply, withSchema(ensureSchema, masterContacts));
}

} // namespace falen::devserver
