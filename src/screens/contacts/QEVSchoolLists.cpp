// The school list and one school's teacher list.
#include "screens/contacts/QEVSchoolListViewController.h"
#include "screens/contacts/QEVSchoolTeacherListViewController.h"

#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSignView.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {

// Registration and dequeuing have to use the same identifier, because the cells are cast to their
// type without a check.
const QString kTitleCellId = QStringLiteral("QEVContactsTitleCell");
const QString kSignCellId = QStringLiteral("QEVContactTitleSignCell");

} // namespace

// ---- Schools

QEVSchoolListViewController::QEVSchoolListViewController(
    const QList<QEVContactSchoolPtr>& schoolList, QWidget* parent)
    : QEVTableViewController(parent)
    , m_schoolList(schoolList)
{
    setTitle(QStringLiteral("同校教师"));
}

// Creates the table on first use without giving it a position; resizeEvent() does that.
QEVTableView* QEVSchoolListViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->registerClass(kTitleCellId,
                               [](const QString& id) { return new QEVContactTitleCell(id); });
    }
    return m_table;
}

void QEVSchoolListViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table()->reloadData();
}

// Fits the table to the whole screen widget. It tests the member instead of calling table(), so an
// early resize doesn't create the table.
void QEVSchoolListViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

int QEVSchoolListViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_schoolList.size());
}

qreal QEVSchoolListViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

// Takes a recycled title cell and fills in the school's name; the picture is the same for all
// schools.
QEVTableViewCell* QEVSchoolListViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                     const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVContactTitleCell*>(
        tableView->dequeueReusableCellWithIdentifier(kTitleCellId, indexPath));
    if (const QEVContactSchoolPtr school = m_schoolList.value(indexPath.row))
        cell->nameLabel()->setText(school->displayName());
    cell->avatarImageView()->setImage(QEVImages::named(QStringLiteral("SameSchoolTeacher")));
    return cell;
}

// Opens the teacher list of the tapped school. A row outside the list yields a null school and
// ends here with only the highlight removed.
void QEVSchoolListViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                          const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    const QEVContactSchoolPtr school = m_schoolList.value(indexPath.row);
    if (!school)
        return;
    // The shared handler is given the school before the teacher list is created, so code that asks
    // the handler from then on finds this school as the current contact.
    QEVContactDataHandler::handler()->setCurrentContact(school);
    pushWithBottomBarHidden(new QEVSchoolTeacherListViewController(school));
}

// ---- Teachers of a school

QEVSchoolTeacherListViewController::QEVSchoolTeacherListViewController(
    const QEVContactSchoolPtr& school, QWidget* parent)
    : QEVTableViewController(parent)
    , m_school(school ? school : std::make_shared<QEVContactSchool>())
    , m_sectionIndex(QEVContactsViewController::sectionIndex())
{
    // A null school was replaced by an empty one in the initializer, so m_school can be used
    // without a test throughout the class; the result is then a screen with no teachers.
    setTitle(m_school->displayName());
}

// Works only on its argument and is static, so sections can be built without creating a screen.
QList<QEVContactSection>
QEVSchoolTeacherListViewController::buildSections(const QList<QEVContactUserPtr>& teachers)
{
    return QEVContactSections::letterSections(teachers, QLatin1Char('*'));
}

// Creates the table on first use with a fixed size taken from the screen; a height of 568 gives
// 504. Both the cell class and the header view are registered here, before anything can dequeue
// them.
QEVTableView* QEVSchoolTeacherListViewController::table()
{
    if (!m_table) {
        const QSize screen = QEVWindow::screenSize();
        m_table = makePlainTable(kRowHeight);
        m_table->setGeometry(0, 0, screen.width(), screen.height() - 64);
        m_table->registerClass(kSignCellId,
                               [](const QString& id) { return new QEVContactTitleSignCell(id); });
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

void QEVSchoolTeacherListViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    reloadContact();
}

// The sections have to be rebuilt before the reload, because all the row, header and index methods
// read m_sections. While the view isn't loaded only the sections are refreshed.
void QEVSchoolTeacherListViewController::reloadContact()
{
    m_sections = buildSections(m_school->users);
    if (isViewLoaded())
        table()->reloadData();
}

// Returns null for a section or row outside the list, and also for an item that isn't a user. The
// section is tested by hand because at() requires a valid index, while value() copes with a bad
// row by itself.
QEVContactUserPtr
QEVSchoolTeacherListViewController::userAtIndexPath(const QEVIndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    return std::dynamic_pointer_cast<QEVContactUser>(
        m_sections.at(indexPath.section).items.value(indexPath.row));
}

int QEVSchoolTeacherListViewController::numberOfSectionsInTableView(QEVTableView*)
{
    return int(m_sections.size());
}

// An unknown section counts as empty instead of reaching at() with a bad index.
int QEVSchoolTeacherListViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size())
                                                       : 0;
}

// Fills a recycled cell from the teacher at this position.
QEVTableViewCell* QEVSchoolTeacherListViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVContactTitleSignCell*>(
        tableView->dequeueReusableCellWithIdentifier(kSignCellId, indexPath));
    if (const QEVContactUserPtr teacher = userAtIndexPath(indexPath)) {
        cell->nameLabel()->setText(teacher->displayName());
        // The small version of the avatar is requested, with the default picture handed over
        // alongside it.
        QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                           Utils::smallAvatarURLFromURLString(teacher->avatarAdress),
                                           QEVImages::named(QStringLiteral("Avatar_default_small")));
        cell->signView()->setText(teacher->signature);
        // Set in both directions, since a recycled cell may still show the mark of the teacher it
        // displayed before.
        cell->vNetImageView()->setVisible(teacher->vnet);
    }
    return cell;
}

// Derived from the current sections, so the side index changes together with them after
// reloadContact().
QStringList QEVSchoolTeacherListViewController::sectionIndexTitlesForTableView(QEVTableView*)
{
    return QEVContactSections::indexTitles(m_sections);
}

// The position in the side index is used directly as the section number, which relies on the index
// having one title per section in the same order.
int QEVSchoolTeacherListViewController::sectionForSectionIndexTitle(QEVTableView*, const QString&,
                                                                    int index)
{
    return index;
}

qreal QEVSchoolTeacherListViewController::heightForRowAtIndexPath(QEVTableView*,
                                                                  const QEVIndexPath&)
{
    return kRowHeight;
}

// Sections outside the list get no height, in step with viewForHeaderInSection(), which gives no
// view for them.
qreal QEVSchoolTeacherListViewController::heightForHeaderInSection(QEVTableView*, int section)
{
    return section >= 0 && section < m_sections.size() ? QEVContactHeaderView::heightForHeader()
                                                       : 0;
}

QWidget* QEVSchoolTeacherListViewController::viewForHeaderInSection(QEVTableView* tableView,
                                                                    int section)
{
    if (section < 0 || section >= m_sections.size())
        return nullptr;
    return QEVContactHeaderView::dequeue(tableView, m_sections.at(section).sectionName);
}

// Opens the profile only if a teacher is found at the position; the highlight fades out in either
// case.
void QEVSchoolTeacherListViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                                 const QEVIndexPath& indexPath)
{
    if (const QEVContactUserPtr teacher = userAtIndexPath(indexPath))
        pushWithBottomBarHidden(new QEVContactDetailViewController(teacher));
    tableView->deselectRowAtIndexPath(indexPath, true);
}
