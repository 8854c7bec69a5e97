// The composers' receiver pickers over a real store and address book: the class picker, the
// switch to single contacts and the contact picker's filing, search and completion.
#include "screens/contacts/ContactScreenTestSupport.h"

#include "entity/QEVContactGroup.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVContactGroupSelectCell.h"
#include "screens/contacts/QEVContactTitleSignSelectCell.h"
#include "screens/tips/QEVTipsMultiSelectUserViewController.h"
#include "screens/tips/QEVTipsSelectClassViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using falen::test::ContactScreenTest;
using falen::test::StoredPerson;

namespace {

// Pinyin names are the names here, so the filing can be read off them.
const QList<StoredPerson> kBook = {
    {.id = 2001, .type = ContactType::Teacher, .name = "wangfang", .preset = true},
    {.id = 3002, .type = ContactType::Parent, .name = "zhanghuababa", .alias = "张华爸爸",
     .preset = true, .classes = {"10-一年级(1)班", "二年级-兴趣-班"}, .childName = "张华"},
    {.id = 3003, .type = ContactType::Parent, .name = "Zhaolei", .alias = "赵磊妈妈",
     .preset = true, .classes = {"10-一年级(1)班"}, .childName = "赵磊"},
    {.id = 3004, .type = ContactType::Parent, .name = "9haojia", .preset = true,
     .classes = {"10-一年级(1)班"}, .childName = "九号"},
    {.id = 3005, .type = ContactType::Parent, .name = "", .alias = "无名", .preset = true,
     .classes = {"10-一年级(1)班"}, .childName = "无名"},
    {.id = 3006, .type = ContactType::Parent, .name = "anqi", .preset = true,
     .classes = {"10-一年级(1)班"}, .childName = "安琪"},
    {.id = 3010, .type = ContactType::Parent, .name = "notpreset"},
};

// Returns the stored names, which hold pinyin in this book, not the aliases shown on screen. The
// cast is unchecked, so the section's items must really be QEVContactUser objects.
QStringList namesOf(const QEVContactSection& section)
{
    QStringList names;
    for (const QEVContactBasePtr& item : section.items)
        names << std::static_pointer_cast<QEVContactUser>(item)->contactName;
    return names;
}

// Presents the pickers from a plain screen over a stored address book and records what they hand
// back. A test opens the class picker, taps rows and answers alerts through the helpers, then
// reads classRuns and contactRuns, where one entry stands for one completion call. Classes are not
// stored by default, so tests that need them call storeClasses() before openPicker().
class TipsReceiverPickersTest : public ContactScreenTest {
protected:
    void SetUp() override
    {
        ContactScreenTest::SetUp();
        storeBook(kBook);
        presenter = new QEVViewController();
        show(presenter);
    }
    // Class 101 gets two members and class 102 none. The reload makes the handler take up rows
    // written directly to the store; without it a picker opened next would not list the classes.
    void storeClasses()
    {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        ASSERT_TRUE(store.insertClassWithClassId(101, QStringLiteral("一年级(1)班")));
        ASSERT_TRUE(store.insertClassMemberWithClassId(101, 3002));
        ASSERT_TRUE(store.insertClassMemberWithClassId(101, 3003));
        ASSERT_TRUE(store.insertClassWithClassId(102, QStringLiteral("一年级(2)班")));
        QEVContactDataHandler::handler()->reloadContact();
    }
    //! The class picker presented as the composers present it, recording what it hands back.
    QEVTipsSelectClassViewController* openPicker()
    {
        auto* picker = new QEVTipsSelectClassViewController();
        // Besides the result, the callback notes whether the presenter still has something
        // presented at that very moment. That is how tests prove the order: the stack closes
        // first, then the completion runs.
        picker->selectedClassesCompletion = [this](const auto& classes) {
            classRuns << classes;
            stackOpenAtCompletion << bool(presenter->presentedViewController());
        };
        picker->selectedContactsCompletion = [this](const auto& contacts) {
            contactRuns << contacts;
            stackOpenAtCompletion << bool(presenter->presentedViewController());
        };
        presenter->presentViewController(new QEVNavigationViewController(picker), false);
        QCoreApplication::processEvents();
        return picker;
    }
    // Calls the table's delegate directly, so the row need not be visible or laid out. Events are
    // processed afterwards because a tap may push a screen or raise an alert.
    static void tapRow(QEVTableView* table, const QEVIndexPath& path)
    {
        table->delegate()->didSelectRowAtIndexPath(table, path);
        QCoreApplication::processEvents();
    }
    // Button 0 is "取消" and button 1 is "确定". Exactly one alert must be open; otherwise the
    // assertion leaves this helper only, and the calling test runs on with a recorded failure.
    static void answerAlert(int button)
    {
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        alerts.first()->dismissWithClickedButtonIndex(button);
        QCoreApplication::processEvents();
    }
    // Gives an empty string when no alert is up, so a missing warning fails the text comparison
    // instead of reading from an empty list.
    static QString alertMessage()
    {
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        return alerts.isEmpty() ? QString() : alerts.first()->message();
    }
    // Null unless a stack is presented and the contact picker is its top screen, which lets tests
    // also use it to check that the switch has not happened.
    QEVTipsMultiSelectUserViewController* userPicker()
    {
        auto* stack = qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
        return stack ? qobject_cast<QEVTipsMultiSelectUserViewController*>(stack->topViewController())
                     : nullptr;
    }

    QEVViewController* presenter = nullptr;
    QList<QEVTipsSelectClassViewController::ClassList> classRuns;
    QList<QEVTipsSelectClassViewController::ContactList> contactRuns;
    QList<bool> stackOpenAtCompletion;
};

TEST_F(TipsReceiverPickersTest, ClassPickerMarksConfirmsAndCancels)
{
    // With no classes stored the table still has two rows, so classes start at row 2. Row 0 leads
    // to the contact picker, as the later tests use it.
    QEVTipsSelectClassViewController* empty = openPicker();
    EXPECT_EQ(empty->table()->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(empty->navigationRightItem()->isEnabled());
    // Nothing is chosen, so going back closes the picker at once, without a warning.
    empty->goBack();
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);

    storeClasses();
    QEVTipsSelectClassViewController* picker = openPicker();
    QEVTableView* table = picker->table();
    // The two fixed rows plus two classes. Row 2 is class 101, whose label carries its member
    // count of two.
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    auto* row = qobject_cast<QEVContactGroupSelectCell*>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("一年级(1)班(2人)"));
    screenshot(QStringLiteral("tips-class-picker.png"));

    // Marking and unmarking leaves nothing chosen.
    tapRow(table, {0, 2});
    EXPECT_TRUE(picker->navigationRightItem()->isEnabled());
    tapRow(table, {0, 2});
    EXPECT_TRUE(picker->selectedClass().isEmpty());
    EXPECT_FALSE(picker->navigationRightItem()->isEnabled());

    // Cancel with classes chosen asks; "取消" keeps them, "确定" leaves with nothing handed back.
    tapRow(table, {0, 3});
    tapRow(table, {0, 2});
    picker->goBack();
    EXPECT_EQ(alertMessage(), QStringLiteral("将清空已选择接收班级"));
    answerAlert(0);
    EXPECT_EQ(picker->selectedClass().size(), 2);
    picker->confirmSelected();
    QCoreApplication::processEvents();
    ASSERT_EQ(classRuns.size(), 1);
    ASSERT_EQ(classRuns.first().size(), 2);
    EXPECT_EQ(classRuns.first().at(0)->groupId, 102);
    EXPECT_EQ(classRuns.first().at(1)->groupId, 101);
    // One entry, and it is false: the completion ran once, after the presenter had let go of the
    // stack.
    EXPECT_EQ(stackOpenAtCompletion, QList<bool>{false});
    EXPECT_TRUE(contactRuns.isEmpty());

    QEVTipsSelectClassViewController* again = openPicker();
    tapRow(again->table(), {0, 2});
    again->goBack();
    answerAlert(1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    // Still the single run from the confirmed picker above; leaving through "确定" in the warning
    // added none.
    EXPECT_EQ(classRuns.size(), 1);
}

TEST_F(TipsReceiverPickersTest, SwitchingToContactsAsksAndClearsTheClasses)
{
    storeClasses();
    QEVTipsSelectClassViewController* picker = openPicker();
    tapRow(picker->table(), {0, 2});
    // Row 0 switches to single contacts. As a class is already chosen, the picker asks first
    // instead of dropping it silently.
    tapRow(picker->table(), {0, 0});
    EXPECT_EQ(alertMessage(), QStringLiteral("将清空已选择接收班级，进入选择接收人列表"));
    answerAlert(0);
    EXPECT_EQ(picker->selectedClass().size(), 1);
    // The choice is kept in two places, the selected list and the checked flag on the class
    // object. Both must survive "取消" and both must be cleared by "确定", or the rows would show
    // ticks that no longer match the list.
    EXPECT_TRUE(picker->classArray().first()->checked);
    EXPECT_EQ(userPicker(), nullptr);

    tapRow(picker->table(), {0, 0});
    answerAlert(1);
    EXPECT_TRUE(picker->selectedClass().isEmpty());
    EXPECT_FALSE(picker->classArray().first()->checked);
    EXPECT_FALSE(picker->navigationRightItem()->isEnabled());
    EXPECT_NE(userPicker(), nullptr);
}

TEST_F(TipsReceiverPickersTest, ContactPickerFilesOnlyPresetParentsWithHashFirst)
{
    // Works on the static functions alone, without a screen: offeredContacts() picks the people,
    // buildSections() files them. Of the seven stored, the teacher and the person without preset
    // drop out, leaving two under "#", one under "A" and two under "Z".
    const QList<QEVContactSection> sections = QEVTipsMultiSelectUserViewController::buildSections(
        QEVTipsMultiSelectUserViewController::offeredContacts(
            QEVContactDataHandler::handler()->contacts()));
    QStringList titles;
    for (const QEVContactSection& section : sections)
        titles << section.sectionName;
    // No teacher, nothing not preset; a digit and an empty pinyin file under "#", first.
    EXPECT_EQ(titles, (QStringList{"#", "A", "Z"}));
    EXPECT_EQ(namesOf(sections.at(0)).size(), 2);
    // Sorting inside a section heeds case although the section letter does not. Capital "Z" sorts
    // before small "z", so Zhaolei comes first; ignoring case, zhanghuababa would, as "n" precedes
    // "o".
    EXPECT_EQ(namesOf(sections.at(2)), (QStringList{"Zhaolei", "zhanghuababa"}));
}

TEST_F(TipsReceiverPickersTest, SearchTickTwoAndConfirmRunsOnceAfterTheStackClosed)
{
    openPicker();
    // No class is chosen, so row 0 opens the contact picker directly and there is no alert to
    // answer.
    tapRow(qobject_cast<QEVTipsSelectClassViewController*>(
               qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController())
                   ->topViewController())
               ->table(),
           {0, 0});
    QEVTipsMultiSelectUserViewController* picker = userPicker();
    ASSERT_TRUE(picker);
    // The sections are not ready as soon as the picker appears. Reading rows or searching before
    // isBuilt() would meet an unfinished list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    EXPECT_FALSE(picker->navigationRightItem()->isEnabled());

    // Section 2 is "Z" and row 1 in it is zhanghuababa. The row shows the alias, while filing and
    // sorting went by the pinyin name.
    auto* zhang = qobject_cast<QEVContactTitleSignSelectCell*>(
        picker->table()->cellForRowAtIndexPath({2, 1}));
    ASSERT_TRUE(zhang);
    EXPECT_EQ(zhang->nameLabel()->text(), QStringLiteral("张华爸爸"));
    screenshot(QStringLiteral("tips-contact-picker.png"));

    // Typed: Latin letters in any case against the pinyin, Chinese against the display name.
    QLineEdit* field = picker->searchBar()->textField();
    field->setFocus();
    // Matches zhanghuababa and Zhaolei, whatever the case on either side.
    QTest::keyClicks(field, QStringLiteral("ZHA"));
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->searchedDisplayList().size(), 2);
    QEVTableView* results = picker->searchController()->searchResultsTableView();
    field->clear();
    falen::test::typeText(field, QStringLiteral("赵磊"));
    QCoreApplication::processEvents();
    ASSERT_EQ(picker->searchedDisplayList().size(), 1);
    EXPECT_EQ(picker->searchedDisplayList().first()->contactID, 3003);
    // The tick is set in the results table and must outlast the search: the field is cleared and a
    // new search typed before the second tick, and both contacts are still chosen afterwards.
    tapRow(results, {0, 0});
    field->clear();
    QTest::keyClicks(field, QStringLiteral("anq"));
    QCoreApplication::processEvents();
    ASSERT_EQ(picker->searchedDisplayList().size(), 1);
    tapRow(results, {0, 0});
    EXPECT_EQ(picker->selectedContacts().size(), 2);
    EXPECT_TRUE(picker->navigationRightItem()->isEnabled());

    // Back with contacts chosen asks; "取消" stays.
    picker->goBack();
    EXPECT_EQ(alertMessage(), QStringLiteral("将清空已选择接收联系人，返回接收班级列表"));
    answerAlert(0);
    EXPECT_EQ(userPicker(), picker);

    emit picker->navigationRightItem()->triggered();
    QCoreApplication::processEvents();
    falen::test::flushDeletes();
    ASSERT_EQ(contactRuns.size(), 1);
    EXPECT_EQ(stackOpenAtCompletion, QList<bool>{false});
    QList<qint64> ids;
    for (const auto& contact : contactRuns.first())
        ids << contact->contactID;
    // The contacts come back in the order they were ticked. By section, 3006 under "A" would have
    // come before 3003 under "Z".
    EXPECT_EQ(ids, (QList<qint64>{3003, 3006}));
    EXPECT_TRUE(classRuns.isEmpty());
}

TEST_F(TipsReceiverPickersTest, BackAfterConfirmingTheWarningHandsNothingBack)
{
    openPicker();
    // The stack is kept in a variable because the test needs it again after the contact picker has
    // been popped.
    auto* stack = qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
    tapRow(qobject_cast<QEVTipsSelectClassViewController*>(stack->topViewController())->table(),
           {0, 0});
    QEVTipsMultiSelectUserViewController* picker = userPicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    // Section 1 is "A", whose single row is anqi. One chosen contact is enough to bring up the
    // warning.
    tapRow(picker->table(), {1, 0});
    picker->goBack();
    answerAlert(1);
    falen::test::flushDeletes();
    // "确定" goes back one step only: the class picker is on top again and the stack remains
    // presented, with neither completion called.
    EXPECT_TRUE(qobject_cast<QEVTipsSelectClassViewController*>(stack->topViewController()));
    EXPECT_TRUE(contactRuns.isEmpty());
    EXPECT_TRUE(classRuns.isEmpty());
}

} // namespace
