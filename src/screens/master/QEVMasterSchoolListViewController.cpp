/*
 * Lists the schools given to it and, when one is tapped, pushes a page for choosing receivers in
 * that school. The table is made on first use and pulls its rows from m_masterShcools. Setting
 * that list reloads nothing, so it has to be filled before the view loads. A confirmed choice
 * comes back through a wrapper that adds the school's id before calling the owner's callback.
 */
#include "screens/master/QEVMasterSchoolListViewController.h"

#include "entity/QEVMasterContactSchool.h"
#include "model/QEVSetting.h"
#include "screens/master/QEVMasterNoticeReceivedUsersViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"

#include <QLabel>

QEVMasterSchoolListViewController::QEVMasterSchoolListViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
}

QEVMasterSchoolListViewController::~QEVMasterSchoolListViewController()
{
    // The QPointer reads as null if the table is already deleted. Otherwise both links are cut,
    // because the table must not call back once this class's overrides are gone.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QEVTableView* QEVMasterSchoolListViewController::table()
{
    if (!m_table)
        m_table = makePlainTable(kRowHeight);
    return m_table;
}

void QEVMasterSchoolListViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("选择学校"));
    table()->reloadData();
}

void QEVMasterSchoolListViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // A resize can arrive before the table exists; testing the member, not calling table(), avoids
    // creating it here.
    if (m_table)
        m_table->setGeometry(rect());
}

int QEVMasterSchoolListViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_masterShcools.size());
}

qreal QEVMasterSchoolListViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

QEVTableViewCell* QEVMasterSchoolListViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell();
    auto* icon = new QEVImageView(cell->contentView());
    icon->setImage(QEVImages::named(QStringLiteral("QEVSendToMuti")));
    icon->setGeometry(10, (kRowHeight - 24) / 2, 24, 24);
    auto* label = new QLabel(cell->contentView());
    label->setFont(QEVAppStyle::boldSystemFont(16));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // The label starts 10 past the icon (10 + 24 + 10 = 44). Its width comes from the screen, not
    // the cell: a 375 wide screen gives 301.
    label->setGeometry(44, 0, QEVWindow::screenSize().width() - 54 - 20, kRowHeight);
    // value() returns a null pointer for a row outside the list, which leaves the label blank.
    if (const auto school = m_masterShcools.value(indexPath.row))
        label->setText(school->schoolName);
    cell->setAccessoryType(QEVTableViewCell::Accessory::DisclosureIndicator);
    return cell;
}

void QEVMasterSchoolListViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                               const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    const auto school = m_masterShcools.value(indexPath.row);
    QEVNavigationViewController* navigation = navigationController();
    if (!school || !navigation)
        return;
    auto* receivers = new QEVMasterNoticeReceivedUsersViewController();
    receivers->setSchool(school);
    QEVSetting::sharedSetting()->setIsNoticeText(true);
    // The callback and the id are captured by value, so the pushed page needs no pointer to this
    // controller. A callback assigned after the tap does not reach a page already pushed.
    const auto completion = selectedReceivedUserCompletion;
    const qint64 schoolId = school->schoolId;
    receivers->selectedReceivedUserCompletion = [completion, schoolId](const ItemList& items) {
        if (completion)
            completion(items, schoolId);
    };
    navigation->pushViewController(receivers, true);
}
