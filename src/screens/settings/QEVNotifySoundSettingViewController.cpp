/*
 * Offers the alert sounds as rows whose index is the stored sound id, so id 0 is the row labelled
 * 1. A tap moves the check mark between the two cells concerned without a reload, then stores the
 * id and plays the sound. Cells built later take their mark from the record.
 */
#include "screens/settings/QEVNotifySoundSettingViewController.h"

#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "ui/QEVSettingTitleOnlyCell.h"
#include "ui/QEVTableView.h"

#include <QLabel>

QEVNotifySoundSettingViewController::QEVNotifySoundSettingViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("提示音设置"));
}

void QEVNotifySoundSettingViewController::viewDidLoad()
{
    // Remembers the marked row so that the first tap can clear it.
    m_curentIndexPath = QEVIndexPath{0, int(QEVSetting::sharedSetting()->notifySoundId())};
    QEVTableViewController::viewDidLoad();
}

QEVTableViewCell* QEVNotifySoundSettingViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    auto* cell = new QEVSettingTitleOnlyCell;
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::Default);
    cell->titleLabel()->setText(QStringLiteral("铃声%1").arg(indexPath.row + 1));
    if (indexPath.row == QEVSetting::sharedSetting()->notifySoundId())
        cell->setAccessoryType(QEVTableViewCell::Accessory::Checkmark);
    return cell;
}

void QEVNotifySoundSettingViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                                  const QEVIndexPath& indexPath)
{
    // The old mark goes before the new one is set; in the reverse order, tapping the marked row
    // again would leave it unmarked. A row without a cell is skipped.
    if (QEVTableViewCell* old = tableView->cellForRowAtIndexPath(m_curentIndexPath))
        old->setAccessoryType(QEVTableViewCell::Accessory::None);
    m_curentIndexPath = indexPath;
    if (QEVTableViewCell* tapped = tableView->cellForRowAtIndexPath(indexPath))
        tapped->setAccessoryType(QEVTableViewCell::Accessory::Checkmark);
    QEVSetting::sharedSetting()->setNotifySoundId(indexPath.row);
    Utils::playSoundeffectWithSoundId(indexPath.row);
    tableView->deselectRowAtIndexPath(indexPath, true);
}
