/*
 * Shows the user's own data from the settings record and sends changes of sex and birthday to the
 * server. Such a change is first kept in m_sex or m_date, then sent under m_saveWait; the
 * confirming notification ends the wait, and its handler copies the kept value into the record.
 * The record's change signals in turn reload the table. Avatar, name, signature and teaching
 * information are left to the avatar changer and to screens of their own.
 */
#include "screens/settings/QEVUserInfoViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingRequests.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "screens/settings/QEVAvatarChanger.h"
#include "screens/settings/QEVModifyNameViewController.h"
#include "screens/settings/QEVModifySignViewController.h"
#include "screens/settings/QEVTeachInfoViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVDatePickerSheet.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVSettingTitleContentMultiSelectCell.h"
#include "ui/QEVSettingTitleContentVNetCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QPointer>

namespace {

// Shared by the signature cell and its height calculation, which have to work on the same title.
const QString kSignTitle = QStringLiteral("个性签名");

// The notification names are plain C strings, while the center is given QString names.
QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

} // namespace

QEVUserInfoViewController::QEVUserInfoViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_avatarChanger(new QEVAvatarChanger(this))
{
    setTitle(QStringLiteral("我的信息"));
    // The callbacks hold a bare this, which is why the destructor has to remove them. They look up
    // m_saveWait when a notification arrives, so it may be created a few lines further down,
    // provided none is posted in between.
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNotifyUserInfoUpdate3), this,
                    [this](const QVariant&) { modifyBrithdayNofify(); });
    center->observe(name(QEVNotifyUserInfoUpdate4), this,
                    [this](const QVariant&) { modifySexNofify(); });
    // A refusal ends the wait and leaves the record untouched, so the table goes on showing the
    // old value.
    center->observe(name(QEVNotifyUserInfoUpdateFailed), this,
                    [this](const QVariant&) { m_saveWait->finish(); });
    m_saveWait = new QEVReplyWait(this);
    // A failure that comes without a text is passed over, so that no empty message is shown.
    connect(m_saveWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        if (!text.isEmpty())
            showErrorMessage(text);
    });
    connect(m_avatarChanger, &QEVAvatarChanger::avatarChanged, this,
            &QEVUserInfoViewController::reloadIfLoaded);
    QEVSetting* setting = QEVSetting::sharedSetting();
    // All signals in the list must have the same member pointer type for the loop to compile.
    for (auto changed : {&QEVSetting::userNameChanged, &QEVSetting::sexChanged,
                         &QEVSetting::signatureChanged, &QEVSetting::birthdayChanged,
                         &QEVSetting::avatarURLChanged})
        connect(setting, changed, this, &QEVUserInfoViewController::reloadIfLoaded);
}

QEVUserInfoViewController::~QEVUserInfoViewController()
{
    // Without this the center could still call the lambdas registered in the constructor, with a
    // pointer to a deleted screen.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVUserInfoViewController::reloadIfLoaded()
{
    // A signal may come before the view is loaded; there is no table to refresh then, and later
    // cells read the current record anyway.
    if (isViewLoaded())
        table()->reloadData();
}

int QEVUserInfoViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    return section == 0 ? 2 : 1;
}

QEVTableViewCell* QEVUserInfoViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                   const QEVIndexPath& indexPath)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Tested before the plain section check below, which then stands for the name row.
    if (indexPath.section == 0 && indexPath.row == 0)
        return QEVAvatarChanger::avatarRow(this, QStringLiteral("Avatar_default_small"));
    if (indexPath.section == 0) {
        auto* cell = new QEVSettingTitleContentVNetCell;
        cell->titleLabel()->setText(QStringLiteral("名字"));
        cell->contentLabel()->setText(setting->userName());
        if (setting->vNet())
            cell->setIsShowVNet(true);
        return cell;
    }
    if (indexPath.section == 1) {
        auto* cell = new QEVSettingTitleSelectCell;
        cell->titleLabel()->setText(QStringLiteral("教学信息"));
        return cell;
    }
    // Reached for section 2, the signature; its height is measured from the same title and text in
    // heightForRowAtIndexPath.
    auto* cell = new QEVSettingTitleContentMultiSelectCell;
    cell->titleLabel()->setText(kSignTitle);
    cell->contentLabel()->setText(setting->signature());
    return cell;
}

qreal QEVUserInfoViewController::heightForRowAtIndexPath(QEVTableView*,
                                                         const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0 && indexPath.row == 0)
        return QEVSettingTitleAvatarSelectCell::heightForCell();
    if (indexPath.section == 2)
        return QEVSettingTitleContentMultiSelectCell::heightForCell(
            kSignTitle, QEVSetting::sharedSetting()->signature());
    return 44;
}

void QEVUserInfoViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                        const QEVIndexPath& indexPath)
{
    // The order matters: the avatar is tested first, so the second branch means the name, and the
    // last one means the signature.
    if (indexPath.section == 0 && indexPath.row == 0)
        goModifyAvatar();
    else if (indexPath.section == 0)
        goModifyName();
    else if (indexPath.section == 1)
        goTeachInfoPage();
    else
        goModifySign();
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QEVUserInfoViewController::goModifyAvatar()
{
    m_avatarChanger->changeAvatarInfo();
}

void QEVUserInfoViewController::goModifyName()
{
    pushWithBottomBarHidden(new QEVModifyNameViewController);
}

void QEVUserInfoViewController::goTeachInfoPage()
{
    pushWithBottomBarHidden(new QEVTeachInfoViewController);
}

void QEVUserInfoViewController::goModifySign()
{
    pushWithBottomBarHidden(
        new QEVModifySignViewController(QEVModifySignViewController::kGrowthMotto));
}

void QEVUserInfoViewController::goModifySex()
{
    auto* sheet = new QEVActionSheet(QStringLiteral("选择性别"), QStringLiteral("取消"), QString(),
                                     {QStringLiteral("男"), QStringLiteral("女")});
    sheet->setTag(kSexSheetTag);
    QPointer<QEVUserInfoViewController> self(this);
    // Runs when the sheet is answered, by which time the screen may be gone. Any index other than
    // the two choices, such as that of the cancel button, sends nothing.
    sheet->showInView(this, [self](int index) {
        if (!self || (index != 0 && index != 1))
            return;
        // Index 0 ("男") becomes 1 and index 1 ("女") becomes 2, which leaves 0 free to mean that
        // nothing was sent. The value is stored before sending because the confirmation handler
        // ignores the notification's data and takes the sex from here.
        self->m_sex = qint8(index + 1);
        self->m_saveWait->start(QEVMessageHandler::handler()->settingRequests().userInfoUpdateSex(self->m_sex));
    });
}

void QEVUserInfoViewController::goModifyBrithday()
{
    // One reading of the clock serves as both the fallback date and the upper limit, so the
    // fallback cannot lie past the limit.
    const QDateTime now = QEVClock::now();
    const QDateTime birthday = QEVSetting::sharedSetting()->birthday();
    auto* sheet = new QEVDatePickerSheet(QEVDatePicker::Mode::Date);
    sheet->setDate(birthday.isValid() ? birthday : now);
    sheet->setMaxDate(now);
    QPointer<QEVUserInfoViewController> self(this);
    sheet->setDateBlock([self](const QDateTime& date) {
        if (!self)
            return;
        // Kept for modifyBrithdayNofify, which writes this date to the record once the server has
        // confirmed; until then the record holds the old birthday.
        self->m_date = date;
        self->m_saveWait->start(QEVMessageHandler::handler()->settingRequests().userInfoUpdateBrithday(
            Utils::stringFromDate(date, QStringLiteral("yyyy-MM-dd"))));
    });
    sheet->show();
}

void QEVUserInfoViewController::modifyBrithdayNofify()
{
    m_saveWait->finish();
    // Only a birthday this screen sent: another screen's confirmation must not clear it.
    if (m_date.isValid())
        QEVSetting::sharedSetting()->setBirthday(m_date);
}

void QEVUserInfoViewController::modifySexNofify()
{
    m_saveWait->finish();
    // With 0, no sex was sent from this screen, and writing it would replace the record's value
    // with a meaningless one.
    if (m_sex != 0)
        QEVSetting::sharedSetting()->setSex(m_sex);
}
