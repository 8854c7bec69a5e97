// The administrator receiver picker as the composer opens it: the school section, class rows
// with their people, the three-state checks, and what comes back after the picker closed.
#include "../../ui/UiTestSupport.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterContactUser.h"
#include "model/QEVSetting.h"
#include "screens/contacts/QEVMasterContactHeaderView.h"
#include "screens/master/QEVMasterContactSubView.h"
#include "screens/master/QEVMasterMutiContactCell.h"
#include "screens/master/QEVMasterNoticeReceivedUsersViewController.h"
#include "screens/master/QEVMasterSchoolListViewController.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QTest>

using falen::test::KeyWindowTest;
namespace Selection = QEVMasterReceiverSelection;
namespace State = RecipientSelectionState;
using Receivers = QEVMasterNoticeReceivedUsersViewController;

namespace {

// Ids nest so that each can be traced back: school 7 gets classes 70 and 71, and class 70 gets
// people 7000 and 7001.
QEVMasterContactSchoolPtr makeSchool(qint64 id, const QString& name)
{
    auto school = std::make_shared<QEVMasterContactSchool>();
    school->schoolId = id;
    school->schoolName = name;
    // The list is an optional, so an empty one is put in before anything is appended through the
    // arrow. The same goes for each class's contacts below.
    school->classes = QList<QEVMasterContactClassPtr>();
    const QStringList people = {QStringLiteral("张三"), QStringLiteral("李四")};
    for (int c = 0; c < 2; ++c) {
        auto cls = std::make_shared<QEVMasterContactClass>();
        cls->classId = id * 10 + c;
        cls->className = QStringLiteral("一年级(%1)班").arg(c + 1);
        cls->contacts = QList<QEVMasterContactUserPtr>();
        for (int u = 0; u < people.size(); ++u) {
            auto user = std::make_shared<QEVMasterContactUser>();
            user->userId = cls->classId * 100 + u;
            // The class number ends the name, so 张三1 and 张三2 can be told apart in the joined text.
            user->userName = people.at(u) + QString::number(c + 1);
            user->classId = cls->classId;
            cls->contacts->append(user);
        }
        school->classes->append(cls);
    }
    return school;
}

// Turns a choice into its displayed names, in display order. Skipping empty parts matters for an
// empty choice: its empty text gives an empty list, not a list of one empty string.
QStringList texts(const Receivers::ItemList& items)
{
    return Selection::receiversOf(items).text.split(QStringLiteral("、"), Qt::SkipEmptyParts);
}

// Presents the picker from a plain root screen and records in the fixture what its completion
// hands back, so the results can still be read after the picker has closed.
class MasterReceiverPickerTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        // The window used below is inherited, so the base has to set up first.
        KeyWindowTest::SetUp();
        presenter = new QEVViewController();
        window->setRootViewController(presenter);
        QCoreApplication::processEvents();
    }
    Receivers* openReceivers(const QEVMasterContactSchoolPtr& school)
    {
        auto* screen = new Receivers();
        screen->setSchool(school);
        // Whether something is still presented is read inside the completion. Read later, it could
        // not tell a picker closed before the call from one closed after it.
        screen->selectedReceivedUserCompletion = [this](const Receivers::ItemList& items) {
            runs << items;
            openAtCompletion << bool(presenter->presentedViewController());
        };
        presenter->presentViewController(new QEVNavigationViewController(screen), false);
        QCoreApplication::processEvents();
        return screen;
    }
    // Asks the table for the cell on every call, so checks after a tap do not rely on a cell
    // pointer taken before it. A cell of another type comes back as null.
    static QEVMasterMutiContactCell* row(Receivers* screen, int index)
    {
        return qobject_cast<QEVMasterMutiContactCell*>(
            screen->table()->cellForRowAtIndexPath({0, index}));
    }

    QEVViewController* presenter = nullptr;
    QList<Receivers::ItemList> runs;
    // Runs parallel to runs: entry i tells whether a screen was still presented when list i
    // arrived.
    QList<bool> openAtCompletion;
};

TEST_F(MasterReceiverPickerTest, PeopleBecomeTheirClassAndConfirmHandsTheListBackOnce)
{
    const auto school = makeSchool(7, QStringLiteral("实验小学"));
    Receivers* screen = openReceivers(school);
    // The section starts folded, so it has no rows although the school has two classes.
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 0);
    screen->toggleSection();
    ASSERT_EQ(screen->table()->numberOfRowsInSection(0), 2);
    // Selecting the row through the delegate unfolds the class, and its people then appear as the
    // cell's sub views.
    screen->table()->delegate()->didSelectRowAtIndexPath(screen->table(), {0, 0});
    QEVMasterMutiContactCell* first = row(screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("一年级(1)班(2人)"));
    ASSERT_EQ(first->subViews().size(), 2);

    // Both people of the first class tapped: the class goes instead of them.
    QTest::mouseClick(first->subViews().at(0)->selectButton(), Qt::LeftButton);
    // One of two people is marked, so the class is only partly chosen and the person is listed by
    // name.
    EXPECT_EQ(texts(screen->selectedGroups()), QStringList{"张三1"});
    QTest::mouseClick(row(screen, 0)->subViews().at(1)->selectButton(), Qt::LeftButton);
    EXPECT_EQ(texts(screen->selectedGroups()), QStringList{"一年级(1)班"});
    EXPECT_EQ(row(screen, 0)->cellState(), State::All);
    window->grab().save(falen::test::screenshotDirectory()
                        + QStringLiteral("/master-receiver-picker.png"));

    // One unmarked again: Some, its check unticked, the other person listed.
    QTest::mouseClick(row(screen, 0)->subViews().at(0)->selectButton(), Qt::LeftButton);
    EXPECT_EQ(row(screen, 0)->cellState(), State::Some);
    EXPECT_EQ(texts(screen->selectedGroups()), QStringList{"李四1"});
    // Its check tapped on Some: All, not None. The second class checked too: the school alone.
    QTest::mouseClick(row(screen, 0)->checkedButton(), Qt::LeftButton);
    EXPECT_EQ(texts(screen->selectedGroups()), QStringList{"一年级(1)班"});
    // With both classes at All the school is All too, and its single name replaces the two class
    // names.
    QTest::mouseClick(row(screen, 1)->checkedButton(), Qt::LeftButton);
    EXPECT_EQ(texts(screen->selectedGroups()), QStringList{"实验小学"});
    EXPECT_EQ(school->schoolState(), State::All);

    // The bar item's signal is emitted directly, which stands for a tap on confirm.
    emit screen->navigationRightItem()->triggered();
    QCoreApplication::processEvents();
    // Stops here when nothing was handed back, since runs.first() below needs an entry.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(openAtCompletion, QList<bool>{false});
    // The school was chosen as one entry but is handed on as its class ids, 7 * 10 + 0 and 7 * 10
    // + 1.
    EXPECT_EQ(Selection::receiversOf(runs.first()).classIds, (QList<qint64>{70, 71}));

    // Opened again: no marks, the unfolded class still unfolded; cancel hands nothing back.
    Receivers* again = openReceivers(school);
    // The same school object is used again, and it carried the marks of the first round. Opening
    // has to clear them, while the unfolded state stays in the class.
    EXPECT_TRUE(again->selectedGroups().isEmpty());
    EXPECT_EQ(school->schoolState(), State::None);
    EXPECT_FALSE(school->classes->first()->contacts->first()->isChecked);
    EXPECT_TRUE(school->classes->first()->isExpand);
    again->goBack();
    QCoreApplication::processEvents();
    // The list keeps growing over both openings, so a size still at 1 shows that cancelling added
    // nothing.
    EXPECT_EQ(runs.size(), 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(MasterReceiverPickerTest, SchoolListPushesReceiversAndAddsTheSchoolId)
{
    const auto first = makeSchool(7, QStringLiteral("实验小学"));
    const auto second = makeSchool(8, QStringLiteral("第二小学"));
    // The setting is shared by the whole process. Starting from false makes the true checked below
    // a result of this flow.
    QEVSetting::sharedSetting()->setIsNoticeText(false);
    auto* list = new QEVMasterSchoolListViewController();
    list->setMasterShcools({first, second});
    QList<qint64> schoolIds;
    // The lambda refers to a local list, so it must not run after the test body has ended.
    list->selectedReceivedUserCompletion = [&](const Receivers::ItemList& items, qint64 id) {
        schoolIds << id;
        runs << items;
    };
    auto* stack = new QEVNavigationViewController(list);
    presenter->presentViewController(stack, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->table()->numberOfRowsInSection(0), 2);

    // Row 1 is the second school, so an answer that always took the first would show up as id 7
    // instead of 8.
    list->table()->delegate()->didSelectRowAtIndexPath(list->table(), {0, 1});
    QCoreApplication::processEvents();
    // The receivers screen is pushed on the same stack, so it must be the top one. If the list
    // were still on top, the cast would give null.
    auto* receivers = qobject_cast<Receivers*>(stack->topViewController());
    ASSERT_TRUE(receivers);
    EXPECT_TRUE(QEVSetting::sharedSetting()->isNoticeText());
    EXPECT_EQ(receivers->school(), second);
    // Nothing marked: an empty list comes back with the school's id.
    receivers->confirmSelected();
    QCoreApplication::processEvents();
    EXPECT_EQ(schoolIds, QList<qint64>{8});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs.first().isEmpty());
}

} // namespace
