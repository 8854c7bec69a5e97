/*
 * Shows a parent the child's account in three sections: avatar, name and identity; the growth
 * motto; and one row per class. Cells read the shared settings record as they are built, and the
 * record's change signals reload the table, so edits made elsewhere appear without being passed
 * here. The class rows are the exception, being split once in the constructor and kept. Everything
 * about the avatar is handed to one QEVAvatarChanger, which holds the state of a running change.
 */
#include "screens/settings/QEVUserChildViewController.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "screens/settings/QEVAvatarChanger.h"
#include "screens/settings/QEVModifySignViewController.h"
#include "screens/settings/QEVTeachInfoViewController.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVSettingTitleContentMultiSelectCell.h"
#include "ui/QEVSettingTitleContentVNetCell.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace {

// Both titles are used twice, in the cell and in its height calculation; a shared constant keeps
// the measured text equal to the shown one.
const QString kMottoTitle = QStringLiteral("成长宣言");
const QString kClassTitle = QStringLiteral("班级");

} // namespace

QEVUserChildViewController::QEVUserChildViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_avatarChanger(new QEVAvatarChanger(this))
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setTitle(setting->childName());
    // numberOfRowsInSection, the class cells and their heights all use this kept list, so they
    // cannot disagree about the number of rows.
    m_classInfos = classRows(setting->childClassInfo());
    connect(m_avatarChanger, &QEVAvatarChanger::avatarChanged, this,
            &QEVUserChildViewController::reloadIfLoaded);
    // The braced list compiles as long as these signals have one and the same member pointer type;
    // a signal with other parameters needs its own connect.
    for (auto changed : {&QEVSetting::avatarURLChanged, &QEVSetting::childNameChanged,
                         &QEVSetting::childSexChanged, &QEVSetting::birthdayChanged,
                         &QEVSetting::signatureChanged})
        connect(setting, changed, this, &QEVUserChildViewController::reloadIfLoaded);
}

QEVUserChildViewController::~QEVUserChildViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QStringList QEVUserChildViewController::classRows(const QString& childClassInfo)
{
    // For example "三年级-1班,四年级-2班" gives two rows, the first showing "三年级" above "1班". Splitting an
    // empty text yields one empty string, not an empty list.
    QStringList rows = childClassInfo.split(QLatin1Char(','));
    for (QString& row : rows)
        row.replace(QLatin1Char('-'), QLatin1Char('\n'));
    return rows;
}

QEVUserInfoUpdateNewProtocol QEVUserChildViewController::avatarUpdateRequest(const QByteArray& webp)
{
    return QEVAvatarChanger::avatarUpdateRequest(webp);
}

QWidget* QEVUserChildViewController::footerView()
{
    return QEVTeachInfoViewController::schoolRecordsFooter();
}

void QEVUserChildViewController::reloadIfLoaded()
{
    // The signals are connected in the constructor and can arrive before the table exists.
    // Skipping the reload loses nothing, as the cells read the record when they are built.
    if (isViewLoaded())
        table()->reloadData();
}

// ---- Table

int QEVUserChildViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    switch (section) {
    case 0:
        return 3;
    case 1:
        return 1;
    case 2:
        return int(m_classInfos.size());
    default:
        return 0;
    }
}

QEVTableViewCell* QEVUserChildViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                    const QEVIndexPath& indexPath)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // The avatar row is built by the changer's static helper, which the user's own information
    // screen uses too, with a different default picture name.
    if (indexPath.section == 0 && indexPath.row == 0)
        return QEVAvatarChanger::avatarRow(this, QStringLiteral("Avatar_default_medium"));
    if (indexPath.section == 0 && indexPath.row == 1) {
        auto* cell = new QEVSettingTitleContentVNetCell;
        cell->titleLabel()->setText(QStringLiteral("名字"));
        cell->contentLabel()->setText(setting->childName());
        cell->setIsShowVNet(setting->vNet());
        return cell;
    }
    if (indexPath.section == 0 && indexPath.row == 2) {
        auto* cell = new QEVSettingTitleContentCell;
        cell->titleLabel()->setText(QStringLiteral("我的身份"));
        // The identity is not stored as such but derived from the child's name, so
        // childNameChanged has to refresh this row as well as the one above.
        cell->contentLabel()->setText(QStringLiteral("%1的家长").arg(setting->childName()));
        return cell;
    }
    if (indexPath.section == 1) {
        auto* cell = new QEVSettingTitleContentMultiSelectCell;
        cell->titleLabel()->setText(kMottoTitle);
        cell->contentLabel()->setText(setting->signature());
        return cell;
    }
    // What is left is section 2. value() returns an empty text for a row out of range instead of
    // asserting.
    auto* cell = new QEVSettingTitleContentMultiCell;
    cell->titleLabel()->setText(kClassTitle);
    cell->contentLabel()->setText(m_classInfos.value(indexPath.row));
    return cell;
}

qreal QEVUserChildViewController::heightForRowAtIndexPath(QEVTableView*,
                                                          const QEVIndexPath& indexPath)
{
    switch (indexPath.section) {
    case 0:
        // Name and identity rows have the fixed height 44; the avatar cell states its own.
        return indexPath.row == 0 ? QEVSettingTitleAvatarSelectCell::heightForCell() : 44;
    case 1:
        // Has to be given the same title and text as the cell in section 1, since the height
        // depends on how the motto wraps.
        return QEVSettingTitleContentMultiSelectCell::heightForCell(
            kMottoTitle, QEVSetting::sharedSetting()->signature());
    default:
        return QEVSettingTitleContentMultiCell::heightForCell(kClassTitle,
                                                              m_classInfos.value(indexPath.row));
    }
}

void QEVUserChildViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                         const QEVIndexPath& indexPath)
{
    // Name, identity and class rows have no branch here: they cannot be edited on this screen, and
    // a tap is just deselected.
    if (indexPath.section == 0 && indexPath.row == 0)
        changeAvatarInfo();
    else if (indexPath.section == 1)
        goModifySign();
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// ---- Avatar

void QEVUserChildViewController::viewAvatar(const QString& avatarURL, QEVImageView* fromImageView)
{
    QEVAvatarChanger::viewAvatar(window(), avatarURL, fromImageView);
}

void QEVUserChildViewController::changeAvatarInfo()
{
    // This and the following avatar methods forward to the same changer, so the sheet's answer,
    // the chosen picture and imageName() concern one and the same change.
    m_avatarChanger->changeAvatarInfo();
}

void QEVUserChildViewController::actionSheetDidDismiss(int tag, int buttonIndex)
{
    m_avatarChanger->actionSheetDidDismiss(tag, buttonIndex);
}

void QEVUserChildViewController::goCapture()
{
    m_avatarChanger->goCapture();
}

void QEVUserChildViewController::goPhotoLibrary()
{
    m_avatarChanger->goPhotoLibrary();
}

void QEVUserChildViewController::sendAvatar(const QImage& picture)
{
    m_avatarChanger->sendAvatar(picture);
}

QString QEVUserChildViewController::imageName() const
{
    return m_avatarChanger->imageName();
}

// ---- Motto

void QEVUserChildViewController::goModifySign()
{
    // Nothing is handed back from the editor here; a new motto reaches the table through the
    // record's signatureChanged signal.
    auto* editor = new QEVModifySignViewController(QEVModifySignViewController::kGrowthMotto);
    pushWithBottomBarHidden(editor);
}
