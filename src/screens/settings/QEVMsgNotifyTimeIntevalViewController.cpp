/*
 * Edits the reminder period straight in the shared settings record, which the table callbacks read
 * afresh, so the screen holds no copy of its own. The switch and the time picker write the record
 * at once and then have the table rebuilt from it. Sending is a separate step tied to leaving: the
 * back button and a removal from the navigation stack both end in sendPeriodOnce, where m_sent
 * lets the first one through. All packing and unpacking of the period is left to
 * QEVNotifyTimeMath.
 */
#include "screens/settings/QEVMsgNotifyTimeIntevalViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingRequests.h"
#include "model/QEVSetting.h"
#include "screens/settings/QEVNotifyTimeMath.h"
#include "ui/QEVDatePickerSheet.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingCell.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleOnlyCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace Period = QEVNotifyTimeMath;

namespace {

qint64 notifyTime()
{
    return QEVSetting::sharedSetting()->notifyTime();
}

} // namespace

QEVMsgNotifyTimeIntevalViewController::QEVMsgNotifyTimeIntevalViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("信息提醒时间段"));
}

void QEVMsgNotifyTimeIntevalViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table()->setTitleMargin(&QEVSettingCell::sideMargin);
}

int QEVMsgNotifyTimeIntevalViewController::numberOfSectionsInTableView(QEVTableView*)
{
    // The window rows exist only while a window is set, so a toggle changes the number of sections
    // and needs a full reload, not an update of single cells.
    return Period::isAllDay(notifyTime()) ? 1 : 2;
}

int QEVMsgNotifyTimeIntevalViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    return section == 0 ? 1 : 3;
}

QEVTableViewCell* QEVMsgNotifyTimeIntevalViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    const qint64 period = notifyTime();
    if (indexPath.section == 0) {
        auto* cell = new QEVSettingTitleSwitchCell;
        cell->titleLabel()->setText(QStringLiteral("全天提醒"));
        // The state is set before the signal is connected. The other way round, filling the cell
        // with a checked switch would emit toggled and flip the stored period.
        cell->aSwitch()->setChecked(Period::isAllDay(period));
        connect(cell->aSwitch(), &QAbstractButton::toggled, this, [this] { toggleSwitch(); });
        return cell;
    }
    if (indexPath.row == 0) {
        auto* cell = new QEVSettingTitleOnlyCell;
        cell->titleLabel()->setText(QStringLiteral("分时段提醒"));
        return cell;
    }
    auto* cell = new QEVSettingTitleContentSelectCell;
    const bool start = indexPath.row == 1;
    cell->titleLabel()->setText(start ? QStringLiteral("开始时间") : QStringLiteral("结束时间"));
    cell->contentLabel()->setText(start ? Period::startText(period) : Period::endText(period));
    return cell;
}

QString QEVMsgNotifyTimeIntevalViewController::titleForFooterInSection(QEVTableView*, int)
{
    // The section can be ignored: this text appears only in all-day mode, when there is a single
    // section.
    return Period::isAllDay(notifyTime()) ? QStringLiteral("关闭全天提醒后，消息只在设定时间内提醒。")
                                          : QString();
}

void QEVMsgNotifyTimeIntevalViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                                    const QEVIndexPath& indexPath)
{
    // Row 0 of the window section is a mere heading; rows 1 and 2 are the start and the end.
    if (indexPath.section == 1 && (indexPath.row == 1 || indexPath.row == 2))
        showDatePicker(indexPath.row);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QEVMsgNotifyTimeIntevalViewController::toggleSwitch()
{
    QEVSetting::sharedSetting()->setNotifyTime(Period::toggled(notifyTime()));
    // The call comes from inside the switch's own toggled signal, so the reload that replaces its
    // cell has to wait until the signal is done.
    reloadTableLater();
}

void QEVMsgNotifyTimeIntevalViewController::showDatePicker(int row)
{
    const Period::PickedSide side = row == 1 ? Period::PickedSide::Start : Period::PickedSide::End;
    // The bounds are taken once, when the sheet opens. With 08:00-20:00, row 1 opens at 08:00 with
    // 20:00 as its maximum and no minimum. A side without a valid time leaves its setter uncalled.
    const Period::PickerSetup setup = Period::pickerSetup(notifyTime(), side);
    auto* sheet = new QEVDatePickerSheet(QEVDatePicker::Mode::Time);
    if (setup.date)
        sheet->setDate(*setup.date);
    if (setup.minimumDate)
        sheet->setMinDate(*setup.minimumDate);
    if (setup.maximumDate)
        sheet->setMaxDate(*setup.maximumDate);
    // The sheet may outlive the screen; a time confirmed after that is dropped without touching
    // the record.
    QPointer<QEVMsgNotifyTimeIntevalViewController> self = this;
    sheet->setDateBlock([self, side](const QDateTime& picked) {
        if (!self)
            return;
        // The pick is merged into the period as it stands at confirmation, not the one read when
        // the sheet opened.
        QEVSetting::sharedSetting()->setNotifyTime(Period::applyPicked(notifyTime(), side, picked));
        self->table()->reloadData();
    });
    m_sheet = sheet;
    sheet->show();
}

void QEVMsgNotifyTimeIntevalViewController::sendPeriodOnce()
{
    // goBack sends before the screen is popped, and viewWillDisappear can then find it off the
    // stack and call again.
    if (m_sent)
        return;
    m_sent = true;
    // Kept in the settings record until the service gives it back: a period that waits for the
    // next sign-in (or could not go at all) is said to be saved then.
    QEVMessageHandler* connection = QEVMessageHandler::handler();
    const bool connected = connection->isConnected();
    // The request stands on the left of the || so that it is made without a connection too;
    // swapping the operands would skip it.
    if (!connection->settingRequests().setNoticeTimeSetting() || !connected)
        UtilsUI::showFailedWithMessage(QString::fromUtf8(kKeptText));
}

void QEVMsgNotifyTimeIntevalViewController::goBack()
{
    sendPeriodOnce();
    QEVTableViewController::goBack();
}

void QEVMsgNotifyTimeIntevalViewController::viewWillDisappear(bool animated)
{
    QEVTableViewController::viewWillDisappear(animated);
    // Off the stack (the swipe back pops without goBack), not merely covered.
    QEVNavigationViewController* nav = navigationController();
    // A screen merely covered by another is still in the stack and sends nothing yet.
    if (nav && !nav->viewControllers().contains(this))
        sendPeriodOnce();
}
