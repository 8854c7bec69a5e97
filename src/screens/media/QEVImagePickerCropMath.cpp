#include "screens/media/QEVImagePickerCropMath.h"

#include <algorithm>

namespace QEVImagePickerCrop {

namespace {

// The lower bound first, then the upper: where they cross, the upper one holds.
qreal clampBetween(qreal value, qreal lower, qreal upper)
{
    return std::min(upper, std::max(lower, value));
}

} // namespace

QTransform turnedPanelTransform(const QSizeF& widget)
{
    QTransform transform;
    transform.translate(widget.width() / 2, widget.height() / 2);
    transform.rotate(90);
    transform.translate(-widget.height() / 2, -widget.width() / 2);
    return transform;
}

QRectF maskElementFrame(MaskElement element, const QSizeF& overlay)
{
    const qreal w = overlay.width();
    const qreal h = overlay.height();
    switch (element) {
    case MaskElement::Capture:
        // Reaches 30 points past the right edge: the picture's round part sits inside.
        return {w - 120, (h - 150) / 2, 150, 150};
    case MaskElement::Cancel:
        return {10, h - 65, 55, 55};
    case MaskElement::Grid:
        return {10, 10, 55, 55};
    case MaskElement::Light:
        return {w - 65, h - 65, 55, 55};
    case MaskElement::Album:
        return {w - 65, 10, 55, 55};
    case MaskElement::None:
        break;
    }
    return {};
}

QRectF maskNoteFrame(const QSizeF& overlay)
{
    return {0, overlay.height() - 65, overlay.width(), 20};
}

MaskElement maskElementAt(const QPointF& screenPoint, const QSizeF& screen)
{
    const QPointF point = turnedPanelTransform(screen).inverted().map(screenPoint);
    const QSizeF overlay = screen.transposed();
    for (MaskElement element : {MaskElement::Album, MaskElement::Light, MaskElement::Grid,
             MaskElement::Cancel, MaskElement::Capture}) {
        if (maskElementFrame(element, overlay).contains(point))
            return element;
    }
    return MaskElement::None;
}

QList<QLineF> gridLines(const QSizeF& overlay)
{
    const qreal w = overlay.width();
    const qreal h = overlay.height();
    return {QLineF(0, h / 3, w, h / 3), QLineF(0, 2 * h / 3, w, 2 * h / 3),
        QLineF(w / 3, 0, w / 3, h), QLineF(2 * w / 3, 0, 2 * w / 3, h)};
}

QRectF cropContentFrame(const QSizeF& screen)
{
    return {kContentMargin, kContentMargin, screen.width() - 2 * kContentMargin,
        screen.height() - kBarHeight - 2 * kContentMargin};
}

QRectF fittedImageFrame(const QSizeF& content, const QSizeF& picture)
{
    if (picture.isEmpty() || content.isEmpty())
        return {};
    qreal r = std::min(content.width() / picture.width(), content.height() / picture.height());
    if (r >= 1)
        r = 1;
    QRectF frame(0, 0, picture.width() * r, picture.height() * r);
    frame.moveCenter(QPointF(content.width() / 2, content.height() / 2));
    return frame;
}

qreal imageScale(const QSizeF& picture, const QRectF& imageFrame)
{
    return imageFrame.width() > 0 ? picture.width() / imageFrame.width() : 1;
}

QRectF initialCropRect(const QRectF& imageFrame, const QSizeF& picture)
{
    const bool tall = picture.width() > 0 && picture.height() / picture.width() > 1;
    QRectF crop(0, 0, imageFrame.width() / 2,
        tall ? 0.75 * imageFrame.height() : imageFrame.height());
    crop.moveCenter(imageFrame.center());
    return crop;
}

QRectF handleFrame(CropHandle handle, const QRectF& crop)
{
    const qreal t = kHandleThickness;
    const qreal half = t / 2;
    const qreal x0 = crop.left();
    const qreal y0 = crop.top();
    const qreal x1 = crop.right();
    const qreal y1 = crop.bottom();
    switch (handle) {
    case CropHandle::Left:
        return {x0 - half, y0 + half, t, crop.height() - t};
    case CropHandle::Right:
        return {x1 - half, y0 + half, t, crop.height() - t};
    case CropHandle::Top:
        return {x0 + half, y0 - half, crop.width() - t, t};
    case CropHandle::Bottom:
        return {x0 + half, y1 - half, crop.width() - t, t};
    case CropHandle::TopLeft:
        return {x0 - half, y0 - half, t, t};
    case CropHandle::TopRight:
        return {x1 - half, y0 - half, t, t};
    case CropHandle::BottomLeft:
        return {x0 - half, y1 - half, t, t};
    case CropHandle::BottomRight:
        return {x1 - half, y1 - half, t, t};
    case CropHandle::Rect:
        break;
    }
    return crop;
}

QRectF dragCrop(CropHandle handle, const QRectF& crop, const QRectF& limits, const QPointF& delta)
{
    const qreal m = kMinimumSide;
    qreal x0 = crop.left();
    qreal y0 = crop.top();
    qreal x1 = crop.right();
    qreal y1 = crop.bottom();
    const auto moveLeft = [&] { x0 = clampBetween(x0 + delta.x(), limits.left(), x1 - m); };
    const auto moveRight = [&] { x1 = clampBetween(x1 + delta.x(), x0 + m, limits.right()); };
    const auto moveTop = [&] { y0 = clampBetween(y0 + delta.y(), limits.top(), y1 - m); };
    const auto moveBottom = [&] { y1 = clampBetween(y1 + delta.y(), y0 + m, limits.bottom()); };
    switch (handle) {
    case CropHandle::Rect: {
        const qreal x = clampBetween(x0 + delta.x(), limits.left(), limits.right() - crop.width());
        const qreal y = clampBetween(y0 + delta.y(), limits.top(), limits.bottom() - crop.height());
        return {x, y, crop.width(), crop.height()};
    }
    case CropHandle::Left:
        moveLeft();
        break;
    case CropHandle::Right:
        moveRight();
        break;
    case CropHandle::Top:
        moveTop();
        break;
    case CropHandle::Bottom:
        moveBottom();
        break;
    case CropHandle::TopLeft:
        moveLeft();
        moveTop();
        break;
    case CropHandle::TopRight:
        moveRight();
        moveTop();
        break;
    case CropHandle::BottomLeft:
        moveLeft();
        moveBottom();
        break;
    case CropHandle::BottomRight:
        moveRight();
        moveBottom();
        break;
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QRectF cropAreaInImage(const QRectF& crop, const QRectF& imageFrame, qreal imageScale)
{
    const QRectF local = crop.translated(-imageFrame.topLeft());
    return {local.x() * imageScale, local.y() * imageScale, local.width() * imageScale,
        local.height() * imageScale};
}

QImage uprightImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage upright = image.format() == format ? image : image.convertToFormat(format);
    upright.setDevicePixelRatio(1);
    return upright;
}

QImage rotatedImage(const QImage& image, int code)
{
    if (image.isNull())
        return {};
    qreal degrees = 0;
    switch (code) {
    case 1:
        degrees = 180;
        break;
    case 2:
        degrees = -90;
        break;
    case 3:
        degrees = 90;
        break;
    default: {
        QImage copy = image.copy();
        copy.setDevicePixelRatio(1);
        return copy;
    }
    }
    // Whole quarter turns move pixels without resampling.
    QImage turned = image.transformed(QTransform().rotate(degrees));
    turned.setDevicePixelRatio(1);
    return turned;
}

QImage croppedImage(const QImage& image, const QRectF& area)
{
    const QRect pixels = QRect(qRound(area.x()), qRound(area.y()), qRound(area.width()),
        qRound(area.height()))
                             .intersected(image.rect());
    if (pixels.isEmpty())
        return {};
    QImage cut = image.copy(pixels);
    cut.setDevicePixelRatio(1);
    return cut;
}

QImage fittedToScreen(const QImage& image, const QSizeF& screenPoints, qreal screenScale)
{
    if (image.isNull())
        return {};
    const qreal s = std::min(screenPoints.width() * screenScale / image.width(),
        screenPoints.height() * screenScale / image.height());
    if (s >= 1)
        return image;
    const QSize size(std::max(1, qRound(image.width() * s)), std::max(1, qRound(image.height() * s)));
    QImage fitted = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(1);
    return fitted;
}

QImage finishedCrop(const QImage& image, const QRectF& area, const QSizeF& screenPoints,
    qreal screenScale)
{
    QImage turned;
    {
        const QImage cut = croppedImage(image, area);
        turned = rotatedImage(cut, 2);
    }
    return fittedToScreen(turned, screenPoints, screenScale);
}

} // namespace QEVImagePickerCrop
