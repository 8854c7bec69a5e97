// The landscape camera and its crop screen: the geometry and picture steps as tables, then the
// screens offscreen with QTest input and the recording camera.
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "screens/media/ImagePickerTestSupport.h"

#include "foundation/FalenConfig.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/media/QEVImagePickerCameraMaskView.h"
#include "screens/media/QEVImagePickerCameraViewController.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVImagePickerCropMath.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"
#include "screens/media/QEVImagePickerManager.h"
#include "support/WindowPointer.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVViewController.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

using namespace QEVImagePickerCrop;
using falen::test::ManualAnimations;

namespace {

QString rectText(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Four coloured quarters, so a turn's direction shows in the corners.
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

} // namespace

// Geometry and pictures ---------------------------------------------------------------------------

TEST(QEVImagePickerCropMath, PictureFitAndInitialRectangle)
{
    // The working area of a 375 × 667 screen.
    const QRectF content = cropContentFrame({375, 667});
    ASSERT_EQ(content, QRectF(25, 25, 325, 537));
    const struct {
        QSizeF picture;
        QRectF frame;
        qreal scale;
        QRectF crop;
    } cases[] = {
        // Wide: fitted to the width; half its width, its full height.
        {{400, 200}, {0, 187.25, 325, 162.5}, 400.0 / 325, {81.25, 187.25, 162.5, 162.5}},
        // Square and smaller than the area: shown at its own size, scale 1.
        {{200, 200}, {62.5, 168.5, 200, 200}, 1, {112.5, 168.5, 100, 200}},
        // Tall: half the width, three quarters of the height.
        {{200, 400}, {62.5, 68.5, 200, 400}, 1, {112.5, 118.5, 100, 300}},
        {{1000, 2000}, {28.25, 0, 268.5, 537}, 1000.0 / 268.5, {95.375, 67.125, 134.25, 402.75}},
    };
    for (const auto& c : cases) {
        const QRectF frame = fittedImageFrame(content.size(), c.picture);
        EXPECT_EQ(frame, c.frame) << qPrintable(rectText(frame));
        EXPECT_DOUBLE_EQ(imageScale(c.picture, frame), c.scale);
        EXPECT_EQ(initialCropRect(frame, c.picture), c.crop)
            << qPrintable(rectText(initialCropRect(frame, c.picture)));
    }
    // At scale 1 the cut is the displayed rectangle's values as pixels.
    EXPECT_EQ(cropAreaInImage({112.5, 168.5, 100, 200}, {62.5, 168.5, 200, 200}, 1),
        QRectF(50, 0, 100, 200));
    EXPECT_EQ(cropAreaInImage({95.375, 67.125, 134.25, 402.75}, {28.25, 0, 268.5, 537},
                  1000.0 / 268.5),
        QRectF(250, 250, 500, 1500));
}

TEST(QEVImagePickerCropMath, DragsStopAtTheMinimumAndThePicture)
{
    const QRectF limits(0, 0, 300, 200);
    const QRectF crop(100, 50, 100, 100);
    const struct {
        CropHandle handle;
        QPointF delta;
        QRectF expected;
    } cases[] = {
        // The top-left corner stops 15 points from the bottom-right one, and at the picture.
        {CropHandle::TopLeft, {500, 500}, {185, 135, 15, 15}},
        {CropHandle::TopLeft, {-500, -500}, {0, 0, 200, 150}},
        {CropHandle::TopLeft, {10, -20}, {110, 30, 90, 120}},
        {CropHandle::BottomRight, {-500, -500}, {100, 50, 15, 15}},
        {CropHandle::BottomRight, {500, 500}, {100, 50, 200, 150}},
        {CropHandle::TopRight, {30, -10}, {100, 40, 130, 110}},
        {CropHandle::BottomLeft, {-30, 10}, {70, 50, 130, 110}},
        // Edges move one axis only.
        {CropHandle::Left, {-30, 40}, {70, 50, 130, 100}},
        {CropHandle::Right, {500, 40}, {100, 50, 200, 100}},
        {CropHandle::Top, {40, 500}, {100, 135, 100, 15}},
        {CropHandle::Bottom, {25, 30}, {100, 50, 100, 130}},
        // The whole rectangle keeps its size and stops at the picture's edges.
        {CropHandle::Rect, {10, 10}, {110, 60, 100, 100}},
        {CropHandle::Rect, {500, -500}, {200, 0, 100, 100}},
        {CropHandle::Rect, {-500, 500}, {0, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        const QRectF moved = dragCrop(c.handle, crop, limits, c.delta);
        EXPECT_EQ(moved, c.expected) << int(c.handle) << " " << qPrintable(rectText(moved));
    }
    // Corners lie on the corners, edges stop 20 points short of them.
    EXPECT_EQ(handleFrame(CropHandle::TopLeft, crop), QRectF(80, 30, 40, 40));
    EXPECT_EQ(handleFrame(CropHandle::Left, crop), QRectF(80, 70, 40, 60));
    EXPECT_EQ(handleFrame(CropHandle::Bottom, crop), QRectF(120, 130, 60, 40));
}

TEST(QEVImagePickerCropMath, TurnsCutsAndTheFitToTheScreen)
{
    const QImage original = quarters({7, 4});
    const QRgb red = QColor(Qt::red).rgb();
    // Clockwise, the top-left quarter goes to the top right; counter-clockwise to the bottom
    // left; a half turn to the bottom right; any other code copies.
    const QImage clockwise = rotatedImage(original, 3);
    EXPECT_EQ(clockwise.size(), QSize(4, 7));
    EXPECT_EQ(clockwise.pixel(3, 0), red);
    const QImage counter = rotatedImage(original, 2);
    EXPECT_EQ(counter.size(), QSize(4, 7));
    EXPECT_EQ(counter.pixel(0, 6), red);
    EXPECT_EQ(rotatedImage(original, 1).pixel(6, 3), red);
    EXPECT_EQ(rotatedImage(original, 0), original);
    // Four turns give back the picture, pixel for pixel.
    QImage turned = original;
    for (int i = 0; i < 4; ++i)
        turned = rotatedImage(turned, 3);
    EXPECT_EQ(turned.convertToFormat(original.format()), original);

    // Turns that only count cut the same pixels as turns that move them, whatever the count.
    QImage moved = quarters({9, 5});
    TurnedPicture counted(moved);
    for (int turns = 0; turns < 5; ++turns) {
        SCOPED_TRACE(turns);
        EXPECT_EQ(counted.size(), moved.size());
        for (const QRectF area : {QRectF(1, 2, 3, 2), QRectF(0, 0, 9, 9), QRectF(-2, 1, 4, 30)}) {
            EXPECT_EQ(counted.cut(area), croppedImage(moved, area));
            EXPECT_EQ(counted.cut(area, 3), rotatedImage(croppedImage(moved, area), 2));
        }
        EXPECT_EQ(counted.image(), moved);
        moved = rotatedImage(moved, 3);
        counted.turnClockwise();
    }

    // A 1000 × 2000 cut of a landscape shot on a 320 × 568 screen of scale 2: turned to
    // 2000 × 1000, then s = min(640 / 2000, 1136 / 1000) = 0.32. The album's picture is not
    // turned: s = min(640 / 1000, 1136 / 2000) = 0.568.
    const QImage photo = quarters({1200, 2400});
    const QImage finished =
        finishedCrop(photo, {100, 200, 1000, 2000}, {320, 568}, 2, CropSource::LandscapeShot);
    EXPECT_EQ(finished.size(), QSize(640, 320));
    EXPECT_EQ(finished.devicePixelRatio(), 1.0);
    const QImage album =
        finishedCrop(photo, {100, 200, 1000, 2000}, {320, 568}, 2, CropSource::Album);
    EXPECT_EQ(album.size(), QSize(568, 1136));
    EXPECT_EQ(album.pixel(5, 5), red);
    // A cut reaching past the picture keeps inside it; a small one is never enlarged.
    EXPECT_EQ(croppedImage(photo, {1100, 2300, 300, 300}).size(), QSize(100, 100));
    EXPECT_EQ(fittedToScreen(quarters({300, 200}), {320, 568}, 2).size(), QSize(300, 200));
    EXPECT_TRUE(
        finishedCrop(QImage(), {0, 0, 10, 10}, {320, 568}, 2, CropSource::LandscapeShot).isNull());
}

TEST(QEVImagePickerCropMath, TheOverlayIsTurnedAndHitTestedThroughOneTransform)
{
    for (const QSizeF screen : {QSizeF(320, 568), QSizeF(375, 667)}) {
        const QTransform turned = turnedPanelTransform(screen);
        const QSizeF overlay = screen.transposed();
        // The overlay's top-left corner lands at the screen's top right, its top edge along the
        // right edge.
        EXPECT_EQ(turned.map(QPointF(0, 0)), QPointF(screen.width(), 0));
        EXPECT_EQ(turned.map(QPointF(overlay.width(), 0)),
            QPointF(screen.width(), screen.height()));
        for (MaskElement element : {MaskElement::Capture, MaskElement::Cancel, MaskElement::Grid,
                 MaskElement::Light, MaskElement::Album}) {
            const QPointF tap = turned.map(maskElementFrame(element, overlay).center());
            EXPECT_EQ(maskElementAt(tap, screen), element) << int(element);
        }
        // The capture button's frame is centred on the overlay's height, 45 points in from
        // its right edge: on screen, 45 points from the bottom and halfway across.
        const QPointF capture =
            turned.map(maskElementFrame(MaskElement::Capture, overlay).center());
        EXPECT_EQ(capture, QPointF(screen.width() / 2, screen.height() - 45));
        EXPECT_EQ(maskElementAt(QPointF(screen.width() / 2, screen.height() / 2), screen),
            MaskElement::None);
    }
}

// Screens -----------------------------------------------------------------------------------------

class QEVImagePickerCameraTest : public ImagePickerPresenterTest {
protected:
    //! Opens source 4 of the facade over the presenter, delivering into `delivered`.
    void openSourceFour()
    {
        auto picker = std::make_unique<QEVImagePickerController>();
        picker->sourceType = 4;
        picker->cropFinishBlock = [this](const QImage& image) {
            delivered << image;
            stackOpenAtDelivery = presenter->presentedViewController() != nullptr;
        };
        QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
    }
    //! Opens the landscape camera through the facade and waits until it shows.
    QEVImagePickerCameraViewController* openCamera()
    {
        openSourceFour();
        if (!QTest::qWaitFor([this] { return camera() != nullptr; }, 5000))
            return nullptr;
        ManualAnimations::runPending();
        QCoreApplication::processEvents();
        return camera();
    }
    QEVNavigationViewController* stack() const
    {
        return qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
    }
    QEVImagePickerCameraViewController* camera() const
    {
        return stack() ? qobject_cast<QEVImagePickerCameraViewController*>(
                   stack()->viewControllers().value(0))
                       : nullptr;
    }
    QEVImagePickerCropPreviewViewController* crop() const
    {
        return stack() ? qobject_cast<QEVImagePickerCropPreviewViewController*>(
                   stack()->topViewController())
                       : nullptr;
    }
    void tapMask(int button)
    {
        QEVImagePickerCameraMaskView* mask = camera()->cameraMaskView();
        QTest::mouseClick(mask, Qt::LeftButton, {}, mask->buttonCentre(button));
    }
    void tapFooter(int button)
    {
        QEVImagePickerTurnedPanel* footer = crop()->footerView();
        QTest::mouseClick(footer, Qt::LeftButton, {}, footer->buttonCentre(button));
    }
    //! The crop screen's finish, and a wait for what it delivers; false when nothing comes.
    bool finishCrop()
    {
        tapFooter(2);
        return QTest::qWaitFor([this] {
            ManualAnimations::runPending();
            return !delivered.isEmpty();
        }, 5000);
    }
    //! Shoots with the fake camera and waits for the crop screen.
    QEVImagePickerCropPreviewViewController* shoot(const QImage& picture)
    {
        tapMask(camera()->cameraMaskView()->cameraBtn());
        if (!platform.camera->finish(picture))
            return nullptr;
        ManualAnimations::runPending();
        QCoreApplication::processEvents();
        return crop();
    }
    //! A finger dragging a handle's area from its centre by `delta`. The area follows the
    //! finger, so each step is placed from the working area, not from the moving handle.
    void dragHandle(CropHandle handle, QPoint delta)
    {
        QWidget* area = crop()->touchView(handle);
        QWidget* content = crop()->contentView();
        const QPoint from = area->mapTo(content, area->rect().center());
        QTest::mousePress(area, Qt::LeftButton, {}, area->mapFrom(content, from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(area, area->mapFrom(content, from + delta * i / 4));
        QTest::mouseRelease(area, Qt::LeftButton, {}, area->mapFrom(content, from + delta));
    }

    QEVRecordingPlatform platform;
    QList<QImage> delivered;
    bool stackOpenAtDelivery = true;
};

TEST_F(QEVImagePickerCameraTest, TheOverlayRunsTheCameraTogglesTheGridAndTheTorch)
{
    platform.camera->torch = true;
    platform.camera->focusSupported = true;
    QEVImagePickerCameraViewController* screen = openCamera();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(stack()->isNavigationBarHidden());
    EXPECT_TRUE(platform.camera->isRunning());
    EXPECT_TRUE(platform.camera->continuousFocus);
    ASSERT_TRUE(platform.camera->deliverPreviewFrame(quarters({640, 480})));
    EXPECT_EQ(screen->previewFrame().size(), QSize(640, 480));

    QEVImagePickerCameraMaskView* mask = screen->cameraMaskView();
    EXPECT_EQ(mask->geometry(), screen->rect());
    const QString bundle = QStringLiteral("QEVImagePicker.bundle/");
    EXPECT_FALSE(mask->isGridHidden());
    screenshot(QStringLiteral("camera-overlay-grid.png"));
    tapMask(mask->girdBtn());
    EXPECT_TRUE(mask->isGridHidden());
    EXPECT_EQ(mask->buttonImage(mask->girdBtn()), bundle + QStringLiteral("QEVImagePickerGridOff"));
    tapMask(mask->girdBtn());
    EXPECT_FALSE(mask->isGridHidden());
    EXPECT_EQ(mask->buttonImage(mask->girdBtn()), bundle + QStringLiteral("QEVImagePickerGridOn"));

    // An unlit torch is lit and a lit one put out; the button follows.
    const QString lightOff = bundle + QStringLiteral("QEVImagePickerFlashlightOff");
    const QString lightOn = bundle + QStringLiteral("QEVImagePickerFlashlightOn");
    EXPECT_EQ(mask->buttonImage(mask->lightBtn()), lightOff);
    tapMask(mask->lightBtn());
    EXPECT_EQ(platform.camera->torchMode(), QEVCamera::TorchMode::On);
    EXPECT_TRUE(mask->flashlightOn());
    EXPECT_EQ(mask->buttonImage(mask->lightBtn()), lightOn);
    tapMask(mask->lightBtn());
    EXPECT_EQ(platform.camera->torchMode(), QEVCamera::TorchMode::Off);
    EXPECT_EQ(mask->buttonImage(mask->lightBtn()), lightOff);

    // Without a torch the button does nothing.
    platform.camera->torch = false;
    tapMask(mask->lightBtn());
    EXPECT_EQ(platform.camera->torchMode(), QEVCamera::TorchMode::Off);
    EXPECT_FALSE(mask->flashlightOn());
    EXPECT_EQ(mask->buttonImage(mask->lightBtn()), lightOff);

    // Close: the stack goes, the camera stops and nothing is delivered.
    tapMask(mask->cancelBtn());
    ManualAnimations::runPending();
    falen::test::flushDeletes();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_FALSE(platform.camera->isRunning());
    EXPECT_EQ(platform.camera->shotsRequested, 0);
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(QEVImagePickerCameraTest, ShotCropTurnAndFinishDeliverOnePictureAfterTheStackClosed)
{
    ASSERT_NE(openCamera(), nullptr);
    QEVImagePickerCropPreviewViewController* screen = shoot(quarters({1200, 800}));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(platform.camera->isRunning());
    // 1200 × 800 in the 325 × 537 area: 325 × 216.67, the rectangle half as wide, as high.
    EXPECT_DOUBLE_EQ(screen->imageScale(), 1200.0 / 325);
    const QRectF start = screen->cropRect();
    EXPECT_DOUBLE_EQ(start.width(), 162.5);
    EXPECT_DOUBLE_EQ(start.height(), screen->imageFrame().height());

    // The left edge moves point1 and point2 in x only.
    dragHandle(CropHandle::Left, {-20, 30});
    EXPECT_EQ(screen->cropRect(), start.adjusted(-20, 0, 0, 0));
    EXPECT_EQ(screen->markerCentre(1), start.topLeft() + QPointF(-20, 0));
    EXPECT_EQ(screen->markerCentre(2), start.bottomLeft() + QPointF(-20, 0));
    // The bottom edge moves point4 and point2 in y only (here up, as the picture ends below).
    const QRectF afterLeft = screen->cropRect();
    dragHandle(CropHandle::Bottom, {15, -40});
    EXPECT_EQ(screen->cropRect(), afterLeft.adjusted(0, 0, 0, -40));
    EXPECT_EQ(screen->markerCentre(4), afterLeft.bottomRight() + QPointF(0, -40));
    EXPECT_EQ(screen->markerCentre(2), afterLeft.bottomLeft() + QPointF(0, -40));

    // "旋转": a quarter turn clockwise and the rectangle afresh, for a tall picture now.
    tapFooter(0);
    EXPECT_EQ(screen->picture().size(), QSize(800, 1200));
    EXPECT_EQ(screen->imageFrame(), QRectF(0, 24.75, 325, 487.5));
    EXPECT_EQ(screen->cropRect(), QRectF(81.25, 85.6875, 162.5, 365.625));
    screenshot(QStringLiteral("camera-crop-turned.png"));

    // Finish: the cut of 400 × 900 pixels, turned to 900 × 400, fitted to the 375-point
    // screen.
    ASSERT_TRUE(finishCrop());
    falen::test::flushDeletes();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.at(0).size(), QSize(375, 167));
    EXPECT_FALSE(stackOpenAtDelivery);
    // The cut came from the picture's middle and was turned back: red (the picture's first
    // quarter, turned to the top right) now lies at the left of the delivered top half.
    EXPECT_EQ(QColor(delivered.at(0).pixel(5, 5)), QColor(Qt::red));
    ManualAnimations::runPending();
    EXPECT_EQ(delivered.size(), 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(QEVImagePickerCameraTest, OneHandleAtATimeAndRetakeRunsTheCameraAgain)
{
    ASSERT_NE(openCamera(), nullptr);
    QEVImagePickerCropPreviewViewController* first = shoot(quarters({400, 400}));
    ASSERT_NE(first, nullptr);
    const QRectF start = first->cropRect();

    // While the top-left corner is held, a second touch on the right edge moves nothing.
    QWidget* corner = first->touchView(CropHandle::TopLeft);
    QWidget* right = first->touchView(CropHandle::Right);
    const QPoint c = corner->rect().center();
    QTest::mousePress(corner, Qt::LeftButton, {}, c);
    EXPECT_FALSE(right->isEnabled());
    EXPECT_FALSE(first->touchView(CropHandle::Rect)->isEnabled());
    QTest::mousePress(right, Qt::LeftButton, {}, right->rect().center());
    QTest::mouseMove(right, right->rect().center() + QPoint(-50, 0));
    QTest::mouseRelease(right, Qt::LeftButton, {}, right->rect().center() + QPoint(-50, 0));
    EXPECT_EQ(first->cropRect(), start);
    QTest::mousePress(corner, Qt::LeftButton, {}, c);
    QTest::mouseMove(corner, c + QPoint(10, 20));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, c + QPoint(10, 20));
    EXPECT_EQ(first->cropRect(), start.adjusted(10, 20, 0, 0));
    EXPECT_TRUE(right->isEnabled());

    // The rectangle itself moves whole and stops at the picture's edge.
    dragHandle(CropHandle::Rect, {-400, 0});
    EXPECT_EQ(first->cropRect().left(), first->imageFrame().left());
    EXPECT_EQ(first->cropRect().size(), start.adjusted(10, 20, 0, 0).size());

    // "重拍": back to a running camera; a second shot opens a fresh crop screen with the same
    // block.
    QPointer<QEVImagePickerCropPreviewViewController> dropped = first;
    tapFooter(1);
    ManualAnimations::runPending();
    falen::test::flushDeletes();
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(stack()->topViewController(), camera());
    EXPECT_TRUE(platform.camera->isRunning());
    QEVImagePickerCropPreviewViewController* second = shoot(quarters({300, 600}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->picture().size(), QSize(300, 600));
    ASSERT_TRUE(finishCrop());
    EXPECT_EQ(delivered.size(), 1);
}

TEST_F(QEVImagePickerCameraTest, AlbumPickOrCancelAndUnreadablePictures)
{
    const QString broken = QDir(root.path()).filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString good = QDir(root.path()).filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(quarters({500, 300}).save(good));
    platform.photoLibrary->albumList = {{QStringLiteral("相机胶卷"), root.path(), {broken, good}}};
    QEVImagePickerCameraViewController* screen = openCamera();
    ASSERT_NE(screen, nullptr);
    QEVImagePickerCameraMaskView* mask = screen->cameraMaskView();
    falen::test::WindowPointer finger(window.get());
    const auto albumPicker = [screen] {
        return qobject_cast<QEVNavigationViewController*>(screen->presentedViewController());
    };

    // The album button opens the album picker; cancelling it returns to the running camera.
    tapMask(mask->albumBtn());
    QEVImagePickerThumbController* grid = falen::test::presentedPickerGrid(screen);
    ASSERT_NE(grid, nullptr);
    QWidget* cancel = grid->navigationController()->navigationBar()->rightWidget();
    ASSERT_NE(cancel, nullptr);
    finger.tap(cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        return albumPicker() == nullptr;
    }, 5000));
    EXPECT_EQ(stack()->topViewController(), screen);
    EXPECT_TRUE(platform.camera->isRunning());

    // A picture that cannot be read opens nothing and says so.
    tapMask(mask->albumBtn());
    ASSERT_TRUE(falen::test::pickPicture(screen, broken));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        return !screen->findChildren<QEVProgressHUD*>().isEmpty();
    }, 5000));
    EXPECT_EQ(stack()->topViewController(), screen);

    // The same for an empty still; a failed shot (nothing) leaves the camera as it was.
    tapMask(mask->cameraBtn());
    ASSERT_TRUE(platform.camera->finish(QImage()));
    tapMask(mask->cameraBtn());
    ASSERT_TRUE(platform.camera->finish(std::nullopt));
    EXPECT_EQ(stack()->topViewController(), screen);

    // A picked picture opens its crop screen at its own size, and goes as that screen shows it:
    // the rectangle's 250 × 300 pixels, not turned as a landscape shot is.
    tapMask(mask->albumBtn());
    ASSERT_TRUE(falen::test::pickPicture(screen, good));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        return crop() != nullptr;
    }, 5000));
    EXPECT_EQ(crop()->picture().size(), QSize(500, 300));
    EXPECT_FALSE(platform.camera->isRunning());
    ASSERT_TRUE(finishCrop());
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.at(0).size(), QSize(250, 300));
    EXPECT_EQ(QColor(delivered.at(0).pixel(5, 5)), QColor(Qt::red));
}

// Without a camera the facade takes the camera's album path: the album picker, a picked picture
// to the crop screen, its finish to the block once the stack closed; "重拍" chooses again from the
// album, and a cancelled album delivers nothing. Without an album either, it says why.
TEST_F(QEVImagePickerCameraTest, WithoutACameraAPictureFromTheAlbumGoesToTheCrop)
{
    platform.camera->available = false;
    const QString page = QDir(root.path()).filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(quarters({600, 400}).save(page));
    platform.photoLibrary->albumList = {{QStringLiteral("相机胶卷"), root.path(), {page}}};
    const auto cropShows = [this] {
        return QTest::qWaitFor([this] {
            ManualAnimations::runPending();
            return crop() != nullptr && crop()->isVisible();
        }, 5000);
    };

    openSourceFour();
    QEVImagePickerThumbController* grid = falen::test::presentedPickerGrid(presenter);
    ASSERT_NE(grid, nullptr);
    falen::test::WindowPointer(window.get())
        .tap(grid->navigationController()->navigationBar()->rightWidget());
    ASSERT_TRUE(QTest::qWaitFor([this] {
        ManualAnimations::runPending();
        return presenter->presentedViewController() == nullptr;
    }, 5000));

    openSourceFour();
    ASSERT_TRUE(falen::test::pickPicture(presenter, page));
    ASSERT_TRUE(cropShows());
    EXPECT_EQ(crop()->picture().size(), QSize(600, 400));
    tapFooter(1);
    ASSERT_TRUE(falen::test::pickPicture(presenter, page));
    ASSERT_TRUE(cropShows());
    ASSERT_TRUE(finishCrop());
    falen::test::flushDeletes();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_FALSE(stackOpenAtDelivery);
    EXPECT_EQ(platform.camera->starts, 0);
    // What the crop screen showed, the way up it showed it: the rectangle of half the width.
    EXPECT_EQ(delivered.at(0).size(), QSize(300, 400));
    EXPECT_EQ(QColor(delivered.at(0).pixel(5, 5)), QColor(Qt::red));

    platform.photoLibrary->available = false;
    openSourceFour();
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->title(), QStringLiteral("提示!"));
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(), QStringLiteral("该设备不支持拍照功能!"));
    QEVAlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0);
    falen::test::flushDeletes();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}
