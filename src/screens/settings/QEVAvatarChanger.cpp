/*
 * Takes a new avatar from camera or album to the server and applies the answer. The choice in the
 * sheet opens the picker, whose first picture goes to sendAvatar(); that encodes it on a pool
 * thread and returns to the main thread to send it. The answer comes back as a notification, or as
 * a failure from the reply wait. m_imageName ties the two halves together: it is set when a
 * request goes out and cleared by the first answer, and while it is empty both answer handlers do
 * nothing.
 */
#include "screens/settings/QEVAvatarChanger.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingRequests.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVViewController.h"
#include "ui/UtilsUI.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThreadPool>

namespace {

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

} // namespace

QEVAvatarChanger::QEVAvatarChanger(QEVViewController* host)
    : QObject(host)
    , m_host(host)
{
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNotifyUserInfoUpdate1), this, [this](const QVariant& object) {
        // A notification without a usable reply object is passed on as an empty address, which
        // makes modifyAvatarNotify() ask for the profile.
        const auto reply = object.value<std::shared_ptr<QEVUserInfoUpdateNewProtocol>>();
        modifyAvatarNotify(reply ? reply->avatarURL : QString());
    });
    center->observe(name(QEVNotifyUserInfoUpdateFailed), this,
                    [this](const QVariant& object) { modifyAvatarFailed(object.toString()); });
    // Not sent, or not answered: the parent hears why, as for a refusal.
    m_saveWait = new QEVReplyWait(this);
    connect(m_saveWait, &QEVReplyWait::failed, this, &QEVAvatarChanger::modifyAvatarFailed);
}

QEVAvatarChanger::~QEVAvatarChanger()
{
    // The callbacks hold a plain `this`, so they must be gone before the object is.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QEVUserInfoUpdateNewProtocol QEVAvatarChanger::avatarUpdateRequest(const QByteArray& webp)
{
    QEVUserInfoUpdateNewProtocol request;
    request.type = 1;
    request.filename = QStringLiteral("webp");
    request.content = webp;
    return request;
}

void QEVAvatarChanger::viewAvatar(QWidget* window, const QString& avatarURL,
                                  QEVImageView* fromImageView)
{
    auto photo = std::make_shared<QEVPhoto>();
    photo->fromImageView = fromImageView;
    // Only one source is filled in: the big picture's address, or the bundled default when there
    // is no address.
    if (!avatarURL.isEmpty())
        photo->imageURL = Utils::bigAvatarURLFromURLString(avatarURL);
    else
        photo->image = QEVImages::named(QStringLiteral("Avatar_default_small"));
    auto* browser = new QEVPhotoBrowserController(window);
    browser->setPhotos({photo});
    browser->setCurrentIndex(0);
    browser->show();
}

QEVTableViewCell* QEVAvatarChanger::avatarRow(QWidget* host, const QString& placeholder)
{
    auto* cell = new QEVSettingTitleAvatarSelectCell;
    cell->titleLabel()->setText(QStringLiteral("头像"));
    QEVImageLoader::shared()->setImage(
        cell->avatarImageView(),
        Utils::smallAvatarURLFromURLString(QEVSetting::sharedSetting()->avatarURL()),
        QEVImages::named(placeholder));
    // The cell may be tapped after the host has gone, so the host is checked first. The address is
    // read again at the tap, so a change made since the row was built is shown.
    QPointer<QWidget> alive(host);
    cell->setAvatarTapBlock([alive](QEVImageView* view) {
        if (alive)
            viewAvatar(alive->window(), QEVSetting::sharedSetting()->avatarURL(), view);
    });
    return cell;
}

void QEVAvatarChanger::changeAvatarInfo()
{
    if (!m_host)
        return;
    // The camera entry shifts the indexes: with it the album is button 1, without it button 0. The
    // tag set below tells actionSheetDidDismiss() which layout was shown.
    const bool camera = QEVImagePickerController::isCameraAvailable();
    QStringList buttons;
    if (camera)
        buttons << QStringLiteral("拍照");
    buttons << QStringLiteral("手机相册");
    auto* sheet =
        new QEVActionSheet(QStringLiteral("修改头像"), QStringLiteral("取消"), QString(), buttons);
    sheet->setTag(camera ? kSheetWithCamera : kSheetAlbumOnly);
    QPointer<QEVAvatarChanger> self(this);
    sheet->showInView(m_host, [self, sheet](int index) {
        // Cancel is filtered out here, so the handler receives real choices only.
        if (self && index != sheet->cancelButtonIndex())
            self->actionSheetDidDismiss(sheet->tag(), index);
    });
    QEVPlatform::analytics()->event(QStringLiteral("event_set_avatar"));
}

void QEVAvatarChanger::actionSheetDidDismiss(int tag, int buttonIndex)
{
    // With a camera, 0 is the camera and 1 the album; without one, 0 is the album. Any other pair
    // is ignored.
    if (tag == kSheetWithCamera && buttonIndex == 0)
        goCapture();
    else if ((tag == kSheetWithCamera && buttonIndex == 1)
             || (tag == kSheetAlbumOnly && buttonIndex == 0))
        goPhotoLibrary();
}

void QEVAvatarChanger::goCapture()
{
    openPicker(2);
}

void QEVAvatarChanger::goPhotoLibrary()
{
    openPicker(1);
}

void QEVAvatarChanger::openPicker(int sourceType)
{
    if (!m_host)
        return;
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = sourceType;
    picker->allowsEditing = true;
    QPointer<QEVAvatarChanger> self(this);
    // Closing the picker without a picture may give an empty list, which sends nothing; of several
    // pictures only the first is used.
    picker->selectedFinishBlock = [self](const QList<QImage>& images) {
        if (self && !images.isEmpty())
            self->sendAvatar(images.first());
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), m_host);
}

void QEVAvatarChanger::sendAvatar(const QImage& picture)
{
    QPointer<QEVAvatarChanger> self(this);
    // Encoding and the cache write run off the main thread. The worker only carries `self` along;
    // it is tested and used after the hop back.
    QThreadPool::globalInstance()->start([self, picture] {
        const QString path = Utils::createImagePathForWebP();
        const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(picture);
        // The cache keeps the picture sent, under the name it was given.
        if (webp)
            Utils::writePrivateFile(path, *webp);
        // The application object is the target, so the queued call runs on the main thread and
        // does not depend on this object being alive.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, webp] {
                if (!webp)
                    return; // nothing could be encoded: nothing is sent
                // Sent even when the screen has gone; only a live one records it.
                const quint64 ticket =
                    QEVMessageHandler::handler()->settingRequests().userInfoUpdate(avatarUpdateRequest(*webp));
                if (self) {
                    // The name is recorded before the wait starts: modifyAvatarFailed() ignores
                    // everything while it is empty, so a failure reported at once would otherwise
                    // be lost.
                    self->m_imageName = Utils::fileNameByPath(path);
                    self->m_saveWait->start(ticket);
                }
            },
            Qt::QueuedConnection);
    });
}

void QEVAvatarChanger::modifyAvatarNotify(const QString& avatarURL)
{
    if (m_imageName.isEmpty())
        return; // not this screen's change
    // Cleared first, so a repeated notification for the same change stops at the check above.
    m_imageName.clear();
    m_saveWait->finish();
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (avatarURL.isEmpty()) {
        // The reply did not say where the picture lives: the profile will.
        setting->getUserInfo();
        return;
    }
    // The old address has to be read before it is overwritten. Going from empty to an address
    // posts the profile notification and emits avatarChanged(); replacing one address by another
    // only emits the signal here.
    const QString old = setting->avatarURL();
    setting->setAvatarURL(avatarURL);
    if (old.isEmpty())
        QEVNotificationCenter::defaultCenter()->post(name(QEVNotifyUserInfoHasUpdated));
    Q_EMIT avatarChanged();
}

void QEVAvatarChanger::modifyAvatarFailed(const QString& text)
{
    // The first failure clears the name, so a second report for the same change raises no second
    // alert.
    if (m_imageName.isEmpty())
        return;
    m_imageName.clear();
    m_saveWait->finish();
    UtilsUI::showAlert(text.isEmpty() ? QStringLiteral("头像修改失败") : text);
}
