/*
 * Loads one picture for a preview page and fits it to the page. setAsset asks the manager for the
 * picture, setImage puts the reply on screen, and showImage works out the zoom again after each
 * new picture and each resize.
 */
#include "screens/media/QEVImagePickerPhotoView.h"

#include "screens/media/QEVImagePickerManager.h"
#include "ui/QEVImageView.h"
#include "ui/QEVPagerMath.h"

#include <QImage>
#include <QPointer>

QEVImagePickerPhotoView::QEVImagePickerPhotoView(QWidget* parent)
    : QEVZoomingPageView(kMaximumZoomScale, parent)
{
    imageView()->setContentMode(QEVImageView::ContentMode::ScaleToFill);
}

void QEVImagePickerPhotoView::setAsset(const QString& asset)
{
    // Stored before the fetch because the reply is matched against it: ask for A, then B, and a
    // late A no longer matches.
    m_asset = asset;
    imageView()->setImage(QPixmap());
    QPointer<QEVImagePickerPhotoView> self = this;
    QEVImagePickerManager::defaultManager()->fetchImageForAsset(asset, this,
        [self, asset](const QImage& image) {
            if (self && self->m_asset == asset)
                self->setImage(image);
        });
}

void QEVImagePickerPhotoView::setImage(const QImage& image)
{
    imageView()->setImage(QPixmap::fromImage(image));
    showImage();
}

void QEVImagePickerPhotoView::prepareForReuse()
{
    QEVImagePickerManager::defaultManager()->cancelRequest(this);
    m_asset.clear();
    imageView()->setImage(QPixmap());
}

void QEVImagePickerPhotoView::showImage()
{
    // The page's size() is in logical units, so the picture's must be too: 3000 pixels at a ratio
    // of 2 count as 1500.
    const QPixmap picture = imageView()->image();
    if (const std::optional<QEVZoomFit> fit =
            zoomFit(size(), picture.deviceIndependentSize(), kMaximumZoomScale))
        applyFit(*fit);
}

void QEVImagePickerPhotoView::resizeEvent(QResizeEvent* event)
{
    QEVZoomingPageView::resizeEvent(event);
    showImage();
}

void QEVImagePickerPhotoView::handleSingleTap()
{
    QEVZoomingPageView::handleSingleTap();
    if (tapBlock)
        tapBlock();
}
