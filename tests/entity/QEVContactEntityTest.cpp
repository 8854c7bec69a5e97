/*
 * Checks how contact entities choose a display name, what fresh entries default to, how a
 * selection travels down the school, class and person tree, and how that tree is packed and read
 * back. The tree nodes are shared pointers, so the selection test changes the school or a class
 * and then looks at the same person object. The wire test packs a school into one packet and reads
 * it through a second one, then feeds in a hand-built packet for the case without classes.
 */
#include "entity/QEVContactApply.h"
#include "entity/QEVContactExpanded.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVContactPublic.h"
#include "entity/QEVContactPublicList.h"
#include "entity/QEVContactTeacher.h"
#include "entity/QEVMasterContactSchool.h"
#include "network/QEVMessagePacket.h"

#include <gtest/gtest.h>

TEST(QEVContactEntityTest, DisplayNameRules) {
    QEVContactTeacher teacher;
    teacher.contactName = QStringLiteral("王老师");
    EXPECT_EQ(teacher.displayName(), QStringLiteral("王老师"));
    // Once an alias is set it wins over contactName, which stays unchanged underneath.
    teacher.alias = QStringLiteral("班主任");
    EXPECT_EQ(teacher.displayName(), QStringLiteral("班主任"));

    QEVContactPublicList header;
    header.groupName = QStringLiteral("公众号");
    EXPECT_EQ(header.displayName(), QStringLiteral("公众号"));
    EXPECT_EQ(header.groupType, 1);

    QEVContactApply apply;
    apply.name = QStringLiteral("新的朋友");
    EXPECT_EQ(apply.displayName(), QStringLiteral("新的朋友"));
    EXPECT_TRUE(QEVContactExpanded().displayName().isEmpty());
}

TEST(QEVContactEntityTest, NewEntriesStartAsSpecified) {
    QEVContactGroupCustom group;
    EXPECT_EQ(group.groupType, 1);
    EXPECT_TRUE(group.users.isEmpty());
    QEVContactPublic account;
    EXPECT_TRUE(account.bAddFriendCheck);
    EXPECT_FALSE(account.isVisiable);
    EXPECT_EQ(account.contactFriendState, FriendState::Requested);
    EXPECT_FALSE(account.checked);
}

TEST(QEVContactEntityTest, SelectionStatesPassDown) {
    auto school = std::make_shared<QEVMasterContactSchool>();
    auto classA = std::make_shared<QEVMasterContactClass>();
    // With no person to derive a state from, this class can report All further down only if it
    // keeps the state it was given.
    auto classB = std::make_shared<QEVMasterContactClass>(); // no people
    auto person = std::make_shared<QEVMasterContactUser>();
    classA->contacts = QList<QEVMasterContactUserPtr>{person};
    school->classes = QList<QEVMasterContactClassPtr>{classA, classB};

    school->setSchoolState(RecipientSelectionState::All);
    EXPECT_TRUE(person->isChecked);
    EXPECT_EQ(classB->classState(), RecipientSelectionState::All);

    // Some describes a mixed selection and can't say which children are meant, so it stays on the
    // node it is set on: the person remains checked and classA remains All.
    school->setSchoolState(RecipientSelectionState::Some);
    EXPECT_TRUE(person->isChecked);
    EXPECT_EQ(classA->classState(), RecipientSelectionState::All);

    classA->setClassState(RecipientSelectionState::Some);
    EXPECT_TRUE(person->isChecked);
    // None does pass down like All, through the class to the person, even though classA was last
    // set to Some.
    school->setSchoolState(RecipientSelectionState::None);
    EXPECT_FALSE(person->isChecked);
    EXPECT_EQ(classA->classState(), RecipientSelectionState::None);
}

TEST(QEVContactEntityTest, MasterTreeRecordsRoundTripTheirWireLayout) {
    QEVMasterContactSchool school;
    school.schoolId = 3;
    school.schoolName = QStringLiteral("实验小学");
    auto withPeople = std::make_shared<QEVMasterContactClass>();
    withPeople->classId = 30;
    withPeople->className = QStringLiteral("一年级1班");
    withPeople->classType = 2;
    auto person = std::make_shared<QEVMasterContactUser>();
    person->userId = 300;
    person->userName = QStringLiteral("李雷");
    person->role = 1;
    person->pinyin = QStringLiteral("lilei");
    withPeople->contacts = QList<QEVMasterContactUserPtr>{person};
    auto empty = std::make_shared<QEVMasterContactClass>(); // absent list packs as count 0
    empty->classId = 31;
    school.classes = QList<QEVMasterContactClassPtr>{withPeople, empty};

    QEVMessagePacket packet;
    school.pack(packet);
    QEVMessagePacket reader(packet.data());
    QEVMasterContactSchool read;
    read.unPack(reader);
    // The read must end exactly on the last byte; a field missed or read twice would leave the
    // position elsewhere.
    EXPECT_EQ(reader.currentPostion(), packet.data().size());
    EXPECT_EQ(read.schoolName, school.schoolName);
    ASSERT_TRUE(read.classes);
    ASSERT_EQ(read.classes->size(), 2);
    const auto& first = read.classes->at(0);
    // Nobody set schoolId on the class, so the 3 has to come from the enclosing school; the
    // person's classId 30 below comes from its class in the same way.
    EXPECT_EQ(first->schoolId, 3);
    EXPECT_EQ(first->classType, 2);
    ASSERT_TRUE(first->contacts);
    EXPECT_EQ(first->contacts->at(0)->classId, 30);
    EXPECT_EQ(first->contacts->at(0)->userName, QStringLiteral("李雷"));
    EXPECT_EQ(first->contacts->at(0)->avatar, QString());
    EXPECT_FALSE(read.classes->at(1)->contacts); // count 0 reads as absent

    // Written by hand in wire order: school id, name, then a class count of 0, which must leave
    // the list absent and not present but empty.
    QEVMessagePacket noClasses;
    noClasses.appendLong(4);
    noClasses.appendUTF8String(QString());
    noClasses.appendInt(0);
    QEVMasterContactSchool bare;
    bare.unPack(noClasses);
    EXPECT_FALSE(bare.classes);
}
