/*
 * Keeps a pixmap with its two caps and draws it to the widget's current size on each paint, so a
 * resize needs no new picture.
 */
#include "ui/QEVStretchImageView.h"

#include "ui/QEVButton.h"

#include <QPainter>

QEVStretchImageView::QEVStretchImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QEVStretchImageView::setImage(const QPixmap& image, int leftCap, int topCap)
{
    m_image = image;
    m_leftCap = leftCap;
    m_topCap = topCap;
    update();
}

void QEVStretchImageView::setImageStretchedFromMiddle(const QPixmap& image)
{
    // Sizes are in points: a 40-pixel image at ratio 2 is 20 wide and gets a cap of 10.
    const QSizeF size = image.deviceIndependentSize();
    setImage(image, int(size.width() / 2), int(size.height() / 2));
}

void QEVStretchImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawStretchableImage(painter, QRectF(rect()), m_image, m_leftCap, m_topCap);
}
