/*
 * Paints one pixmap into the widget's rectangle. The setters store a value and schedule a repaint;
 * the paint event then takes the target from imageRect and draws it through a clip that cuts off
 * what reaches outside the frame. Whether touches pass through is held in the widget attribute
 * alone, with no second flag to keep in step.
 */
#include "ui/QEVImageView.h"

#include <QPainter>
#include <QPainterPath>

QEVImageView::QEVImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QEVImageView::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void QEVImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

void QEVImageView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

bool QEVImageView::isUserInteractionEnabled() const
{
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void QEVImageView::setUserInteractionEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

QRectF QEVImageView::imageRect(const QSizeF& imageSize, const QRectF& bounds, ContentMode mode)
{
    // An empty picture or frame has no proportions to keep, so the frame itself is the answer.
    if (mode == ContentMode::ScaleToFill || imageSize.isEmpty() || bounds.isEmpty())
        return bounds;
    // A 200 x 100 picture in a 50 x 50 frame becomes 100 x 50 at x = -25 for AspectFill, and 50 x
    // 25 at y = 12.5 for AspectFit.
    const QSizeF scaled = imageSize.scaled(bounds.size(), mode == ContentMode::AspectFill
                                                              ? Qt::KeepAspectRatioByExpanding
                                                              : Qt::KeepAspectRatio);
    return QRectF(bounds.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
}

void QEVImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(bounds);
    }
    painter.drawPixmap(imageRect(m_image.deviceIndependentSize(), bounds, m_contentMode), m_image,
                       QRectF(m_image.rect()));
}
