/*
 * Shows live camera frames under the mask view and sends each picture, whether shot or chosen from
 * the album, through pictureArrived to a crop screen pushed on the navigation stack. viewDidLoad
 * creates the two child views; viewWillAppear starts the camera and viewDidDisappear stops it, so
 * frames flow between those two calls. The overlay, camera and album callbacks hold weak pointers,
 * because they may run after the widget they refer to is gone.
 */
#include "screens/media/QEVImagePickerCameraViewController.h"

#include "foundation/platform/QEVCamera.h"
#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPlatform.h"
#include "screens/media/QEVImagePickerCameraMaskView.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"
#include "screens/media/QEVImagePickerManager.h"
#include "ui/QEVNavigationViewController.h"

#include <QPainter>

//! The whole camera picture fitted into the view, black where the aspect ratios differ.
class QEVImagePickerCameraViewController::PreviewView final : public QWidget {
public:
    using QWidget::QWidget;
    // QImage shares its data, so keeping the frame copies no pixels. update() only schedules a
    // repaint: when several frames arrive before the next paint, just the last one is drawn.
    void setFrame(const QImage& frame)
    {
        m_frame = frame;
        update();
    }
    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The fill comes first because it supplies the bars beside the picture and is all there is
        // to see before the first frame.
        painter.fillRect(rect(), Qt::black);
        if (m_frame.isNull())
            return;
        // The smaller of the two ratios wins: a 1920 × 1080 frame in an 800 × 600 view becomes 800
        // × 450, and centring it leaves 75 black above and below.
        const QSizeF shown = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), shown);
        target.moveCenter(QRectF(rect()).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_frame);
    }

private:
    QImage m_frame;
};

QEVImagePickerCameraViewController::QEVImagePickerCameraViewController(QWidget* parent)
    : QEVViewController(parent)
    , m_camera(QEVPlatform::camera())
{
}

QEVImagePickerCameraViewController::~QEVImagePickerCameraViewController()
{
    // The camera is held through a shared pointer, so dropping it here need not end it. This
    // covers a screen destroyed without viewDidDisappear having run.
    if (m_camera && m_camera->isRunning())
        m_camera->stop();
}

void QEVImagePickerCameraViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    cameraShowView();
    cameraMaskView();
}

QWidget* QEVImagePickerCameraViewController::cameraShowView()
{
    // Built on first use and then reused. lower() here and raise() on the mask keep the buttons
    // above the picture, whichever of the two is asked for first.
    if (!m_cameraShowView) {
        m_cameraShowView = new PreviewView(this);
        m_cameraShowView->setGeometry(rect());
        m_cameraShowView->lower();
        m_cameraShowView->show();
    }
    return m_cameraShowView;
}

QEVImagePickerCameraMaskView* QEVImagePickerCameraViewController::cameraMaskView()
{
    if (!m_cameraMaskView) {
        auto* mask = new QEVImagePickerCameraMaskView(this);
        mask->setGeometry(rect());
        QPointer<QEVImagePickerCameraViewController> self = this;
        mask->tapCancelBlock = [self] {
            if (self)
                self->cancel();
        };
        mask->tapCaptureBlock = [self] {
            if (self)
                self->takePhoto();
        };
        mask->tapAlbumBlock = [self] {
            if (self)
                self->openAlbumImagePicker();
        };
        mask->tapLightBlock = [self] {
            if (self)
                self->switchLight();
        };
        // The first look comes from the torch's real state; viewWillAppear sets it again after
        // starting the camera.
        mask->setFlashlightOn(isLightOn());
        mask->show();
        mask->raise();
        m_cameraMaskView = mask;
    }
    return m_cameraMaskView;
}

QImage QEVImagePickerCameraViewController::previewFrame() const
{
    return m_cameraShowView ? m_cameraShowView->frame() : QImage();
}

void QEVImagePickerCameraViewController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    // Repeated at each appearance, so a bar shown by another screen of the stack does not stay
    // visible over the camera.
    if (QEVNavigationViewController* stack = navigationController())
        stack->setNavigationBarHidden(true, false);
    // The frame callback needs only the preview, so it holds that weakly, and a frame arriving
    // after the preview is destroyed is dropped.
    QPointer<PreviewView> preview = m_cameraShowView;
    m_camera->start(this, [preview](const QImage& frame) {
        if (preview)
            preview->setFrame(frame);
    });
    if (m_camera->isContinuousFocusSupported())
        m_camera->setContinuousFocus();
    // A torch is only known once the camera runs.
    if (m_cameraMaskView)
        m_cameraMaskView->setFlashlightOn(isLightOn());
}

void QEVImagePickerCameraViewController::viewDidDisappear(bool animated)
{
    QEVViewController::viewDidDisappear(animated);
    m_camera->stop();
}

void QEVImagePickerCameraViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // No layout manages the two views, so they are resized by hand. Either may still be null when
    // a resize arrives before viewDidLoad.
    if (m_cameraShowView)
        m_cameraShowView->setGeometry(rect());
    if (m_cameraMaskView)
        m_cameraMaskView->setGeometry(rect());
}

void QEVImagePickerCameraViewController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void QEVImagePickerCameraViewController::takePhoto()
{
    QPointer<QEVImagePickerCameraViewController> self = this;
    // An empty optional and a null image differ: the first is ignored, the second goes on to
    // pictureArrived, which shows the error message.
    m_camera->takePicture(this, [self](const std::optional<QImage>& picture) {
        // Nothing came back (cancelled or a failed shot): the camera stays as it was.
        if (self && picture)
            self->pictureArrived(*picture, true);
    });
}

void QEVImagePickerCameraViewController::switchLight()
{
    if (!m_camera->hasTorch())
        return;
    m_camera->setTorchMode(isLightOn() ? QEVCamera::TorchMode::Off : QEVCamera::TorchMode::On);
    // The state is read back from the camera, not assumed, so the button stays true if the mode
    // did not change.
    cameraMaskView()->setFlashlightOn(isLightOn());
}

bool QEVImagePickerCameraViewController::isLightOn() const
{
    return m_camera->hasTorch() && m_camera->torchMode() == QEVCamera::TorchMode::On;
}

void QEVImagePickerCameraViewController::openAlbumImagePicker()
{
    if (!QEVPlatform::photoLibrary()->isSourceAvailable())
        return;
    QPointer<QEVImagePickerCameraViewController> self = this;
    QEVImagePickerManager::defaultManager()->albumAuthorizationWithAvailableCompletion([self] {
        if (!self)
            return;
        // Cancelled: back to the camera, which kept running.
        QEVImagePickerController::presentSinglePictureAlbums(self, [self](const QImage& picture) {
            if (self)
                self->pictureArrived(picture, false);
        });
    });
}

void QEVImagePickerCameraViewController::pictureArrived(const QImage& picture, bool shot)
{
    // The camera screen stays as it is after the message, so another shot or album choice can
    // follow.
    if (picture.isNull()) {
        showErrorMessage(QStringLiteral("无法读取这张图片"));
        return;
    }
    openCropViewWithImage(picture, shot);
}

void QEVImagePickerCameraViewController::openCropViewWithImage(const QImage& image, bool shot)
{
    QEVNavigationViewController* stack = navigationController();
    // A second still arriving while a crop screen shows is dropped: one crop screen at a time.
    if (!stack || stack->topViewController() != this)
        return;
    // Only the camera's still was taken with the phone turned; the album's picture is seen as
    // it is.
    auto* crop = new QEVImagePickerCropPreviewViewController(image,
        shot ? QEVImagePickerCropPreviewViewController::CropSource::LandscapeShot
             : QEVImagePickerCropPreviewViewController::CropSource::Album);
    // The block is copied, so replacing cropFinishBlock later does not reach a crop screen that is
    // already open.
    crop->cropFinishBlock = cropFinishBlock;
    stack->pushViewController(crop, false);
}

void QEVImagePickerCameraViewController::cancel()
{
    dismissViewController(true);
}
