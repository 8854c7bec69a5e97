/*
 * Shows a fixed menu of two rows and pushes a different page for each. The look of a row comes
 * from kRows, while its target is chosen by row number in didSelectRowAtIndexPath, so the two must
 * keep the same order. The table is made on first use, filled once when the view loads and
 * unlinked when the controller is destroyed.
 */
#include "screens/master/QEVSendNoticeViewController.h"

#include "model/QEVSetting.h"
#include "screens/master/QEVMasterNoticeViewController.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {

// The icon name is read as Latin-1 and the title as UTF-8, so the icon name has to stay plain
// while the title may be Chinese.
struct Row {
    const char* icon;
    const char* title;
};
// A row added here appears in the table by itself, as the count is taken from the array, but
// tapping it does nothing until it gets a branch in didSelectRowAtIndexPath.
const Row kRows[] = {{"SendMasterNoticeIcon", "发送管理员通知"},
                     {"SendClassNoticeIcon", "发送老师通知"}};

} // namespace

QEVSendNoticeViewController::QEVSendNoticeViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("发送通知"));
}

QEVSendNoticeViewController::~QEVSendNoticeViewController()
{
    // The base destructors run after this one, when the table could no longer reach the overrides
    // it calls for rows and taps.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QEVTableView* QEVSendNoticeViewController::table()
{
    if (!m_table)
        m_table = makePlainTable(kRowHeight);
    return m_table;
}

void QEVSendNoticeViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table()->reloadData();
}

void QEVSendNoticeViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Does nothing before the table is made, so an early resize does not create it.
    if (m_table)
        m_table->setGeometry(rect());
}

int QEVSendNoticeViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(std::size(kRows));
}

qreal QEVSendNoticeViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

QEVTableViewCell* QEVSendNoticeViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                     const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell();
    // A row outside the array gets a bare cell, so kRows is not read past its end.
    if (indexPath.row < 0 || indexPath.row >= int(std::size(kRows)))
        return cell;
    const Row& row = kRows[indexPath.row];
    auto* icon = new QEVImageView(cell->contentView());
    icon->setImage(QEVImages::named(QString::fromLatin1(row.icon)));
    // (44 - 24) / 2 leaves 10 above and below the icon.
    icon->setGeometry(10, (kRowHeight - 24) / 2, 24, 24);
    auto* label = new QLabel(QString::fromUtf8(row.title), cell->contentView());
    label->setFont(QEVAppStyle::boldSystemFont(16));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setGeometry(44, 0, QEVWindow::screenSize().width() - 54 - 20, kRowHeight);
    cell->setAccessoryType(QEVTableViewCell::Accessory::DisclosureIndicator);
    return cell;
}

void QEVSendNoticeViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                         const QEVIndexPath& indexPath)
{
    // Comes before the early return, so the row does not stay selected when there is no navigation
    // stack.
    tableView->deselectRowAtIndexPath(indexPath, false);
    QEVNavigationViewController* navigation = navigationController();
    if (!navigation)
        return;
    if (indexPath.row == 0) {
        navigation->pushViewController(new QEVMasterNoticeViewController(), true);
    } else if (indexPath.row == 1) {
        // The class notices use the notice draft, shared with the administrator composer.
        QEVSetting::sharedSetting()->setIsNoticeText(true);
        navigation->pushViewController(new QEVTeacherNoticeViewController(), true);
    }
}
