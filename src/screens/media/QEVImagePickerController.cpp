/*
 * Opens one of five picture or video sources over a parent screen and gets the result to the block
 * the caller set. presentImagePickerInViewController stores the facade and calls open at once, so
 * sourceType must be set before presenting. Single pictures from the album or the camera run
 * through pickedImage, the optional square editor, processImage and deliverImages. The
 * multi-select picker and the crop screens are given copies of the blocks instead, and videos go
 * through encoding and a confirmation alert. Callbacks check that the facade still lives, because
 * presenting another one releases it.
 */
#include "screens/media/QEVImagePickerController.h"

#include "foundation/Utils.h"
#include "foundation/platform/QEVCamera.h"
#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPlatform.h"
#include "screens/media/QEVImagePickerAlbumsController.h"
#include "screens/media/QEVImagePickerCameraViewController.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerSettings.h"
#include "screens/media/QEVImagePickerStyle.h"
#include "screens/media/QEVImageSquareEditController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QImageReader>

namespace {

// Holds the current facade without owning it. The QPointer turns null when the facade is
// destroyed, so instance() cannot return a dangling pointer.
QPointer<QEVImagePickerController>& kept()
{
    static QPointer<QEVImagePickerController> picker;
    return picker;
}

void showNoCamera(const QString& message)
{
    auto* alert = new QEVAlertView(QStringLiteral("提示!"), message, QStringLiteral("确定"));
    alert->show();
}

QSizeF screenPixels()
{
    // The key window's own ratio is preferred; the general screen scale stands in while there is
    // no key window.
    const QWidget* window = QEVWindow::keyWindow();
    const qreal ratio = window ? window->devicePixelRatioF() : QEVWindow::screenScale();
    return QEVImagePickerController::defaultScaleAspectFitSize(QEVWindow::screenSize(), ratio);
}

} // namespace

QEVImagePickerController::QEVImagePickerController()
    : scaleAspectFitSize(screenPixels())
{
}

QEVImagePickerController::~QEVImagePickerController() = default;

QSizeF QEVImagePickerController::defaultScaleAspectFitSize(const QSizeF& screenPoints,
    qreal screenScale)
{
    // A screen of 1440 × 900 points at scale 2 gives a bound of 2880 × 1800 pixels.
    return screenPoints * screenScale;
}

bool QEVImagePickerController::togglePick(QStringList& picks, const QString& asset, bool checked,
                                          int limit, const SeletedLimitBlock& limitBlock)
{
    // Unticking succeeds even when the list is full, and an asset that is not in the list is
    // simply ignored.
    if (!checked) {
        picks.removeAll(asset);
        return true;
    }
    // With a limit of 9, the ninth tick is accepted and the tenth refused, leaving the list
    // unchanged. This test comes before the duplicate check, so with a full list an asset already
    // in it also gets false.
    if (picks.size() >= limit) {
        // The flag is a local variable: the limit block must write it before returning and must
        // not keep the pointer.
        bool showAlert = true;
        if (limitBlock)
            limitBlock(limit, &showAlert);
        if (showAlert)
            QEVImagePickerStyle::showMaxSeleteAlertWithCount(limit);
        return false;
    }
    if (!picks.contains(asset))
        picks.append(asset);
    return true;
}

QString QEVImagePickerController::videoSizeMessage(qint64 sizeKB)
{
    // 1023 is shown as 1023K, 1024 as 1.00M and 1536 as 1.50M.
    if (sizeKB <= 1023)
        return QStringLiteral("视频压缩后文件大小为%1K, 确定要发送吗？").arg(sizeKB);
    const float megabytes = float(sizeKB) * (1.0f / 1024.0f);
    return QStringLiteral("视频压缩后文件大小为%1M, 确定要发送吗？")
        .arg(double(megabytes), 0, 'f', 2);
}

bool QEVImagePickerController::isCameraAvailable()
{
    return QEVPlatform::camera()->isCameraAvailable();
}

bool QEVImagePickerController::isPhotosLibraryAvailable()
{
    return QEVPlatform::photoLibrary()->isSourceAvailable();
}

QEVImagePickerController* QEVImagePickerController::instance()
{
    return kept();
}

QEVImagePickerController* QEVImagePickerController::presentImagePickerInViewController(
    std::unique_ptr<QEVImagePickerController> picker, QEVViewController* parent)
{
    // A null picker changes nothing: the facade kept so far stays, and its source is not opened
    // again.
    if (!picker)
        return nullptr;
    // Released later, not now: the previous facade may be the one whose block is running.
    if (QEVImagePickerController* previous = kept())
        previous->deleteLater();
    // Ownership leaves the unique_ptr here. From now on the facade lives until the next
    // presentation passes it to deleteLater.
    QEVImagePickerController* current = picker.release();
    kept() = current;
    // The parent must be set before open(), because the sources present over it and give up when
    // it is null.
    current->m_parentController = parent;
    current->open();
    return current;
}

QString QEVImagePickerController::defaultCachePath()
{
    // Worked out on first read and then kept. A path given to setDefaultCachePath beforehand wins,
    // since the member is no longer empty.
    if (m_defaultCachePath.isEmpty())
        m_defaultCachePath = QEVImagePickerManager::defaultManager()->defaultCachePath();
    return m_defaultCachePath;
}

void QEVImagePickerController::open()
{
    switch (sourceType) {
    case 0:
        openMultiImagePicker();
        break;
    case 1:
        openAlbumImagePicker();
        break;
    case 2:
        openCameraImagePicker();
        break;
    case 3:
        openVideoImagePicker();
        break;
    case 4:
        openCustomCameraPicker();
        break;
    default:
        break;
    }
}

void QEVImagePickerController::openMultiImagePicker()
{
    // A missing photo library ends the call silently here, whereas the camera sources show an
    // alert when there is no camera.
    if (!isPhotosLibraryAvailable())
        return;
    QPointer<QEVImagePickerController> self = this;
    QEVImagePickerManager::defaultManager()->albumAuthorizationWithAvailableCompletion([self] {
        if (!self || !self->m_parentController)
            return;
        // The settings are filled after access is granted, so changes made to the facade while
        // waiting still count and later ones do not reach the open picker. The picker gets the
        // finish block and size bounds itself; processImage takes no part.
        QEVImagePickerSettings settings;
        settings.selectedFinishBlock = self->selectedFinishBlock;
        settings.seletedLimitBlock = self->seletedLimitBlock;
        settings.maxImageCount = self->maxImageCount;
        settings.scaleAspectFitSize = self->scaleAspectFitSize;
        settings.minScaleAspectFillSize = self->minScaleAspectFillSize;
        settings.scale = self->scale;
        QEVImagePickerAlbumsController::presentFrom(self->m_parentController, settings);
    });
}

void QEVImagePickerController::openAlbumImagePicker()
{
    if (!isPhotosLibraryAvailable())
        return;
    // Capturing this is enough, because pickOnePicture calls the function only while the facade
    // exists.
    pickOnePicture([this](const QImage& picture) { pickedImage(picture); });
}

void QEVImagePickerController::pickOnePicture(std::function<void(const QImage& picture)> picked)
{
    QPointer<QEVImagePickerController> self = this;
    QEVImagePickerManager::defaultManager()->albumAuthorizationWithAvailableCompletion(
        [self, picked = std::move(picked)] {
            // Checked after the access answer, which may come late: by then the facade may have
            // been replaced or the parent screen closed.
            if (!self || !self->m_parentController)
                return;
            QEVImagePickerController::presentSinglePictureAlbums(self->m_parentController,
                [self, picked](const QImage& picture) {
                    if (!self)
                        return;
                    // Unreadable files stop here, so the functions passed as picked need no null
                    // check of their own.
                    if (picture.isNull()) {
                        UtilsUI::showAlert(QStringLiteral("无法读取这张图片"));
                        return;
                    }
                    picked(picture);
                });
        });
}

void QEVImagePickerController::presentSinglePictureAlbums(QEVViewController* parent,
    std::function<void(const QImage& picture)> picked)
{
    // One picture as its file holds it: what becomes of it (square editing, the size rule, a
    // crop) is the caller's business.
    QEVImagePickerSettings settings;
    settings.maxImageCount = 1;
    settings.pickedAssetsBlock = [picked = std::move(picked)](const QStringList& assets) {
        // value(0) yields an empty path for an empty list, where at(0) would assert.
        QImageReader reader(assets.value(0));
        // Applies the orientation stored in the file; without it, photos taken with a turned phone
        // could come out sideways. The size check that follows comes before read(), so a picture
        // that is too large is never decoded.
        reader.setAutoTransform(true);
        // One too large to decode safely is a picture that cannot be read.
        const QImage picture =
            Utils::isDecodableSize(reader.size()) ? reader.read() : QImage();
        if (picked)
            picked(picture);
    };
    QEVImagePickerAlbumsController::presentFrom(parent, settings);
}

void QEVImagePickerController::openCameraImagePicker()
{
    if (!isCameraAvailable()) {
        showNoCamera(QStringLiteral("该设备不支持拍照功能!"));
        return;
    }
    QPointer<QEVImagePickerController> self = this;
    QEVImagePickerManager::defaultManager()->cameraAuthorizationWithAvailableCompletion([self] {
        if (!self || !self->m_parentController)
            return;
        QEVPlatform::camera()->takePicture(self->m_parentController,
            [self](const std::optional<QImage>& picture) {
                // A cancelled shot, a failed one and a null image all end silently, with the
                // parent left as it was.
                if (self && picture && !picture->isNull())
                    self->pickedImage(*picture);
            });
    });
}

void QEVImagePickerController::openVideoImagePicker()
{
    if (!isCameraAvailable()) {
        showNoCamera(QStringLiteral("该设备不支持摄像功能!"));
        return;
    }
    // encodeVideoWithURL is given no folder, so the manager has to know the cache path before a
    // recording comes back.
    QEVImagePickerManager::defaultManager()->setDefaultCachePath(defaultCachePath());
    QPointer<QEVImagePickerController> self = this;
    QEVImagePickerManager::defaultManager()->cameraAuthorizationWithAvailableCompletion([self] {
        if (!self || !self->m_parentController)
            return;
        QEVPlatform::camera()->recordVideo(self->m_parentController, self->videoMaximumDuration,
            [self](const QString& path) {
                // An empty path means there is no recording to process, so neither the wait
                // display nor the alert appears.
                if (self && !path.isEmpty())
                    self->processVideoWithURL(path);
            });
    });
}

void QEVImagePickerController::openCustomCameraPicker()
{
    if (!isCameraAvailable()) {
        // A desktop without a webcam still has the camera's album path: a picture she has goes
        // to the same crop screen and the same block.
        openCropAlbumPicker();
        return;
    }
    QPointer<QEVImagePickerController> self = this;
    QEVImagePickerManager::defaultManager()->cameraAuthorizationWithAvailableCompletion([self] {
        if (!self || !self->m_parentController)
            return;
        auto* camera = new QEVImagePickerCameraViewController();
        // The camera screen passes this block on to its crop screens. selectedFinishBlock and the
        // scaling in processImage are not used for this source.
        camera->cropFinishBlock = self->cropFinishBlock;
        self->m_parentController->presentViewController(new QEVNavigationViewController(camera),
            true);
    });
}

void QEVImagePickerController::openCropAlbumPicker()
{
    if (!isPhotosLibraryAvailable()) {
        showNoCamera(QStringLiteral("该设备不支持拍照功能!"));
        return;
    }
    // A cancel leaves the parent as it was.
    pickOnePicture([this](const QImage& picture) {
        // pickOnePicture checked the parent before opening the chooser, but the parent may have
        // gone while the chooser was open.
        if (!m_parentController)
            return;
        auto* crop = new QEVImagePickerCropPreviewViewController(
            picture, QEVImagePickerCropPreviewViewController::CropSource::Album);
        crop->cropFinishBlock = cropFinishBlock;
        // No camera to go back to: "重拍" chooses again from the album.
        QPointer<QEVImagePickerController> self = this;
        // A retake runs the whole function again, access check included, and a newly chosen
        // picture gets a new crop screen.
        crop->retakeBlock = [self] {
            if (self)
                self->openCropAlbumPicker();
        };
        auto* stack = new QEVNavigationViewController(crop);
        stack->setNavigationBarHidden(true, false);
        m_parentController->presentViewController(stack, true);
    });
}

void QEVImagePickerController::pickedImage(const QImage& image)
{
    // Without a receiver the work would be wasted, so not even the editor opens.
    if (!selectedFinishBlock)
        return;
    // The editor needs a parent to be presented over; when the parent is gone, the picture is
    // processed unedited.
    if (!allowsEditing || !m_parentController) {
        processImage(image);
        return;
    }
    QPointer<QEVImagePickerController> self = this;
    auto* editor = new QEVImageSquareEditController(image);
    // Choosing does not close the editor here. deliverImages does that through m_editor, so the
    // result block runs after the dismissal; cancelling closes the editor and delivers nothing.
    editor->chooseBlock = [self](const QImage& square) {
        if (self)
            self->processImage(square);
    };
    editor->cancelBlock = [self] {
        if (self && self->m_editor)
            self->m_editor->dismissViewController(true);
    };
    m_editor = editor;
    m_parentController->presentViewController(editor, true);
}

void QEVImagePickerController::processImage(const QImage& image)
{
    // Checked again because processImage is public and can be called without going through
    // pickedImage.
    if (!selectedFinishBlock)
        return;
    if (m_parentController)
        m_parentController->showWait();
    QImage scaled;
    // The lambda writes to a local variable by reference, so scaleImage must call it before
    // returning. If that call were ever deferred, scaled would still be null below and the
    // reference would dangle.
    QEVImagePickerManager::defaultManager()->scaleImage(image, minScaleAspectFillSize,
        scaleAspectFitSize, scale, [&scaled](const QImage& result) { scaled = result; });
    if (m_parentController)
        m_parentController->hideWait();
    if (scaled.isNull())
        return;
    deliverImages({scaled});
}

void QEVImagePickerController::deliverImages(const QList<QImage>& images)
{
    QPointer<QEVImagePickerController> self = this;
    // The block is looked up when the delivery runs, not now, and the pictures are dropped if the
    // facade has been destroyed by then. Both routes below use this same function.
    auto deliver = [self, images] {
        if (self && self->selectedFinishBlock)
            self->selectedFinishBlock(images);
    };
    if (m_editor) {
        m_editor->dismissViewController(true, deliver);
        return;
    }
    // The chooser has closed already; the block still runs after this call returns, as it
    // would after a dismissal.
    QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

void QEVImagePickerController::processVideoWithURL(const QString& path)
{
    if (m_parentController)
        m_parentController->showWait();
    QPointer<QEVImagePickerController> self = this;
    QEVImagePickerManager::defaultManager()->encodeVideoWithURL(path, this,
        [self](const QString& output, qint64 sizeKB, const QImage& thumbnail, int duration) {
            if (!self)
                return;
            // The wait display is ended before the result is examined, so a failed encoding does
            // not leave it on the parent.
            if (self->m_parentController)
                self->m_parentController->hideWait();
            // A size of -1 or an empty path marks a failed export, which ends without an alert.
            if (sizeKB == -1 || output.isEmpty())
                return;
            auto* alert = new QEVAlertView(QStringLiteral("提示"), videoSizeMessage(sizeKB),
                QStringLiteral("取消"), {QStringLiteral("发送")});
            // Index 1 stands for "发送"; any other answer leaves the exported video undelivered. The
            // block is tested only now, so it may be set while the alert is still open.
            alert->showWithCompletion([self, output, sizeKB, thumbnail, duration](int index) {
                if (self && index == 1 && self->pickVideoFinishBlock)
                    self->pickVideoFinishBlock(output, sizeKB, thumbnail, duration);
            });
        });
}
