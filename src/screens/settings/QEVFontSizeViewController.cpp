#include "screens/settings/QEVFontSizeViewController.h"

#include "model/QEVSetting.h"
#include "screens/settings/QEVGeneralViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVSettingTitleOnlyCell.h"
#include "ui/QEVTableView.h"

#include <QLabel>

QEVFontSizeViewController::QEVFontSizeViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("字体大小"));
}

void QEVFontSizeViewController::viewDidLoad()
{
    m_curentIndexPath = QEVIndexPath{0, int(QEVSetting::sharedSetting()->fontSizeType())};
    QEVTableViewController::viewDidLoad();
}

QEVTableViewCell* QEVFontSizeViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                   const QEVIndexPath& indexPath)
{
    auto* cell = new QEVSettingTitleOnlyCell;
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::Default);
    cell->titleLabel()->setText(QEVGeneralViewController::fontSizeText(indexPath.row));
    // 14, 16 and 18 points, each row in the size it stands for.
    cell->titleLabel()->setFont(QEVAppStyle::systemFont(14 + 2 * indexPath.row));
    if (indexPath.row == QEVSetting::sharedSetting()->fontSizeType())
        cell->setAccessoryType(QEVTableViewCell::Accessory::Checkmark);
    return cell;
}

void QEVFontSizeViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                        const QEVIndexPath& indexPath)
{
    if (QEVTableViewCell* old = tableView->cellForRowAtIndexPath(m_curentIndexPath))
        old->setAccessoryType(QEVTableViewCell::Accessory::None);
    if (QEVTableViewCell* tapped = tableView->cellForRowAtIndexPath(indexPath))
        tapped->setAccessoryType(QEVTableViewCell::Accessory::Checkmark);
    m_curentIndexPath = indexPath;
    QEVSetting::sharedSetting()->setFontSizeType(indexPath.row);
    tableView->deselectRowAtIndexPath(indexPath, true);
}
