#pragma once

#include "screens/media/QEVImagePickerCropMath.h"
#include "ui/QEVViewController.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <array>
#include <functional>

class QEVImagePickerTurnedPanel;

//! The camera's crop screen: the picture on black with a free crop rectangle resized by eight
//! handles or moved whole, a turned bar with "旋转", "重拍" and finish. Finishing closes the
//! camera's stack, then hands the rectangle's pixels, fitted to the screen, to cropFinishBlock
//! once: a landscape shot's turned a quarter turn counter-clockwise, an album picture's as shown.
class QEVImagePickerCropPreviewViewController : public QEVViewController {
    Q_OBJECT
public:
    using CropFinishBlock = std::function<void(const QImage& image)>;
    using CropHandle = QEVImagePickerCrop::CropHandle;
    enum class DragPhase { Began, Changed, Ended, Cancelled };

    using CropSource = QEVImagePickerCrop::CropSource;

    QEVImagePickerCropPreviewViewController(const QImage& image, CropSource source,
        QWidget* parent = nullptr);
    ~QEVImagePickerCropPreviewViewController() override;

    CropFinishBlock cropFinishBlock;
    //! Where no camera lies below (a picture from the album on a desktop without one): "重拍"
    //! closes this screen's stack, then runs this to choose again. Unset: back to the camera.
    std::function<void()> retakeBlock;

    //! The working picture: upright from load on, with the turns made since.
    const QEVImagePickerCrop::TurnedPicture& picture() const { return m_picture; }
    //! Picture pixels per displayed point.
    qreal imageScale() const { return m_imageScale; }
    //! The displayed picture and the crop rectangle, in the working area's coordinates.
    QRectF imageFrame() const { return m_imageFrame; }
    QRectF cropRect() const { return m_cropRect; }
    //! Centres of the corner markers 1 to 4: top-left, bottom-left, top-right, bottom-right.
    QPointF markerCentre(int index) const;

    QWidget* contentView() const { return m_contentView; }
    QEVImagePickerTurnedPanel* footerView() const;
    //! The drag area of a handle, or the rectangle itself for CropHandle::Rect.
    QWidget* touchView(CropHandle handle) const;

    //! Shows the picture fitted into the working area and puts the rectangle at its start.
    void loadImage();
    //! A quarter turn clockwise; the rectangle starts afresh.
    void rotateImage();
    //! Back to the camera (or, without one, retakeBlock); the picture is dropped.
    void retake();
    void finishCrop();
    QRectF cropAreaInImage() const;

    //! One phase of a drag on a handle or the rectangle, `point` in the working area's
    //! coordinates. While one drags, the others take no touches.
    void moveWithRecognizer(QWidget* view, DragPhase phase, const QPointF& point);

protected:
    void viewDidLoad() override;
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class ImageView;
    class MaskView;
    class TouchArea;
    class FooterView;

    void buildContentView();
    void layoutViews();
    void recognizerStateChanged(QWidget* view, const QPointF& point);
    void resetCropView();
    void resetPointViews();
    void resetTouchArea();
    void disableOtherTouchViewFromView(QWidget* view);
    void enableAllTouchViews();

    QEVImagePickerCrop::TurnedPicture m_picture;
    CropSource m_source;
    //! A copy no larger than the working area, turned along, for display.
    QEVImagePickerCrop::TurnedPicture m_display;
    qreal m_imageScale = 1;
    QRectF m_imageFrame;
    QRectF m_cropRect;
    QPointF m_startPoint;
    QSize m_loadedFor;
    bool m_finishing = false;
    QPointer<QWidget> m_contentView;
    QPointer<ImageView> m_imageView;
    QPointer<TouchArea> m_cropView;
    QPointer<MaskView> m_cropMaskView;
    std::array<QPointer<QWidget>, 4> m_points;
    //! The eight handles in tag order, 1001 to 1008.
    std::array<QPointer<TouchArea>, 8> m_handles;
    QPointer<QEVImagePickerTurnedPanel> m_footerView;
};
