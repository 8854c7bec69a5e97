/*
 * Shows two privacy switches and saves each flip at once. The member flags are a working copy:
 * they are read from the settings record, changed by a flip and sent together. The privacy
 * notification then writes them into the record, while a failure reads them back from it and
 * rebuilds the rows. The record therefore keeps its old values until the server has answered.
 */
#include "screens/settings/QEVPrivateViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingRequests.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "protocol/settings/QEVUserPrivacyProtocol.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/UtilsUI.h"

#include <QLabel>

QEVPrivateViewController::QEVPrivateViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("隐私"));
    QEVNotificationCenter::defaultCenter()->observe(QString::fromLatin1(QEVNotifyPrivacy), this,
                                                    [this](const QVariant&) { privateNotify(); });
    m_saveWait = new QEVReplyWait(this);
    connect(m_saveWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        // Not saved: the switches show what the server holds.
        if (!text.isEmpty())
            UtilsUI::showFailedWithMessage(text);
        // The flags must be restored before the reload, since the cells take their state from
        // them.
        readFlags();
        // A switch that failed at once is still sending its change.
        reloadTableLater();
    });
}

QEVPrivateViewController::~QEVPrivateViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVPrivateViewController::viewDidLoad()
{
    // Read before the table is loaded, because the handlers invert these flags and the rows
    // display them.
    readFlags();
    QEVTableViewController::viewDidLoad();
    table()->reloadData();
}

void QEVPrivateViewController::readFlags()
{
    // The record keeps signed bytes; any value but 0 is on.
    const QEVSetting* setting = QEVSetting::sharedSetting();
    m_bAddFriendCheck = setting->bAddFriendCheck() != 0;
    m_bSearchPhoneCheck = setting->bSearchPhoneCheck() != 0;
    m_bTeacherPhoneShow = setting->bTeacherPhoneShow() != 0;
}

QEVTableViewCell* QEVPrivateViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                  const QEVIndexPath& indexPath)
{
    auto* cell = new QEVSettingTitleSwitchCell;
    const bool friendRow = indexPath.row == 0;
    cell->titleLabel()->setText(friendRow ? QStringLiteral("加我为好友时需要手机验证")
                                          : QStringLiteral("可通过手机号搜索到我"));
    cell->aSwitch()->setChecked(friendRow ? m_bAddFriendCheck : m_bSearchPhoneCheck);
    // Connected after setChecked, so filling a cell does not count as a flip. The handlers invert
    // the member instead of reading the switch, which works because both start equal.
    connect(cell->aSwitch(), &QAbstractButton::toggled, this, [this, friendRow] {
        if (friendRow)
            toggleFriendCheck();
        else
            toggleSearchPhoneCheck();
    });
    return cell;
}

void QEVPrivateViewController::toggleFriendCheck()
{
    m_bAddFriendCheck = !m_bAddFriendCheck;
    goSave();
}

void QEVPrivateViewController::toggleSearchPhoneCheck()
{
    m_bSearchPhoneCheck = !m_bSearchPhoneCheck;
    goSave();
}

void QEVPrivateViewController::goSave()
{
    QEVUserPrivacyProtocol codec;
    codec.bAddFriendCheck = m_bAddFriendCheck;
    codec.bSearchPhoneCheck = m_bSearchPhoneCheck;
    // This flag has no row here; it goes along with the value read from the record, so that saving
    // the other two does not change it.
    codec.bTeacherPhoneShow = m_bTeacherPhoneShow;
    // The wait takes the request's result and reports a failure through its failed signal.
    m_saveWait->start(QEVMessageHandler::handler()->settingRequests().privacySetting(codec));
}

void QEVPrivateViewController::privateNotify()
{
    // The answer is in, so the wait ends before the record is updated.
    m_saveWait->finish();
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Flags are written back as plain 1 or 0: a stored -1 reads as on and returns as 1.
    setting->setBAddFriendCheck(m_bAddFriendCheck ? 1 : 0);
    setting->setBSearchPhoneCheck(m_bSearchPhoneCheck ? 1 : 0);
    setting->setBTeacherPhoneShow(m_bTeacherPhoneShow ? 1 : 0);
}
