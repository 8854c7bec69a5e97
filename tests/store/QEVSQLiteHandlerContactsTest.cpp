// Address-book tables and the administrator's recipient tree.
#include "StoreTestFixture.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterContactUser.h"
#include "protocol/contacts/QEVContactTeacherProtocolClass.h"
#include "protocol/contacts/QEVContactTeacherProtocolGroup.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolSchool.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"

using Record = QEVSQLiteHandler::ContactRecord;

namespace {

// Builds a fully filled record, so a test can change one field and still check the others. The
// second id is the contact id plus 1000, so a lookup that mixes up the two columns finds nothing.
// Passing {} as the alias gives a null QString, which has to reach the table as NULL.
QEVContactUserPtr contact(qint64 id, const QString& alias)
{
    auto c = std::make_shared<QEVContactUser>();
    c->contactID = id;
    c->contactRelaID = id + 1000;
    c->contactName = QStringLiteral("名字%1").arg(id);
    c->pinyinName = QStringLiteral("mingzi");
    c->alias = alias;
    c->contactType = 1;
    c->contactFriendState = 1;
    c->isPreset = true;
    c->vnet = true;
    // 70000 does not fit in 16 bits: a narrower field or column would hand back 4464, and the
    // contact_level check would fail.
    c->level = 70000;
    return c;
}

// Writing a contact replaces the row that holds its id instead of adding another. The second
// version lowers values to 0, false and a different alias on purpose: a write that skipped zero
// fields would leave friend state 1 and vnet 1 behind.
TEST_F(StoreTest, AContactWrittenTwiceIsOneRowWithTheSecondValues)
{
    ASSERT_TRUE(store().insertContactsWithContacts({contact(1, QStringLiteral("备注")), contact(2, {})}));
    auto second = contact(1, QStringLiteral("服务器的"));
    second->contactFriendState = 0;
    second->vnet = false;
    ASSERT_TRUE(store().insertContactWithContact(*second));
    // This flags both rows, but only contact 1 is written again afterwards. Its flag must return
    // to 0, while contact 2 stays flagged and is still counted by queryAllContact below, so that
    // query does not filter on logic_delete.
    ASSERT_TRUE(store().db()->run("update contact_table set logic_delete = 1"));
    ASSERT_TRUE(store().insertContactWithContact(*second));

    const QEVSQLiteResult rows = store().queryContactRecord(Record::Contact, 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.text(0, QStringLiteral("contact_aliass")), QStringLiteral("服务器的"));
    EXPECT_EQ(rows.int64(0, QStringLiteral("contact_friend_state")), 0);
    EXPECT_EQ(rows.int64(0, QStringLiteral("contact_vnet")), 0);
    EXPECT_EQ(rows.int64(0, QStringLiteral("contact_preset")), 1);
    EXPECT_EQ(rows.int64(0, QStringLiteral("contact_level")), 70000);
    EXPECT_EQ(rows.int64(0, QStringLiteral("logic_delete")), 0);
    // 1002 is the contactRelaID of contact 2 (2 + 1000), so this lookup goes by that column and
    // not by contact_id.
    EXPECT_EQ(store()
                  .queryContactRecord(Record::ContactByServerId, 1002)
                  .int64(0, QStringLiteral("contact_id")),
              2);
    // The alias was a null string, so the column must hold NULL and not empty text.
    EXPECT_TRUE(
        store().queryContactRecord(Record::Contact, 2).isNull(0, QStringLiteral("contact_aliass")));
    EXPECT_EQ(store().queryAllContact().size(), 2);

    ASSERT_TRUE(store().updateContactWithAlias(QStringLiteral("新"), 2));
    // Both parameters are integers and the new value comes before the id: this sets state 3 on
    // contact 2. Swapped arguments would still compile, but would aim at contact 3, which has no
    // row.
    ASSERT_TRUE(store().updateContactWithFriendState(3, 2));
    EXPECT_EQ(store()
                  .queryContactRecord(Record::Contact, 2)
                  .int64(0, QStringLiteral("contact_friend_state")),
              3);
    ASSERT_TRUE(store().deleteContactWithContactId(2));
    EXPECT_EQ(store().queryAllContact().size(), 1);
}

// The stored state differs from the incoming one only when four things hold together: it is 1, the
// contact is not preset, it came by a push, and the friend lookup does not know the person. Then 1
// is stored as 3. Each of the rows with 1 unchanged breaks one of the other three conditions.
TEST_F(StoreTest, PushedFriendshipsOfNewFriendsAreMarkedNewlyAccepted)
{
    struct Case {
        qint8 state;
        bool preset;
        bool push;
        // What the friend lookup answers for id 9, the person asked about in each row.
        bool held;
        qint32 stored;
    };
    const Case cases[] = {
        {1, false, true, false, 3}, // a push for someone not held
        {1, false, false, false, 1}, // a full download never gives 3
        {1, false, true, true, 1}, // already a friend
        {1, true, true, false, 1}, // preset
        {0, false, true, false, 0}, // a request stays a request
        {2, false, true, false, 2},
    };
    for (const Case& c : cases) {
        // The lookup says yes only to id 9, so calling it with another id would turn the third
        // row's 1 into 3. It reads the local cases array through a reference and must not stay
        // installed after the test body ends; the reset below the loop takes it out.
        store().setFriendLookup([&](qint64 id) { return c.held && id == 9; });
        EXPECT_EQ(store().friendStateToStore(c.state, c.preset, 9, c.push), c.stored)
            << int(c.state) << c.preset << c.push << c.held;
    }
    // An empty function is a valid setting and means that nobody is known as a friend, so a pushed
    // 1 becomes 3, just as with a lookup that answers no.
    store().setFriendLookup({});
    EXPECT_EQ(store().friendStateToStore(1, false, 9, true), 3);
}

// Member rows are unique by the pair of owner and contact, so adding someone again is harmless,
// while one contact may belong to several groups.
TEST_F(StoreTest, MembersAreUpsertedAndListsCleared)
{
    ASSERT_TRUE(store().insertGroupWithGroupId(5, QStringLiteral("兴趣组")));
    ASSERT_TRUE(store().insertGroupWithGroupId(5, QStringLiteral("改名")));
    // The repeated 2 collapses into one row, which gives group 5 three members. Group 6 adds its
    // own row for contact 2, making the four counted below.
    ASSERT_TRUE(store().insertGroupMemberWithGroupId(5, QList<qint64>{1, 2, 2, 3}));
    ASSERT_TRUE(store().insertGroupMemberWithGroupId(6, QList<qint64>{2}));
    ASSERT_TRUE(store().insertClassWithClassId(7, QStringLiteral("一班")));
    ASSERT_TRUE(store().insertClassMemberWithClassId(7, 1));
    ASSERT_TRUE(store().insertClassMemberWithClassId(7, 1));
    ASSERT_TRUE(store().insertSchoolWithSchoolId(8, QStringLiteral("一中")));
    ASSERT_TRUE(store().insertSchoolMemberWithSchoolId(8, QList<qint64>{1, 1, 4}));

    EXPECT_EQ(scalar("select count(*) from group_table"), 1);
    EXPECT_EQ(scalarText("select group_name from group_table"), QStringLiteral("改名"));
    EXPECT_EQ(scalar("select count(*) from group_member_table"), 4);
    // GroupMember records are found by the member's contact id, not by the group's: contact 2 is
    // in groups 5 and 6, hence two rows.
    EXPECT_EQ(store().queryContactRecord(Record::GroupMember, 2).size(), 2);
    EXPECT_EQ(scalar("select count(*) from class_member_table"), 1);
    EXPECT_EQ(scalar("select count(*) from school_member_table"), 2);

    // Takes the contact out of all groups at once. Four rows minus the two of contact 2 leave 1
    // and 3 in group 5; group 6 is then empty, so clearing group 5 brings the table to 0.
    ASSERT_TRUE(store().deleteGroupMemberwithContactId(2));
    EXPECT_EQ(scalar("select count(*) from group_member_table"), 2);
    ASSERT_TRUE(store().deleteGroupMemberwithGroupId(5));
    ASSERT_TRUE(store().deleteGroupWithGroupId(5));
    EXPECT_EQ(scalar("select count(*) from group_member_table"), 0);
    ASSERT_TRUE(store().deleteAllClasses());
    ASSERT_TRUE(store().deleteAllClasseMembers());
    // Both group tables are already empty by now, so these two calls must also report success when
    // there is nothing to delete.
    ASSERT_TRUE(store().deleteAllGroups());
    ASSERT_TRUE(store().deleteAllGroupMembers());
    EXPECT_EQ(scalar("select count(*) from class_table"), 0);
}

TEST_F(StoreTest, InfoRowsKeepClassListsInTheirTextForm)
{
    const QStringList classes = {QStringLiteral("一班"), QStringLiteral("二班")};
    ASSERT_TRUE(store().insertTeacherInfoWithHonorInfo(QStringLiteral("优秀"), classes, true, 1));
    // An empty list must overwrite the two names written just before, not leave them standing.
    // There is still one row for contact 1 afterwards.
    ASSERT_TRUE(store().insertTeacherInfoWithHonorInfo(QStringLiteral("优秀"), {}, false, 1));
    ASSERT_TRUE(store().insertParentInfoWithContactId(2, 20, QStringLiteral("a.png"),
                                                      QStringLiteral("小明"), 1,
                                                      QStringLiteral("2010-01-01"), classes, true));
    ASSERT_TRUE(store().insertPubInfoWithPubAccountID(3, 1));
    ASSERT_TRUE(store().insertPubInfoWithPubAccountID(3, 0));

    const QEVSQLiteResult teacher = store().queryContactRecord(Record::TeacherInfo, 1);
    ASSERT_EQ(teacher.size(), 1);
    EXPECT_EQ(teacher.text(0, QStringLiteral("teacher_class_info")), QStringLiteral(""));
    EXPECT_TRUE(QEVSQLiteHandler::splitClassInfos(
                    teacher.text(0, QStringLiteral("teacher_class_info")))
                    .isEmpty());
    const QEVSQLiteResult parent = store().queryContactRecord(Record::ParentInfo, 2);
    // The separator follows the last name as well, and splitClassInfos relies on that to give back
    // the original list.
    EXPECT_EQ(parent.text(0, QStringLiteral("child_class_info")), QStringLiteral("一班||二班||"));
    EXPECT_EQ(QEVSQLiteHandler::splitClassInfos(parent.text(0, QStringLiteral("child_class_info"))),
              classes);
    // Only names closed by a separator count: in a||b nothing follows b, so b is dropped. Text
    // joined with || merely between the names would lose its last class when read.
    EXPECT_EQ(QEVSQLiteHandler::splitClassInfos(QStringLiteral("a||b")), QStringList{QStringLiteral("a")});
    const QEVSQLiteResult pub = store().queryContactRecord(Record::PublicAccountInfo, 3);
    ASSERT_EQ(pub.size(), 1);
    EXPECT_EQ(pub.int64(0, QStringLiteral("pubaccount_info_visible")), 0);
}

// A contact has one row that names one class, so a person listed under two classes ends up under
// the one written last. Saving adds and updates, but leaving something out of a later list does
// not remove it.
TEST_F(StoreTest, RecipientTreeKeepsEachContactUnderItsLastClassAndNeverForgets)
{
    const auto person = [](qint64 id) {
        auto u = std::make_shared<QEVMasterContactUser>();
        u->userId = id;
        u->userName = QStringLiteral("人%1").arg(id);
        u->role = 2;
        return u;
    };
    const auto makeClass = [](qint64 id, QList<QEVMasterContactUserPtr> people) {
        auto c = std::make_shared<QEVMasterContactClass>();
        c->classId = id;
        c->className = QStringLiteral("班%1").arg(id);
        c->classType = 3;
        c->contacts = std::move(people);
        return c;
    };
    auto five = std::make_shared<QEVMasterContactSchool>();
    // Person 100 appears under class 1 and then under class 2, as two objects with the same id.
    // The order of the classes decides the result: with class 2 listed first, 100 would end up in
    // class 1.
    five->schoolId = 5;
    five->classes = QList<QEVMasterContactClassPtr>{makeClass(1, {person(100)}),
                                                    makeClass(2, {person(100), person(101)})};
    auto six = std::make_shared<QEVMasterContactSchool>();
    six->schoolId = 6;
    ASSERT_TRUE(store().insertMasterContacts({five, six}));
    // This list names school 6 alone. School 5, its two classes and their contacts must all still
    // be found afterwards.
    ASSERT_TRUE(store().insertMasterContacts({six}));

    const QEVSQLiteResult schools = store().queryAllMasterSchools();
    EXPECT_EQ(schools.size(), 2);
    const QEVSQLiteResult classes = store().queryAllMasterClassesWithSchoolId(5);
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes.int64(0, QStringLiteral("class_type")), 3);
    // Class 1 keeps its own row, as the two classes above show, but its only contact has moved to
    // class 2.
    EXPECT_TRUE(store().queryAllMasterContactsWithClassId(1).isEmpty());
    const QEVSQLiteResult inTwo = store().queryAllMasterContactsWithClassId(2);
    ASSERT_EQ(inTwo.size(), 2);
    EXPECT_EQ(inTwo.text(0, QStringLiteral("contact_name")), QStringLiteral("人100"));
    EXPECT_EQ(inTwo.int64(0, QStringLiteral("contact_role")), 2);
}

TEST_F(StoreTest, DownloadRecordsAreStoredWithTheirFriendStates)
{
    QEVContactTeacherProtocolTeacher teacher;
    teacher.teacherID = 9;
    teacher.teacherContactID = 90;
    teacher.teacherName = QStringLiteral("王老师");
    teacher.teacherAliase = QStringLiteral("王");
    teacher.teacherFriendState = 1;
    // Given as 2 and expected back as 1: the visible column holds a flag, so the original number
    // cannot be read back from it.
    teacher.teacherVisible = 2;
    teacher.teacherClassInfos = QStringList{QStringLiteral("一班")};
    const auto stateOf = [](qint64 id) {
        return store()
            .queryContactRecord(Record::Contact, id)
            .int64(0, QStringLiteral("contact_friend_state"));
    };
    // Pushed and not held: newly accepted; a full download: a friend.
    ASSERT_TRUE(store().insertContactWithContactTeacherProtocolTeachers({teacher}, true));
    EXPECT_EQ(stateOf(9), 3);
    // The teacher record is the same in all three writes; only the push flag and the lookup
    // change. A full download puts the stored 3 back to 1, so the newly accepted mark lasts no
    // longer than the next such write.
    ASSERT_TRUE(store().insertContactWithContactTeacherProtocolTeachers({teacher}, false));
    EXPECT_EQ(stateOf(9), 1);
    store().setFriendLookup([](qint64 id) { return id == 9; });
    ASSERT_TRUE(store().insertContactWithContactTeacherProtocolTeachers({teacher}, true));
    EXPECT_EQ(stateOf(9), 1);
    store().setFriendLookup({});
    ASSERT_TRUE(store().insertTeacherInfosWithContactTeacherProtocolTeachers({teacher}));
    const QEVSQLiteResult info = store().queryContactRecord(Record::TeacherInfo, 9);
    EXPECT_EQ(info.int64(0, QStringLiteral("teacher_info_visible")), 1);
    EXPECT_EQ(info.text(0, QStringLiteral("teacher_class_info")), QStringLiteral("一班||"));

    // The contact row of a parent takes the child's picture, so of the two addresses child.png is
    // expected. State 0 stays 0 even though this is a push, because only 1 can turn into 3.
    QEVContactTeacherProtocolParent parent;
    parent.parentID = 10;
    parent.parentAvatarURL = QStringLiteral("parent.png");
    parent.childAvatarURL = QStringLiteral("child.png");
    parent.parentFriendState = 0;
    ASSERT_TRUE(store().insertContactWithContactTeacherProtocolParents({parent}, true));
    const QEVSQLiteResult row = store().queryContactRecord(Record::Contact, 10);
    EXPECT_EQ(row.text(0, QStringLiteral("contact_avatar")), QStringLiteral("child.png"));
    EXPECT_EQ(row.int64(0, QStringLiteral("contact_type")), 2);
    EXPECT_EQ(row.int64(0, QStringLiteral("contact_friend_state")), 0);
    ASSERT_TRUE(store().insertParentInfosWithContactTeacherProtocolParents({parent}));
    EXPECT_EQ(store()
                  .queryContactRecord(Record::ParentInfo, 10)
                  .text(0, QStringLiteral("child_class_info")),
              QStringLiteral(""));

    // The account is given a name and no alias, and the name is what contact_aliass must hold.
    QEVContactTeacherProtocolPubAccount account;
    account.pubAccountID = 11;
    account.pubAccountName = QStringLiteral("学校公众号");
    account.pubAccountVisible = true;
    ASSERT_TRUE(store().insertContactWithContactTeacherProtocolPubAccounts({account}));
    // Writing the contact does not create the visibility row. A caller that needs both must also
    // call insertPubInfosWithContactParentProtocolPubAccounts, as below.
    EXPECT_TRUE(store().queryContactRecord(Record::PublicAccountInfo, 11).isEmpty());
    ASSERT_TRUE(store().insertContactWithContactTeacherProtocolPubAccounts({account}));
    ASSERT_TRUE(store().insertPubInfosWithContactParentProtocolPubAccounts({account}));
    const QEVSQLiteResult pub = store().queryContactRecord(Record::Contact, 11);
    EXPECT_EQ(pub.text(0, QStringLiteral("contact_aliass")), QStringLiteral("学校公众号"));
    EXPECT_EQ(pub.int64(0, QStringLiteral("contact_friend_state")), 0);
    EXPECT_EQ(pub.int64(0, QStringLiteral("contact_type")), 4);
    EXPECT_EQ(store().queryContactRecord(Record::PublicAccountInfo, 11).int64(
                  0, QStringLiteral("pubaccount_info_visible")),
              1);
    // Teacher 9, parent 10 and account 11 share one table, and the repeated writes above added no
    // further rows.
    EXPECT_EQ(store().queryAllContact().size(), 3);
}

TEST_F(StoreTest, DownloadedClassesGroupsAndSchoolsKeepTheirMembersOnce)
{
    QEVContactTeacherProtocolClass theClass;
    theClass.classID = 1;
    theClass.className = QStringLiteral("一班");
    theClass.classUserIDs = QList<qint64>{5, 5, 6};
    // It has neither name nor members but must still get its class row. That makes two classes,
    // while the two member rows, 5 and 6, both come from the first class.
    QEVContactTeacherProtocolClass empty;
    empty.classID = 2;
    ASSERT_TRUE(store().insertClassWithContactTeacherProtocolClasses({theClass, empty}));
    QEVContactTeacherProtocolGroup group;
    group.groupID = 3;
    group.groupName = QStringLiteral("组");
    group.groupUserIDs = QList<qint64>{7};
    // The same record twice in one list must not fail on its own keys, and leaves a single member
    // row.
    ASSERT_TRUE(store().insertGroupWithContactTeacherProtocolGroups({group, group}));
    QEVContactTeacherProtocolSchool school;
    school.schoolID = 4;
    school.schoolUserIDs = QList<qint64>{8, 9};
    ASSERT_TRUE(store().insertClassWithContactTeacherProtocolSchools({school}));

    EXPECT_EQ(scalar("select count(*) from class_table"), 2);
    EXPECT_EQ(scalar("select count(*) from class_member_table"), 2);
    EXPECT_EQ(scalar("select count(*) from group_member_table"), 1);
    EXPECT_EQ(scalar("select count(*) from school_member_table"), 2);

    // A failing record leaves the whole list unwritten.
    failInsertsWhere("class_member_table", "class_member_id", 99);
    // Class 10 and member 98 come before the failing 99, so counts that stay at 2 show that the
    // call takes back what it had already written and does not merely stop.
    theClass.classID = 10;
    theClass.classUserIDs = QList<qint64>{98, 99};
    EXPECT_FALSE(store().insertClassWithContactTeacherProtocolClasses({theClass}));
    EXPECT_EQ(scalar("select count(*) from class_table"), 2);
    EXPECT_EQ(scalar("select count(*) from class_member_table"), 2);
}

} // namespace
