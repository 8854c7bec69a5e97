/*
 * Leads to the sound screen and the period screen, and shows the current sound number in the first
 * row. Each section has one row, so the section alone decides what a cell shows and where a tap
 * goes. The sound number is read from the settings record and follows changes made on the pushed
 * screen.
 */
#include "screens/settings/QEVRecMsgNotifySettingViewController.h"

#include "model/QEVSetting.h"
#include "screens/settings/QEVMsgNotifyTimeIntevalViewController.h"
#include "screens/settings/QEVNotifySoundSettingViewController.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVTableView.h"

#include <QLabel>

QEVRecMsgNotifySettingViewController::QEVRecMsgNotifySettingViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("接收新消息提醒"));
    connect(QEVSetting::sharedSetting(), &QEVSetting::notifySoundIdChanged, this, [this] {
        // Before the view is loaded there is nothing to refresh; the cells read the record when
        // they are built.
        if (isViewLoaded())
            table()->reloadData();
    });
}

QEVTableViewCell* QEVRecMsgNotifySettingViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0) {
        auto* cell = new QEVSettingTitleContentSelectCell;
        cell->titleLabel()->setText(QStringLiteral("提示音设置"));
        // Ids count from 0 and the display from 1, so id 0 shows as 1.
        cell->contentLabel()->setText(
            QStringLiteral("提示音%1").arg(QEVSetting::sharedSetting()->notifySoundId() + 1));
        return cell;
    }
    auto* cell = new QEVSettingTitleSelectCell;
    cell->titleLabel()->setText(QStringLiteral("信息提醒时间段"));
    return cell;
}

void QEVRecMsgNotifySettingViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                                   const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0)
        pushWithBottomBarHidden(new QEVNotifySoundSettingViewController);
    else
        pushWithBottomBarHidden(new QEVMsgNotifyTimeIntevalViewController);
    tableView->deselectRowAtIndexPath(indexPath, true);
}
