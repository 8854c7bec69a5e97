#include "screens/settings/QEVUserChildViewController.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/settings/QEVModifySignViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVSettingTitleContentMultiSelectCell.h"
#include "ui/QEVSettingTitleContentVNetCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

namespace {

const QString kMottoTitle = QStringLiteral("成长宣言");
const QString kClassTitle = QStringLiteral("班级");

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

} // namespace

QEVUserChildViewController::QEVUserChildViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setTitle(setting->childName());
    m_classInfos = classRows(setting->childClassInfo());
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNotifyUserInfoUpdate1), this, [this](const QVariant& object) {
        const auto reply = object.value<std::shared_ptr<QEVUserInfoUpdateNewProtocol>>();
        modifyAvatarNotify(reply ? reply->avatarURL : QString());
    });
    center->observe(name(QEVNotifyUserInfoUpdateFailed), this,
                    [this](const QVariant& object) { modifyAvatarFailed(object.toString()); });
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
    QStringList rows = childClassInfo.split(QLatin1Char(','));
    for (QString& row : rows)
        row.replace(QLatin1Char('-'), QLatin1Char('\n'));
    return rows;
}

QEVUserInfoUpdateNewProtocol QEVUserChildViewController::avatarUpdateRequest(const QByteArray& webp)
{
    QEVUserInfoUpdateNewProtocol request;
    request.type = 1;
    request.filename = QStringLiteral("webp");
    request.content = webp;
    return request;
}

QWidget* QEVUserChildViewController::footerView()
{
    const int width = QEVWindow::screenSize().width();
    auto* footer = new QWidget;
    footer->resize(width, 120);
    auto* label = new QLabel(QStringLiteral("如信息有误，请联系学校管理员变更"), footer);
    label->setGeometry(40, 10, width - 80, 30);
    label->setFont(QEVAppStyle::systemFont(14));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    return footer;
}

void QEVUserChildViewController::reloadIfLoaded()
{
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
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto* cell = new QEVSettingTitleAvatarSelectCell;
        cell->titleLabel()->setText(QStringLiteral("头像"));
        QEVImageLoader::shared()->setImage(
            cell->avatarImageView(), Utils::smallAvatarURLFromURLString(setting->avatarURL()),
            QEVImages::named(QStringLiteral("Avatar_default_medium")));
        QPointer<QEVUserChildViewController> self(this);
        cell->setAvatarTapBlock([self](QEVImageView* view) {
            if (self)
                self->viewAvatar(QEVSetting::sharedSetting()->avatarURL(), view);
        });
        return cell;
    }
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
        cell->contentLabel()->setText(QStringLiteral("%1的家长").arg(setting->childName()));
        return cell;
    }
    if (indexPath.section == 1) {
        auto* cell = new QEVSettingTitleContentMultiSelectCell;
        cell->titleLabel()->setText(kMottoTitle);
        cell->contentLabel()->setText(setting->signature());
        return cell;
    }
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
        return indexPath.row == 0 ? QEVSettingTitleAvatarSelectCell::heightForCell() : 44;
    case 1:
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
    if (indexPath.section == 0 && indexPath.row == 0)
        changeAvatarInfo();
    else if (indexPath.section == 1)
        goModifySign();
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// ---- Avatar

void QEVUserChildViewController::viewAvatar(const QString& avatarURL, QEVImageView* fromImageView)
{
    auto photo = std::make_shared<QEVPhoto>();
    photo->fromImageView = fromImageView;
    if (!avatarURL.isEmpty())
        photo->imageURL = Utils::bigAvatarURLFromURLString(avatarURL);
    else
        photo->image = QEVImages::named(QStringLiteral("Avatar_default_small"));
    auto* browser = new QEVPhotoBrowserController(window());
    browser->setPhotos({photo});
    browser->setCurrentIndex(0);
    browser->show();
}

void QEVUserChildViewController::changeAvatarInfo()
{
    const bool camera = QEVImagePickerController::isCameraAvailable();
    QStringList buttons;
    if (camera)
        buttons << QStringLiteral("拍照");
    buttons << QStringLiteral("手机相册");
    auto* sheet =
        new QEVActionSheet(QStringLiteral("修改头像"), QStringLiteral("取消"), QString(), buttons);
    sheet->setTag(camera ? kSheetWithCamera : kSheetAlbumOnly);
    QPointer<QEVUserChildViewController> self(this);
    sheet->showInView(this, [self, sheet](int index) {
        if (self && index != sheet->cancelButtonIndex())
            self->actionSheetDidDismiss(sheet->tag(), index);
    });
    QEVPlatform::analytics()->event(QStringLiteral("event_set_avatar"));
}

void QEVUserChildViewController::actionSheetDidDismiss(int tag, int buttonIndex)
{
    if (tag == kSheetWithCamera && buttonIndex == 0)
        goCapture();
    else if ((tag == kSheetWithCamera && buttonIndex == 1)
             || (tag == kSheetAlbumOnly && buttonIndex == 0))
        goPhotoLibrary();
}

void QEVUserChildViewController::goCapture()
{
    openPicker(2);
}

void QEVUserChildViewController::goPhotoLibrary()
{
    openPicker(1);
}

void QEVUserChildViewController::openPicker(int sourceType)
{
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = sourceType;
    picker->allowsEditing = true;
    QPointer<QEVUserChildViewController> self(this);
    picker->selectedFinishBlock = [self](const QList<QImage>& images) {
        if (self && !images.isEmpty())
            self->sendAvatar(images.first());
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), this);
}

void QEVUserChildViewController::sendAvatar(const QImage& picture)
{
    QPointer<QEVUserChildViewController> self(this);
    QThreadPool::globalInstance()->start([self, picture] {
        const QString path = Utils::createImagePathForWebP();
        const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(picture);
        // The cache keeps the picture sent, under the name it was given.
        if (webp) {
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(*webp);
                file.commit();
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, webp] {
                if (!webp)
                    return; // nothing could be encoded: nothing is sent
                QEVMessageHandler::handler()->userInfoUpdate(avatarUpdateRequest(*webp));
                if (self)
                    self->m_imageName = Utils::fileNameByPath(path);
            },
            Qt::QueuedConnection);
    });
}

void QEVUserChildViewController::modifyAvatarNotify(const QString& avatarURL)
{
    if (m_imageName.isEmpty())
        return; // not this screen's change
    m_imageName.clear();
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (avatarURL.isEmpty()) {
        // The reply did not say where the picture lives: the profile will.
        setting->getUserInfo();
        return;
    }
    const QString old = setting->avatarURL();
    setting->setAvatarURL(avatarURL);
    if (old.isEmpty())
        QEVNotificationCenter::defaultCenter()->post(name(QEVNotifyUserInfoHasUpdated));
    reloadIfLoaded();
}

void QEVUserChildViewController::modifyAvatarFailed(const QString& text)
{
    if (m_imageName.isEmpty())
        return;
    m_imageName.clear();
    UtilsUI::showAlert(text.isEmpty() ? QStringLiteral("头像修改失败") : text);
}

// ---- Motto

void QEVUserChildViewController::goModifySign()
{
    auto* editor = new QEVModifySignViewController(QEVModifySignViewController::kGrowthMotto);
    pushWithBottomBarHidden(editor);
}
