// Address-book tables and the administrator's recipient tree.
#include "store/QEVSQLiteHandler.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactUser.h"
#include "store/QEVSQLiteDatabase.h"

namespace {

// Written after every class info, the last one included, so stored text ends with it.
// joinClassInfos and splitClassInfos must agree on this value, and an item may not contain it,
// since reading would cut that item in two.
const QString kClassInfoSeparator = QStringLiteral("||");

// Update the rows of the key; when there are none, insert one. Both statements bind the same
// values in the same order (the key last).
template <typename... Args>
bool upsert(QEVSQLiteDatabase* db, const char* update, const char* insert, const Args&... args)
{
    // A failed update ends here, so an insert is tried only after an update that ran and matched
    // nothing. A null database also gives false.
    if (!db || !db->run(update, args...))
        return false;
    // The count belongs to the update just run, so no other statement may come between the two.
    // SQLite counts a matched row even when its new values equal the old ones, so saving the same
    // data again does not lead to an insert.
    if (db->lastChanges() > 0)
        return true;
    // The insert texts do not name logic_delete, so a new row takes that column's table default,
    // while most of the updates set it back to 0.
    return db->run(insert, args...);
}

} // namespace

// ---- Administrator recipient tree

bool QEVSQLiteHandler::insertMasterContacts(const QList<QEVMasterContactSchoolPtr>& schools)
{
    return writeAll(schools, [&](const QEVMasterContactSchoolPtr& school) {
        // A null entry reports success, so it is skipped and does not count as a failed write.
        return !school || insertMasterSchoolWithSchool(*school);
    });
}

// Writes the school row, then each class, which in turn writes its contacts. insertMasterClass
// opens its own Transaction while this one is still open, so Transaction has to support nesting.
// Every failure returns before commit is called.
bool QEVSQLiteHandler::insertMasterSchoolWithSchool(const QEVMasterContactSchool& school)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    // In SQLite, replace removes a row that conflicts on a unique key and inserts a new one, so
    // columns left out of the list fall back to their defaults instead of keeping old values.
    if (!m_db->run("replace into master_school_table (school_id, school_name, logic_delete) "
                   "values (?,?,?)",
                   school.schoolId, school.schoolName, 0))
        return false;
    // A missing class list is treated as an empty one: the school row is still written and
    // committed. Classes stored earlier but absent from the list are not deleted here.
    for (const auto& c : school.classes.value_or(QList<QEVMasterContactClassPtr>())) {
        // Null classes are passed over; the first class that fails abandons the whole school.
        if (c && !insertMasterClass(*c, school.schoolId))
            return false;
    }
    return t.commit();
}

// The school id comes from the caller and is what ties the row to its school for
// queryAllMasterClassesWithSchoolId. Contacts follow in the same Transaction, so commit is reached
// only when the class and all its non-null contacts were written.
bool QEVSQLiteHandler::insertMasterClass(const QEVMasterContactClass& theClass, qint64 schoolId)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run("replace into master_class_table (school_id, class_id, class_name, "
                   "class_type,logic_delete) values (?,?,?,?,?)",
                   schoolId, theClass.classId, theClass.className, theClass.classType, 0))
        return false;
    for (const auto& u : theClass.contacts.value_or(QList<QEVMasterContactUserPtr>())) {
        if (u && !insertMasterContact(*u, theClass.classId))
            return false;
    }
    return t.commit();
}

// A single statement, so it opens no Transaction of its own and relies on the one in
// insertMasterClass when called from there. The class id is stored beside the contact because
// queryAllMasterContactsWithClassId selects by it.
bool QEVSQLiteHandler::insertMasterContact(const QEVMasterContactUser& c, qint64 classId)
{
    return m_db
        && m_db->run("replace into master_contact_table (class_id, contact_id, contact_name, "
                     "contact_role, contact_avatar, contact_pinyin_name ) values (?,?,?,?,?,?)",
                     classId, c.userId, c.userName, c.role, c.avatar, c.pinyin);
}

// Does not filter on logic_delete, so a row carrying that flag is returned too. The same holds for
// the class query below.
QEVSQLiteResult QEVSQLiteHandler::queryAllMasterSchools()
{
    return QEVSQLiteResult::read(m_db.get(), "select * from master_school_table");
}

QEVSQLiteResult QEVSQLiteHandler::queryAllMasterClassesWithSchoolId(qint64 schoolId)
{
    return QEVSQLiteResult::read(m_db.get(), "select * from master_class_table where school_id = ?",
                                 schoolId);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllMasterContactsWithClassId(qint64 classId)
{
    return QEVSQLiteResult::read(m_db.get(),
                                 "select * from master_contact_table where class_id = ?", classId);
}

// ---- Friend state

void QEVSQLiteHandler::setFriendLookup(std::function<bool(qint64)> isHeldAsFriend)
{
    // Replaces any earlier lookup. An empty function is allowed, because friendStateToStore tests
    // it before calling.
    m_isHeldAsFriend = std::move(isHeldAsFriend);
}

// Changes the state in one case only: state 1, not preset, arriving by push, for a user not held
// as a friend, becomes 3. With the same input but preset true, or isPush false, 1 stays 1, and a
// state of 2 is always returned as 2. insertContactWithContact does not call this, so the caller
// has to apply it before storing.
qint32 QEVSQLiteHandler::friendStateToStore(qint8 recordState, bool preset, qint64 userId,
                                            bool isPush) const
{
    if (recordState == 1 && !preset && isPush) {
        // Without a lookup the user counts as not held, so a pushed state 1 is stored as 3.
        const bool held = m_isHeldAsFriend && m_isHeldAsFriend(userId);
        if (!held)
            return 3;
    }
    return recordState;
}

// ---- Upserts

bool QEVSQLiteHandler::insertGroupWithGroupId(qint64 groupId, const QString& groupName)
{
    // The name is bound first and the id last, to fit the where clause of the update; the insert
    // lists its columns in that same order. Updating also clears logic_delete, which brings a
    // flagged group back.
    return upsert(m_db.get(),
                  "update group_table set group_name = ?, logic_delete = 0 where group_id = ?",
                  "insert into group_table (group_name, group_id) values (?,?)", groupName,
                  groupId);
}

// A membership has no value besides its two ids, so the update mainly tests whether the pair
// exists, clearing its flag on the way. Adding the same member again therefore leaves one row
// instead of inserting a second.
bool QEVSQLiteHandler::insertGroupMemberWithGroupId(qint64 groupId, qint64 contactId)
{
    return upsert(m_db.get(),
                  "update group_member_table set logic_delete = 0 where group_id = ? and "
                  "group_member_id = ?",
                  "insert into group_member_table (group_id, group_member_id) values (?,?)",
                  groupId, contactId);
}

bool QEVSQLiteHandler::insertGroupMemberWithGroupId(qint64 groupId, const QList<qint64>& ids)
{
    // The qint64 argument selects the single-member overload, so this does not call itself.
    return writeAll(ids, [&](qint64 id) { return insertGroupMemberWithGroupId(groupId, id); });
}

bool QEVSQLiteHandler::insertClassWithClassId(qint64 classId, const QString& className)
{
    return upsert(m_db.get(),
                  "update class_table set class_name = ?, logic_delete = 0 where class_id = ?",
                  "insert into class_table (class_name, class_id) values (?,?)", className,
                  classId);
}

// Works on the id pair like the group members: an existing pair has its flag cleared, and a new
// pair is inserted. The class row itself is neither checked nor created.
bool QEVSQLiteHandler::insertClassMemberWithClassId(qint64 classId, qint64 contactId)
{
    return upsert(m_db.get(),
                  "update class_member_table set logic_delete = 0 where class_id = ? and "
                  "class_member_id = ?",
                  "insert into class_member_table (class_id, class_member_id) values (?,?)",
                  classId, contactId);
}

bool QEVSQLiteHandler::insertSchoolWithSchoolId(qint64 schoolId, const QString& schoolName)
{
    return upsert(m_db.get(),
                  "update school_table set school_name = ?, logic_delete = 0 where school_id = ?",
                  "insert into school_table (school_name, school_id) values (?,?)", schoolName,
                  schoolId);
}

bool QEVSQLiteHandler::insertSchoolMemberWithSchoolId(qint64 schoolId, qint64 contactId)
{
    return upsert(m_db.get(),
                  "update school_member_table set logic_delete = 0 where school_id = ? and "
                  "school_member_id = ?",
                  "insert into school_member_table (school_id, school_member_id) values (?,?)",
                  schoolId, contactId);
}

bool QEVSQLiteHandler::insertSchoolMemberWithSchoolId(qint64 schoolId, const QList<qint64>& ids)
{
    return writeAll(ids, [&](qint64 id) { return insertSchoolMemberWithSchoolId(schoolId, id); });
}

// The account id goes into contact_id, the column by which queryContactRecord and
// queryMemberContacts find this row. Unlike the contact upsert, the update does not touch
// logic_delete.
bool QEVSQLiteHandler::insertPubInfoWithPubAccountID(qint64 pubAccountId, qint8 visible)
{
    return upsert(m_db.get(),
                  "update pubaccount_info_table set pubaccount_info_visible = ? "
                  "where contact_id = ?",
                  "insert into pubaccount_info_table (pubaccount_info_visible, contact_id) "
                  "values (?,?)",
                  visible, pubAccountId);
}

bool QEVSQLiteHandler::insertTeacherInfoWithHonorInfo(const QString& honor,
                                                      const QStringList& classInfos, bool visible,
                                                      qint64 contactId)
{
    // The joined text is a temporary that lives until the whole call ends, so both the update and
    // a following insert can bind it by reference.
    return upsert(m_db.get(),
                  "update teacher_info_table set teacher_honor = ?, teacher_class_info = ?, "
                  "teacher_info_visible = ? where contact_id = ?",
                  "insert into teacher_info_table (teacher_honor, teacher_class_info, "
                  "teacher_info_visible, contact_id) values (?,?,?,?)",
                  honor, joinClassInfos(classInfos), visible, contactId);
}

// The row is keyed by the parent's contact id alone, so a parent has one child record here: saving
// a second child overwrites the first one's id, name and other fields.
bool QEVSQLiteHandler::insertParentInfoWithContactId(qint64 contactId, qint64 childId,
                                                     const QString& childAvatarURL,
                                                     const QString& childName, qint8 childSex,
                                                     const QString& childBirthday,
                                                     const QStringList& childClassInfos,
                                                     bool childVisible)
{
    return upsert(m_db.get(),
                  "update parent_info_table set child_id = ?, child_avatar = ?, child_name = ?, "
                  "child_sex = ?, child_birthday = ?, child_class_info = ?, "
                  "child_info_visible = ? where contact_id = ?",
                  "insert into parent_info_table (child_id, child_avatar, child_name, child_sex, "
                  "child_birthday, child_class_info, child_info_visible, contact_id) "
                  "values (?,?,?,?,?,?,?,?)",
                  childId, childAvatarURL, childName, childSex, childBirthday,
                  joinClassInfos(childClassInfos), childVisible, contactId);
}

// Binds 16 values: 15 columns, then contact_id. A new column has to be added at the same position
// in the update, the insert and the argument list, or later values land in the wrong columns. An
// update overwrites every listed column, including an alias or friend state set through the
// single-column updates further down.
bool QEVSQLiteHandler::insertContactWithContact(const QEVContactUser& c)
{
    return upsert(m_db.get(),
                  "update contact_table set contact_server_id = ?, contact_name = ?, "
                  "contact_pinyin_name = ?, contact_sex = ?, contact_aliass = ?, "
                  "contact_friend_state = ?, contact_preset = ?, contact_verify = ?, "
                  "contact_level = ?, contact_phone_number = ?, contact_signature = ?, "
                  "contact_student_birthday = ?, contact_avatar = ?, contact_type = ?, "
                  "contact_vnet = ?, logic_delete = 0 where contact_id = ?",
                  "insert into contact_table (contact_server_id, contact_name, "
                  "contact_pinyin_name, contact_sex, contact_aliass, contact_friend_state, "
                  "contact_preset, contact_verify, contact_level, contact_phone_number, "
                  "contact_signature, contact_student_birthday, contact_avatar, contact_type, "
                  "contact_vnet, contact_id) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  c.contactRelaID, c.contactName, c.pinyinName, c.sex, c.alias,
                  c.contactFriendState, c.isPreset, c.verifyText, c.level, c.phonenumber,
                  c.signature, c.birthday, c.avatarAdress, c.contactType, c.vnet, c.contactID);
}

bool QEVSQLiteHandler::insertContactsWithContacts(const QList<QEVContactUserPtr>& contacts)
{
    return writeAll(contacts,
                    [&](const QEVContactUserPtr& c) { return !c || insertContactWithContact(*c); });
}

// Ends each item with the separator instead of placing it between items: "a" and "b" become
// "a||b||". That lets a list with one empty item, stored as "||", be told from a list with no
// items, which adds nothing.
QString QEVSQLiteHandler::joinClassInfos(const QStringList& items)
{
    QString out = QStringLiteral("");
    for (const QString& item : items)
        out += item + kClassInfoSeparator;
    return out;
}

QStringList QEVSQLiteHandler::splitClassInfos(const QString& text)
{
    // Empty pieces are kept: "a||b||" splits into "a", "b" and an empty piece. Even empty text
    // yields one piece, so removeLast below has something to remove.
    QStringList pieces = text.split(kClassInfoSeparator);
    // Drops the piece after the final separator, which leaves "a" and "b", or no items for empty
    // text. This holds only for text in the form joinClassInfos writes; from "a||b" the "b" would
    // be lost.
    pieces.removeLast();
    return pieces;
}

namespace {

// The whole tables the address book is built from.
constexpr const char* kAllContactsSql = "select * from contact_table order by rowid";
// Sorting by rowid gives a repeatable order, the same one queryMemberContacts uses when it reads
// part of this table.
constexpr const char* kAllTeacherInfoSql = "select * from teacher_info_table order by rowid";
constexpr const char* kAllParentInfoSql = "select * from parent_info_table order by rowid";
constexpr const char* kAllPublicInfoSql = "select * from pubaccount_info_table order by rowid";
// The owner and member queries name their columns, so the id of the group, class or school is at
// position 0 and the name or member id at position 1, whatever else the table holds. Rows flagged
// in logic_delete are not filtered out.
constexpr const char* kAllGroupsSql = "select group_id, group_name from group_table order by rowid";
constexpr const char* kAllGroupMembersSql =
    "select group_id, group_member_id from group_member_table order by rowid";
constexpr const char* kAllClassesSql =
    "select class_id, class_name from class_table order by rowid";
constexpr const char* kAllClassMembersSql =
    "select class_id, class_member_id from class_member_table order by rowid";
constexpr const char* kAllSchoolsSql =
    "select school_id, school_name from school_table order by rowid";
constexpr const char* kAllSchoolMembersSql =
    "select school_id, school_member_id from school_member_table order by rowid";

} // namespace

// ---- Readers

QEVSQLiteResult QEVSQLiteHandler::queryAllContact()
{
    return QEVSQLiteResult::read(m_db.get(), kAllContactsSql);
}

// The record picks both the table and the column that id is compared with: the second entry
// expects a server id, the others a contact id. The last entry returns memberships, so a contact
// in three groups gives three rows.
QEVSQLiteResult QEVSQLiteHandler::queryContactRecord(ContactRecord record, qint64 id)
{
    // In the order of ContactRecord.
    static constexpr const char* kSql[] = {
        "select * from contact_table where contact_id = ?",
        "select * from contact_table where contact_server_id = ?",
        "select * from teacher_info_table where contact_id = ?",
        "select * from parent_info_table where contact_id = ?",
        "select * from pubaccount_info_table where contact_id = ?",
        "select * from group_member_table where group_member_id = ?",
    };
    // The index is not range checked, so a new ContactRecord value needs its own entry in the
    // array at the matching position.
    return QEVSQLiteResult::read(m_db.get(), kSql[int(record)], id);
}

// The group and class tables read back whole, so the address book rebuilds its groups with
// their members after every load.

QEVSQLiteResult QEVSQLiteHandler::queryAllGroups()
{
    return QEVSQLiteResult::read(m_db.get(), kAllGroupsSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllGroupMembers()
{
    return QEVSQLiteResult::read(m_db.get(), kAllGroupMembersSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllClasses()
{
    return QEVSQLiteResult::read(m_db.get(), kAllClassesSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllClassMembers()
{
    return QEVSQLiteResult::read(m_db.get(), kAllClassMembersSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryGroupWithGroupId(qint64 groupId)
{
    return QEVSQLiteResult::read(
        m_db.get(), "select group_id, group_name from group_table where group_id = ?", groupId);
}

// Returns the id pairs only; queryMemberContactsWithGroupId returns the contact rows behind them.
QEVSQLiteResult QEVSQLiteHandler::queryGroupMembersWithGroupId(qint64 groupId)
{
    return QEVSQLiteResult::read(m_db.get(),
                                 "select group_id, group_member_id from group_member_table "
                                 "where group_id = ? order by rowid",
                                 groupId);
}

QEVSQLiteResult QEVSQLiteHandler::queryClassWithClassId(qint64 classId)
{
    return QEVSQLiteResult::read(
        m_db.get(), "select class_id, class_name from class_table where class_id = ? order by rowid",
        classId);
}

QEVSQLiteResult QEVSQLiteHandler::queryClassMembersWithClassId(qint64 classId)
{
    return QEVSQLiteResult::read(m_db.get(),
                                 "select class_id, class_member_id from class_member_table "
                                 "where class_id = ? order by rowid",
                                 classId);
}

// Reads the contact rows of all members and then their teacher, parent and public account rows,
// using the same sub-query each time. The members text is pasted into the SQL, so it must be a
// fixed sub-query with ?1 where the id belongs; the id itself is bound. Because of "in", a member
// listed twice still gives each of its rows once.
QEVSQLiteHandler::MemberContactRows QEVSQLiteHandler::queryMemberContacts(const char* members,
                                                                         qint64 id)
{
    const auto rows = [&](const char* table) {
        const std::string sql = std::string("select * from ") + table
                                + " where contact_id in (" + members + ") order by rowid";
        return QEVSQLiteResult::read(m_db.get(), sql.c_str(), id);
    };
    // The order must follow the fields of MemberContactRows, since the results are assigned by
    // position.
    return {rows("contact_table"), rows("teacher_info_table"), rows("parent_info_table"),
            rows("pubaccount_info_table")};
}

// The member ids of one custom group and of one class: sub-queries bound to its id.
constexpr char kGroupMemberIds[] =
    "select group_member_id from group_member_table where group_id = ?1";
// The explicit ?1 matters in countMembers, where the owner test uses the same number, so one bound
// id serves both places. A plain ? would take a new number at each use.
constexpr char kClassMemberIds[] =
    "select class_member_id from class_member_table where class_id = ?1";

QEVSQLiteHandler::MemberContactRows QEVSQLiteHandler::queryMemberContactsWithGroupId(qint64 groupId)
{
    return queryMemberContacts(kGroupMemberIds, groupId);
}

QEVSQLiteHandler::MemberContactRows QEVSQLiteHandler::queryMemberContactsWithClassId(qint64 classId)
{
    return queryMemberContacts(kClassMemberIds, classId);
}

// Counts the distinct members whose last contact row is a teacher, a parent or a public account.
// The inner query makes one row per contact, and SQLite takes contact_type from the row that holds
// max(rowid). If contact 7 has a teacher row at rowid 3 and a row of some other type at rowid 9,
// row 9 decides and the contact is not counted. Members without a contact row are left out.
qint64 QEVSQLiteHandler::countMembers(const char* owner, const char* members, qint64 id)
{
    // Remains 0 when there is no database or the select delivers no row.
    qint64 count = 0;
    if (!m_db)
        return count;
    // A member's last contact row decides its kind, as when the rows are read whole.
    const std::string sql =
        std::string("select count(*) from (select contact_type, max(rowid) from contact_table "
                    "where contact_id in (")
        + members + ") group by contact_id) where contact_type in (?2, ?3, ?4) and exists ("
        + owner + ")";
    // Binding follows the parameter numbers: the id is ?1, used by both sub-queries, and the three
    // types are ?2 to ?4. Without an owner row the exists test fails, so the count is 0 even if
    // member rows remain.
    m_db->select(sql.c_str(), [&](const QEVSQLiteDatabase::Row& r) { count = r.int64(0); }, id,
                 qint64(ContactType::Teacher), qint64(ContactType::Parent),
                 qint64(ContactType::PublicAccount));
    return count;
}

qint64 QEVSQLiteHandler::countMembersWithGroupId(qint64 groupId)
{
    return countMembers("select 1 from group_table where group_id = ?1", kGroupMemberIds, groupId);
}

// The owner test and the member sub-query must both be about classes, because they share the one
// bound id.
qint64 QEVSQLiteHandler::countMembersWithClassId(qint64 classId)
{
    return countMembers("select 1 from class_table where class_id = ?1", kClassMemberIds, classId);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllTeacherInfo()
{
    return QEVSQLiteResult::read(m_db.get(), kAllTeacherInfoSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllParentInfo()
{
    return QEVSQLiteResult::read(m_db.get(), kAllParentInfoSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllPublicAccountInfo()
{
    return QEVSQLiteResult::read(m_db.get(), kAllPublicInfoSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllSchools()
{
    return QEVSQLiteResult::read(m_db.get(), kAllSchoolsSql);
}

QEVSQLiteResult QEVSQLiteHandler::queryAllSchoolMembers()
{
    return QEVSQLiteResult::read(m_db.get(), kAllSchoolMembersSql);
}

QEVContactBookRows QEVSQLiteHandler::queryContactBook()
{
    // The pointer argument selects the overload below, which does the reading.
    return queryContactBook(m_db.get());
}

// Uses only the connection it is given and no state of the handler, so the rows come from
// whichever database the caller passes. A null connection gives an empty result.
QEVContactBookRows QEVSQLiteHandler::queryContactBook(QEVSQLiteDatabase* db)
{
    QEVContactBookRows out;
    if (!db)
        return out;
    // One read transaction: the contacts, their extra information and the members agree.
    db->begin();
    const auto all = [db](const char* sql) { return QEVSQLiteResult::read(db, sql); };
    out.contacts = all(kAllContactsSql);
    out.teacherInfo = all(kAllTeacherInfoSql);
    out.parentInfo = all(kAllParentInfoSql);
    out.publicInfo = all(kAllPublicInfoSql);
    out.groups = all(kAllGroupsSql);
    out.groupMembers = all(kAllGroupMembersSql);
    out.classes = all(kAllClassesSql);
    out.classMembers = all(kAllClassMembersSql);
    out.schools = all(kAllSchoolsSql);
    out.schoolMembers =
        all(kAllSchoolMembersSql);
    // Ended only after the last table has been read; ending sooner would let another connection's
    // write fall between two of the reads.
    db->end(true);
    return out;
}

// ---- Single statements

bool QEVSQLiteHandler::updateContactWithAlias(const QString& alias, qint64 contactId)
{
    // An update that matches no row is not an error in SQLite, so true does not prove that the
    // contact exists. The same applies to the other single updates and deletes here.
    return m_db
        && m_db->run("update contact_table set contact_aliass = ? where contact_id = ?", alias,
                     contactId);
}

// Stores the state as given; the rule that turns 1 into 3 is in friendStateToStore and is not
// applied here.
bool QEVSQLiteHandler::updateContactWithFriendState(qint32 friendState, qint64 contactId)
{
    return m_db
        && m_db->run("update contact_table set contact_friend_state = ? where contact_id = ?",
                     friendState, contactId);
}

// Removes the row itself instead of setting logic_delete. The contact's teacher, parent and public
// account rows and its memberships stay; group memberships are removed by
// deleteGroupMemberwithContactId.
bool QEVSQLiteHandler::deleteContactWithContactId(qint64 contactId)
{
    return m_db && m_db->run("delete from contact_table where contact_id = ?", contactId);
}

// Deletes only the group row. Until deleteGroupMemberwithGroupId is called too,
// countMembersWithGroupId returns 0 for this id, while queryMemberContactsWithGroupId still finds
// the members.
bool QEVSQLiteHandler::deleteGroupWithGroupId(qint64 groupId)
{
    return m_db && m_db->run("delete from group_table where group_id = ?", groupId);
}

bool QEVSQLiteHandler::deleteGroupMemberwithGroupId(qint64 groupId)
{
    return m_db && m_db->run("delete from group_member_table where group_id = ?", groupId);
}

// Takes the contact out of every group at once, since the condition does not name a group.
bool QEVSQLiteHandler::deleteGroupMemberwithContactId(qint64 contactId)
{
    return m_db
        && m_db->run("delete from group_member_table where group_member_id = ?", contactId);
}

// Empties the class table but leaves the memberships, which deleteAllClasseMembers removes. A full
// reset needs both calls, and no transaction here joins them.
bool QEVSQLiteHandler::deleteAllClasses()
{
    return m_db && m_db->run("delete from class_table");
}

bool QEVSQLiteHandler::deleteAllClasseMembers()
{
    return m_db && m_db->run("delete from class_member_table");
}

// As with classes, the member rows are separate and stay until deleteAllGroupMembers runs.
bool QEVSQLiteHandler::deleteAllGroups()
{
    return m_db && m_db->run("delete from group_table");
}

bool QEVSQLiteHandler::deleteAllGroupMembers()
{
    return m_db && m_db->run("delete from group_member_table");
}
