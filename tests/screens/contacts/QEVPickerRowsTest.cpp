// The selection rows, the checked section header, the expandable family and group rows and the
// school teacher filing, as their hosts use them.
#include "../../ui/UiTestSupport.h"
#include "support/QuietCheck.h"

#include "entity/QEVContactExpanded.h"
#include "entity/QEVContactParent.h"
#include "entity/QEVContactSchool.h"
#include "entity/QEVContactTeacher.h"
#include "screens/contacts/QEVContactMultiCell.h"
#include "screens/contacts/QEVContactSubView.h"
#include "screens/contacts/QEVContactTitleSignSelectCell.h"
#include "screens/contacts/QEVContactsGroupCell.h"
#include "screens/contacts/QEVMasterContactHeaderView.h"
#include "screens/contacts/QEVSchoolTeacherListViewController.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSignView.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QTest>

namespace {

// Compares pixels, since QPixmap has no content comparison of its own. The image is named here
// without its file suffix.
bool sameImage(const QPixmap& shown, const char* name)
{
    return shown.toImage() == QEVImages::named(QString::fromLatin1(name)).toImage();
}

// Builds a teacher but returns it as the base type the rows and section builders take. The name
// comes from the id, so id 1 is "老师1", while the sort key is passed separately and alone decides
// the filing.
QEVContactUserPtr person(qint64 id, const QString& pinyin, bool checked = false)
{
    auto contact = std::make_shared<QEVContactTeacher>();
    contact->contactID = id;
    contact->contactName = QStringLiteral("老师%1").arg(id);
    contact->pinyinName = pinyin;
    contact->checked = checked;
    return contact;
}

} // namespace

TEST(QEVMasterContactHeaderView, CheckButtonCyclesAndOnlyTheLeftPartAnswers)
{
    // The test points below are measured from the right edge, so the header takes the full screen
    // width.
    const int w = QEVWindow::screenSize().width();
    QEVMasterContactHeaderView header;
    header.resize(w, 40);
    header.show();
    EXPECT_EQ(header.headerViewState(), 0u);
    int taps = 0;
    QList<quint64> reported;
    header.setTapBlock([&] { ++taps; });
    header.setCheckedButtonCompletion([&](quint64 state) { reported << state; });

    // Some chosen is drawn as none chosen.
    header.setHeaderViewState(QEVMasterContactHeaderView::Some);
    EXPECT_TRUE(sameImage(header.checkedButton()->backgroundImage(), "ContactUnselected"));
    QTest::mouseClick(header.checkedButton(), Qt::LeftButton);
    // Pressing the button while some are chosen goes to state 3, everything chosen, and the next
    // press goes to 1, none chosen.
    EXPECT_EQ(header.headerViewState(), 3u);
    EXPECT_TRUE(sameImage(header.checkedButton()->backgroundImage(), "ContactSelected"));
    QTest::mouseClick(header.checkedButton(), Qt::LeftButton);
    EXPECT_EQ(header.headerViewState(), 1u);
    // Only presses are reported. Setting the state to Some from code added nothing to the list,
    // and neither press ran the tap block.
    EXPECT_EQ(reported, (QList<quint64>{3, 1}));
    EXPECT_EQ(taps, 0);

    // The right 40 points beside the button do nothing; the title and the icon run the block.
    for (const QPoint at : {QPoint(w - 5, 3), QPoint(w - 38, 36), QPoint(w - 2, 20)}) {
        // The click has to go to the child under the point, in that child's own coordinates. Where
        // no child lies there, childAt() returns null and the header itself is clicked.
        QWidget* target = header.childAt(at);
        QTest::mouseClick(target ? target : &header, Qt::LeftButton, {},
                          target ? target->mapFrom(&header, at) : at);
    }
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(reported.size(), 2);
    // Here a child must exist at both points: one tap on each makes two runs of the block.
    for (const QPoint at : {QPoint(80, 20), QPoint(20, 20)}) {
        QWidget* target = header.childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&header, at));
    }
    EXPECT_EQ(taps, 2);
    falen::test::expectScreensAtRest();
}

TEST(QEVContactTitleSignSelectCell, MarkAndAFixedNameWidth)
{
    QEVContactTitleSignSelectCell cell;
    cell.resize(QEVWindow::screenSize().width(), 55);
    cell.show();
    EXPECT_TRUE(cell.checkImageView()->image().isNull());
    cell.setIsChecked(true);
    EXPECT_TRUE(sameImage(cell.checkImageView()->image(), "ContactSelected"));
    cell.nameLabel()->setText(QStringLiteral("一个名字很长很长很长很长很长很长的家长"));
    cell.signView()->setText(QString());
    // Lets the layout settle before the name width is measured. The name is far too long to fit,
    // which shows that the width is a fixed third of the screen and not taken from the text.
    QCoreApplication::processEvents();
    EXPECT_FALSE(cell.signView()->isVisible());
    EXPECT_EQ(cell.nameLabel()->width(), QEVWindow::screenSize().width() / 3);
    cell.signView()->setText(QStringLiteral("读书使人充实"));
    EXPECT_TRUE(cell.signView()->isVisible());
    // QRect::right() is left + width - 1, so 1 is added to get the true edge. The signature ends
    // 10 points short of the content's right side.
    EXPECT_EQ(cell.signView()->geometry().right() + 1, cell.contentView()->width() - 10);
    // A reused cell must not carry the previous contact's mark or name into its next row.
    cell.prepareForReuse();
    EXPECT_TRUE(cell.checkImageView()->image().isNull());
    EXPECT_TRUE(cell.nameLabel()->text().isEmpty());
    falen::test::expectScreensAtRest();
}

TEST(QEVContactMultiCell, FamilyRowFoldsOutOneLinePerAccount)
{
    QEVContactExpanded family;
    for (qint64 id : {1, 2, 3})
        family.users << person(id, QStringLiteral("a"));
    EXPECT_EQ(QEVContactMultiCell::heightForCellWithContact(family), 55);
    family.isExpand = true;
    // The closed row is 55 high and each account adds 44: 55 + 3 * 44 = 187.
    EXPECT_EQ(QEVContactMultiCell::heightForCellWithContact(family), 187);

    QEVContactMultiCell cell;
    cell.resize(375, 187);
    cell.show();
    // Collapsed, the accounts are not taken.
    cell.setSubContacts(family.users);
    EXPECT_TRUE(cell.subViews().isEmpty());
    cell.setIsExpand(true);
    EXPECT_EQ(cell.arrowAngle(), 90);
    // The accounts have to be handed over again after expanding, because the call made while the
    // row was closed kept nothing.
    cell.setSubContacts(family.users);
    ASSERT_EQ(cell.subViews().size(), 3);
    QList<int> tops;
    for (QEVContactSubView* line : cell.subViews())
        tops << line->y();
    // The lines start below the 55-point family row and follow each other every 44 points: 55, 55
    // + 44 = 99 and 99 + 44 = 143.
    EXPECT_EQ(tops, (QList<int>{55, 99, 143}));
    // The same accounts again build nothing new.
    QEVContactSubView* first = cell.subViews().first();
    cell.setSubContacts(family.users);
    EXPECT_EQ(cell.subViews().first(), first);
    // The first line being the same object is not enough; counting the children also rules out
    // extra lines left behind in the content view.
    EXPECT_EQ(cell.contentView()->findChildren<QEVContactSubView*>().size(), 3);

    qint64 tapped = -1;
    cell.setSelectedSubCellCompletion([&](qint64 index) { tapped = index; });
    QTest::mouseClick(cell.subViews().at(1)->selectButton(), Qt::LeftButton);
    // The completion gets the line's position counted from 0, so the second line reports 1 and not
    // contact id 2.
    EXPECT_EQ(tapped, 1);
    falen::test::expectScreensAtRest();
}

TEST(QEVContactsGroupCell, PartlyMarkedGroupMarksAllThenNone)
{
    const QList<QEVContactUserPtr> group = {person(1, QStringLiteral("a"), true),
                                            person(2, QStringLiteral("b")),
                                            person(3, QStringLiteral("c"))};
    // Declared before the cell and so destroyed after it, which keeps it in place for the whole
    // life of the cell.
    falen::test::ManualAnimations animations;
    QEVContactsGroupCell cell(group, QEVContactsGroupCell::Selectable);
    QList<int> reports;
    QObject::connect(&cell, &QEVContactsGroupCell::updateSelectedContactsWithCell, &cell,
                     [&](QEVContactsGroupCell*, const QList<QEVContactUserPtr>& contacts) {
                         reports << int(contacts.size());
                     });
    // One of the three contacts is marked. The cell works this out from the contacts' own checked
    // flags when it is built.
    EXPECT_EQ(cell.groupCellState(), QEVContactsGroupCell::SomeMarked);
    EXPECT_EQ(cell.checkImageName(), QStringLiteral("ContactHalfselected.png"));
    EXPECT_EQ(cell.nameLabel()->text(), QStringLiteral("的家长(3人)"));

    // The cell writes the flags into the shared contacts, so the test sees the change through its
    // own pointers. From a partly marked group the first press marks the two that were missing,
    // and the next one clears all three.
    cell.checkedButtonSelected();
    for (const QEVContactUserPtr& c : group)
        EXPECT_TRUE(c->checked);
    EXPECT_EQ(cell.checkImageName(), QStringLiteral("ContactSelected.png"));
    cell.checkedButtonSelected();
    for (const QEVContactUserPtr& c : group)
        EXPECT_FALSE(c->checked);
    EXPECT_EQ(cell.checkImageName(), QStringLiteral("ContactUnselected.png"));
    // Both reports hold three contacts, even the one after clearing. The signal passes the group's
    // contacts and not just the marked ones, so a receiver has to read each flag.
    EXPECT_EQ(reports, (QList<int>{3, 3}));

    // Folding shows what it was set to.
    cell.setIsExpanded(true);
    EXPECT_TRUE(cell.isExpanded());
    // The inner table opens to 40 points per contact, 3 * 40 = 120, and folds back to no height.
    EXPECT_EQ(cell.subTable()->height(), 120);
    cell.setIsExpanded(false);
    EXPECT_FALSE(cell.isExpanded());
    EXPECT_EQ(cell.subTable()->height(), 0);
}

TEST(QEVSchoolTeacherListViewController, NoLetterFilesUnderStarBeforeTheLetters)
{
    auto school = std::make_shared<QEVContactSchool>();
    school->schoolName = QStringLiteral("奥维亚第一实验小学");
    school->users = {person(1, QStringLiteral("zhangsan")), person(2, QStringLiteral("9hao")),
                     person(3, QStringLiteral("Zhaoliu")), person(4, QString())};
    const QList<QEVContactSection> sections =
        QEVSchoolTeacherListViewController::buildSections(school->users);
    // "9hao" and the empty key share "*", while "zhangsan" and "Zhaoliu" share "Z": the letter's
    // case does not split a section, though it does decide the order within it.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0).sectionName, QStringLiteral("*"));
    EXPECT_EQ(sections.at(1).sectionName, QStringLiteral("Z"));
    // Pinyin order within a key, whatever the school's order: "Zhaoliu" < "zhangsan".
    EXPECT_EQ(std::static_pointer_cast<QEVContactUser>(sections.at(1).items.at(0))->contactID, 3);
    EXPECT_EQ(QEVContactSections::indexTitles(sections), (QStringList{"*", "Z"}));

    QEVSchoolTeacherListViewController list(school);
    // The table is only inspected once the view has been loaded, as the screen is never shown in
    // this test.
    list.loadViewIfNeeded();
    EXPECT_EQ(list.title(), school->schoolName);
    EXPECT_EQ(list.table()->numberOfSections(), 2);
    // A school without teachers gives no sections and no index letters, so the screen loads as an
    // empty list.
    QEVSchoolTeacherListViewController empty(std::make_shared<QEVContactSchool>());
    empty.loadViewIfNeeded();
    EXPECT_EQ(empty.table()->numberOfSections(), 0);
    EXPECT_TRUE(empty.sectionIndexTitlesForTableView(empty.table()).isEmpty());
}
