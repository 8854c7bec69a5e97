/*
 * Checks the contact entities on their own, without a store or a connection: which field each one
 * shows as its name, the values a new entry starts with, and how a selection state set on a school
 * or a class reaches the people below it. The selection test builds a small tree of school,
 * classes and people held by shared pointers, so a change made from the top can be read back
 * through the pointers the test kept.
 */
#include "model/entity/QEVContactApply.h"
#include "model/entity/QEVContactExpanded.h"
#include "model/entity/QEVContactGroupCustom.h"
#include "model/entity/QEVContactPublic.h"
#include "model/entity/QEVContactPublicList.h"
#include "model/entity/QEVContactTeacher.h"
#include "model/entity/QEVMasterContactSchool.h"

#include <gtest/gtest.h>

TEST(QEVContactEntityTest, DisplayNameRules)
{
    // The alias wins over contactName as soon as it is set; without one, contactName is shown.
    QEVContactTeacher teacher;
    teacher.contactName = QStringLiteral("王老师");
    EXPECT_EQ(teacher.displayName(), QStringLiteral("王老师"));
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

TEST(QEVContactEntityTest, NewEntriesStartAsSpecified)
{
    QEVContactGroupCustom group;
    EXPECT_EQ(group.groupType, 1);
    EXPECT_TRUE(group.users.isEmpty());
    QEVContactPublic account;
    EXPECT_TRUE(account.bAddFriendCheck);
    EXPECT_FALSE(account.isVisiable);
    EXPECT_EQ(account.contactFriendState, FriendState::Requested);
    EXPECT_FALSE(account.checked);
}

TEST(QEVContactEntityTest, SelectionStatesPassDown)
{
    auto school = std::make_shared<QEVMasterContactSchool>();
    auto classA = std::make_shared<QEVMasterContactClass>();
    // With no people to derive a state from, this class shows that the state is stored on the
    // class itself.
    auto classB = std::make_shared<QEVMasterContactClass>(); // no people
    auto person = std::make_shared<QEVMasterContactUser>();
    classA->contacts = QList<QEVMasterContactUserPtr>{person};
    school->classes = QList<QEVMasterContactClassPtr>{classA, classB};

    school->setSchoolState(RecipientSelectionState::All);
    EXPECT_TRUE(person->isChecked);
    EXPECT_EQ(classB->classState(), RecipientSelectionState::All);

    // Some is not passed down: it doesn't say which classes are meant, so the classes and people
    // keep what All gave them.
    school->setSchoolState(RecipientSelectionState::Some);
    EXPECT_TRUE(person->isChecked);
    EXPECT_EQ(classA->classState(), RecipientSelectionState::All);

    // The same holds one level lower: Some on a class leaves its people's check marks alone, while
    // None clears them.
    classA->setClassState(RecipientSelectionState::Some);
    EXPECT_TRUE(person->isChecked);
    school->setSchoolState(RecipientSelectionState::None);
    EXPECT_FALSE(person->isChecked);
    EXPECT_EQ(classA->classState(), RecipientSelectionState::None);
}
