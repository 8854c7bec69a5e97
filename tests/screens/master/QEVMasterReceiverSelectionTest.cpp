// The administrator's receiver choice: states from marks, the chosen list and the receivers.
#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterContactUser.h"
#include "screens/master/QEVMasterReceiverSelection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace Selection = QEVMasterReceiverSelection;
namespace State = RecipientSelectionState;

namespace {

// Builds an unmarked class whose people are numbered from 0: class 1 with two users gets ids 100
// and 101, named after the class plus 0 and 1. With no users the contacts stay unset, which is not
// the same as an empty list.
QEVMasterContactClassPtr makeClass(qint64 id, const QString& name, int users)
{
    auto cls = std::make_shared<QEVMasterContactClass>();
    cls->classId = id;
    cls->className = name;
    if (users > 0) {
        cls->contacts = QList<QEVMasterContactUserPtr>();
        for (int i = 0; i < users; ++i) {
            auto user = std::make_shared<QEVMasterContactUser>();
            user->userId = id * 100 + i;
            user->userName = name + QString::number(i);
            user->classId = id;
            cls->contacts->append(user);
        }
    }
    return cls;
}

// An empty argument leaves the school's classes unset. The state is set last, once the classes are
// attached, because setting it on the school can reach them as well.
QEVMasterContactSchoolPtr makeSchool(const QList<QEVMasterContactClassPtr>& classes)
{
    auto school = std::make_shared<QEVMasterContactSchool>();
    school->schoolId = 9;
    school->schoolName = QStringLiteral("实验小学");
    if (!classes.isEmpty())
        school->classes = classes;
    school->setSchoolState(State::None);
    return school;
}

// What the screen does after a person's mark changed.
void recompute(const QEVMasterContactSchoolPtr& school)
{
    // Classes come first, because the school's state is worked out from theirs; the other order
    // would use stale class states. An unset class list counts as empty.
    for (const auto& cls : school->classes.value_or(QList<QEVMasterContactClassPtr>{}))
        cls->setClassState(Selection::classStateFromUsers(*cls));
    school->setSchoolState(Selection::schoolStateFromClasses(*school));
}

// Gives the names in the order the receivers' text puts them; an empty text gives an empty list.
QStringList names(const QList<Selection::Item>& items)
{
    return Selection::receiversOf(items).text.split(QStringLiteral("、"), Qt::SkipEmptyParts);
}

TEST(QEVMasterReceiverSelectionTest, MarksBecomeClassesAndTheSchool)
{
    const auto one = makeClass(1, QStringLiteral("一班"), 2);
    const auto two = makeClass(2, QStringLiteral("二班"), 1);
    const auto empty = makeClass(3, QStringLiteral("三班"), 0);
    const auto school = makeSchool({one, two, empty});

    // Marking every person of a class turns the class in for them.
    one->contacts->at(0)->isChecked = true;
    recompute(school);
    EXPECT_EQ(one->classState(), State::Some);
    EXPECT_EQ(names(Selection::chosenList(*school, school)), QStringList{"一班0"});
    one->contacts->at(1)->isChecked = true;
    recompute(school);
    EXPECT_EQ(one->classState(), State::All);
    // One class is All and the other two are None, so the school is only Some and the class is
    // listed by itself.
    EXPECT_EQ(school->schoolState(), State::Some);
    EXPECT_EQ(names(Selection::chosenList(*school, school)), QStringList{"一班"});

    // A check tapped on Some gives All; a class without people falls back to None.
    EXPECT_EQ(Selection::toggledState(State::Some), State::All);
    EXPECT_EQ(Selection::toggledState(State::None), State::All);
    EXPECT_EQ(Selection::toggledState(State::All), State::None);
    // All is forced on first, so that the None below must come from counting marks: a class
    // without people has none to count.
    empty->setClassState(State::All);
    empty->setClassState(Selection::classStateFromUsers(*empty));
    EXPECT_EQ(empty->classState(), State::None);

    // The school check sets every class All: the school goes alone, as all its class ids.
    school->setSchoolState(State::All);
    // Working the state out again from the classes shows that the school's All reached each of
    // them, including the one without people.
    school->setSchoolState(Selection::schoolStateFromClasses(*school));
    const QList<Selection::Item> whole = Selection::chosenList(*school, school);
    ASSERT_EQ(whole.size(), 1);
    const Selection::Receivers receivers = Selection::receiversOf(whole);
    EXPECT_EQ(receivers.text, QStringLiteral("实验小学"));
    // The class without people is in the list too: the school expands to its classes whether or
    // not they have contacts.
    EXPECT_EQ(receivers.classIds, (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(receivers.members.isEmpty());

    // A school without classes is All and goes as itself.
    const auto bare = makeSchool({});
    // The empty case is the opposite of the one for a class: no people gives None, but no classes
    // gives All.
    EXPECT_EQ(Selection::schoolStateFromClasses(*bare), State::All);
}

// Covers the order of the receivers and the JSON made from them, for a mixed choice and for an
// empty one.
TEST(QEVMasterReceiverSelectionTest, ReceiversPutClassesBeforePeopleAndWriteThreeKeys)
{
    const auto one = makeClass(1, QStringLiteral("一班"), 2);
    const auto two = makeClass(2, QStringLiteral("二班"), 2);
    // The person is put first on purpose, and class 2 before class 1, so that both the regrouping
    // and the kept order can be seen.
    const QList<Selection::Item> items = {one->contacts->at(1), two, one};
    const Selection::Receivers receivers = Selection::receiversOf(items);
    // Classes move to the front but keep their order in the choice, 2 before 1, and are not sorted
    // by id. The person stays listed although the whole class is chosen as well.
    EXPECT_EQ(receivers.text, QStringLiteral("二班、一班、一班1"));
    EXPECT_EQ(receivers.classIds, (QList<qint64>{2, 1}));
    EXPECT_EQ(receivers.members, (QList<qint64>{101}));

    const QByteArray json = Selection::receiversJson(receivers);
    // A line break shows that the indented form is written; Qt's compact form has none.
    EXPECT_TRUE(json.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // QJsonObject returns its keys sorted, so this checks which keys exist, not the order they
    // were written in.
    EXPECT_EQ(object.keys(), (QStringList{"classIds", "groupIds", "members"}));
    EXPECT_EQ(object.value(QStringLiteral("classIds")).toArray(), (QJsonArray{2, 1}));
    EXPECT_EQ(object.value(QStringLiteral("members")).toArray(), (QJsonArray{101}));
    // A missing key would also read as an empty array here; the check of the keys above is what
    // proves that groupIds is written.
    EXPECT_TRUE(object.value(QStringLiteral("groupIds")).toArray().isEmpty());

    const Selection::Receivers nothing = Selection::receiversOf({});
    EXPECT_TRUE(nothing.text.isEmpty());
    const QJsonObject none = QJsonDocument::fromJson(Selection::receiversJson(nothing)).object();
    EXPECT_TRUE(none.value(QStringLiteral("classIds")).toArray().isEmpty());
    EXPECT_TRUE(none.value(QStringLiteral("members")).toArray().isEmpty());
}

} // namespace
