#include "screens/settings/QEVGeneralViewController.h"

#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "screens/settings/QEVFontSizeViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVSettingCell.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QPointer>

namespace {

constexpr int kResetAlertTag = 1001;

} // namespace

QEVGeneralViewController::QEVGeneralViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("通用"));
    // The size row follows a choice made on the size screen.
    connect(QEVSetting::sharedSetting(), &QEVSetting::fontSizeTypeChanged, this, [this] {
        if (isViewLoaded())
            table()->reloadData();
    });
}

void QEVGeneralViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table()->setTitleMargin(&QEVSettingCell::sideMargin);
}

QString QEVGeneralViewController::fontSizeText(qint64 fontSizeType)
{
    if (fontSizeType == 2)
        return QStringLiteral("大字体");
    if (fontSizeType == 1)
        return QStringLiteral("中字体");
    return QStringLiteral("小字体");
}

int QEVGeneralViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    return section == 0 ? 2 : 1;
}

QEVTableViewCell* QEVGeneralViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                  const QEVIndexPath& indexPath)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto* cell = new QEVSettingTitleSwitchCell;
        cell->titleLabel()->setText(QStringLiteral("听筒模式"));
        cell->aSwitch()->setChecked(!setting->isSpeakerMode());
        connect(cell->aSwitch(), &QAbstractButton::toggled, this, [this] { toggleSwitch(); });
        return cell;
    }
    if (indexPath.section == 0) {
        auto* cell = new QEVSettingTitleContentSelectCell;
        cell->titleLabel()->setText(QStringLiteral("字体大小"));
        cell->contentLabel()->setText(fontSizeText(setting->fontSizeType()));
        return cell;
    }
    auto* cell = new QEVSettingTitleSelectCell;
    cell->titleLabel()->setText(QStringLiteral("重置软件"));
    return cell;
}

QString QEVGeneralViewController::titleForFooterInSection(QEVTableView*, int section)
{
    return section == 1 ? QStringLiteral("若发现软件数据错误或莫名退出，请尝试“重置软件”。")
                        : QString();
}

void QEVGeneralViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                       const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0 && indexPath.row == 1)
        pushWithBottomBarHidden(new QEVFontSizeViewController);
    else if (indexPath.section == 1)
        queryResetAllSettings();
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QEVGeneralViewController::toggleSwitch()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setIsSpeakerMode(!setting->isSpeakerMode());
}

void QEVGeneralViewController::queryResetAllSettings()
{
    auto* alert = new QEVAlertView(QStringLiteral("重要提示"),
                                   QStringLiteral("本操作将注销登录并进行云同步（消息、联系人），是否继续重置？"),
                                   QStringLiteral("取消"), {QStringLiteral("确认")});
    alert->setTag(kResetAlertTag);
    alert->showWithCompletion([](int index) {
        if (index == 1)
            goResetAllSettings();
    });
}

void QEVGeneralViewController::goResetAllSettings()
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    store.releasePublicDB();
    QEVSetting::sharedSetting()->logout();
    Utils::clearAllSqlite();
    // Anything that opened the shared database again during sign-out holds a deleted file now;
    // the next sign-in must write its history into a new one.
    store.releasePublicDB();
}
