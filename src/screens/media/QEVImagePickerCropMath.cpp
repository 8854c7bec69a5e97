/*
 * Computes where the landscape camera's overlay and the crop screen place things, and cuts, turns
 * and scales the picture that results. Frames and drag steps are plain arithmetic on sizes in
 * points; cropAreaInImage turns the crop rectangle into picture pixels with the factor from
 * imageScale. TurnedPicture keeps an unturned bitmap plus a count of quarter turns, so its methods
 * translate sizes and areas back to the unturned bitmap before touching pixels. finishedCrop ends
 * the path: it maps the area, scales it to the screen and turns the small result once.
 */
#include "screens/media/QEVImagePickerCropMath.h"

#include <algorithm>
#include <utility>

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
    // Each call here acts on a point before the calls above it, so the steps read from the bottom
    // up: move the panel's centre to the origin, turn, move to the widget's centre. For a 400 ×
    // 800 widget the panel is 800 × 400, and its origin goes to (-400, -200), then (200, -400),
    // then (400, 0), the widget's top right corner.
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
    // An empty rectangle contains no point, so None cannot be hit.
    return {};
}

QRectF maskNoteFrame(const QSizeF& overlay)
{
    // Starts level with the Cancel and Light buttons, 65 points above the bottom edge, and is 20
    // high, leaving 45 points beneath.
    return {0, overlay.height() - 65, overlay.width(), 20};
}

MaskElement maskElementAt(const QPointF& screenPoint, const QSizeF& screen)
{
    // The frames are in overlay coordinates, so the point goes back through the inverse transform.
    // On a 400 × 800 screen a touch at (370, 30) becomes (30, 30), which lies in the Grid frame.
    const QPointF point = turnedPanelTransform(screen).inverted().map(screenPoint);
    const QSizeF overlay = screen.transposed();
    // The first hit returns, so the order of this list decides who wins an overlap.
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
    // A 400 × 800 screen gives a 350 × 670 area at (25, 25); it ends at 695, one margin above the
    // bar's top at 720.
    return {kContentMargin, kContentMargin, screen.width() - 2 * kContentMargin,
        screen.height() - kBarHeight - 2 * kContentMargin};
}

QRectF fittedImageFrame(const QSizeF& content, const QSizeF& picture)
{
    // Keeps the divisions below away from a zero width or height; callers get an empty frame.
    if (picture.isEmpty() || content.isEmpty())
        return {};
    // The smaller ratio makes both sides fit. A 4000 × 3000 picture in 350 × 670 gets 0.0875 and
    // becomes 350 × 262.5, centred with 203.75 points above it.
    qreal r = std::min(content.width() / picture.width(), content.height() / picture.height());
    if (r >= 1)
        r = 1;
    QRectF frame(0, 0, picture.width() * r, picture.height() * r);
    frame.moveCenter(QPointF(content.width() / 2, content.height() / 2));
    return frame;
}

qreal imageScale(const QSizeF& picture, const QRectF& imageFrame)
{
    // The fit uses one ratio for both sides, so the widths alone are enough: 4000 / 350 is about
    // 11.43. An empty frame gives 1 rather than a division by zero.
    return imageFrame.width() > 0 ? picture.width() / imageFrame.width() : 1;
}

QRectF initialCropRect(const QRectF& imageFrame, const QSizeF& picture)
{
    // The width is tested first because it is the divisor. A square picture is not tall and starts
    // with its full height.
    const bool tall = picture.width() > 0 && picture.height() / picture.width() > 1;
    QRectF crop(0, 0, imageFrame.width() / 2,
        tall ? 0.75 * imageFrame.height() : imageFrame.height());
    crop.moveCenter(imageFrame.center());
    return crop;
}

QRectF handleFrame(CropHandle handle, const QRectF& crop)
{
    // Areas are centred on the edge they move, 20 points to either side. The corner squares take
    // the first and last 20 points of each edge, so edge areas are 40 shorter than the side; on a
    // side under 40 points only the corners remain.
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
    // Each step reads the current opposite edge and stops 15 short of it. With edges at 100 and
    // 200 and limits from 0 to 350, dragging the left edge by 120 asks for 220 and gets 185;
    // dragging it by -150 asks for -50 and gets 0.
    const auto moveLeft = [&] { x0 = clampBetween(x0 + delta.x(), limits.left(), x1 - m); };
    const auto moveRight = [&] { x1 = clampBetween(x1 + delta.x(), x0 + m, limits.right()); };
    const auto moveTop = [&] { y0 = clampBetween(y0 + delta.y(), limits.top(), y1 - m); };
    const auto moveBottom = [&] { y1 = clampBetween(y1 + delta.y(), y0 + m, limits.bottom()); };
    switch (handle) {
    case CropHandle::Rect: {
        // The upper bound is lowered by the rectangle's own size, so the far edge stops at the
        // limit. A crop 175 wide in limits from 0 to 350 can have its left edge between 0 and 175;
        // one as wide as the limits cannot move sideways.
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
    // Crop and frame share the working area's coordinates, so the frame's corner is subtracted
    // before scaling. With a 4000 × 3000 picture shown at (0, 203.75, 350, 262.5), a crop at
    // (87.5, 203.75, 175, 262.5) becomes (1000, 0, 2000, 3000).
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
    // Whichever way this goes, the result has whole-byte pixels and no colour table, which is what
    // lets TurnedPicture::cut scale directly from its memory.
    const bool direct = image.format() == format || image.format() == QImage::Format_RGB888
        || image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
    QImage upright = direct ? image : image.convertToFormat(format);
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
    // Position and size are rounded separately, so the far edge may land a pixel off. Clipping
    // matters because QImage::copy would otherwise fill the part outside the picture with blank
    // pixels.
    const QRect pixels = QRect(qRound(area.x()), qRound(area.y()), qRound(area.width()),
        qRound(area.height()))
                             .intersected(image.rect());
    if (pixels.isEmpty())
        return {};
    QImage cut = image.copy(pixels);
    cut.setDevicePixelRatio(1);
    return cut;
}

namespace {

// The size `picture` takes fitted inside `bounds` pixels, or itself where it fits already.
QSize fittedSize(const QSize& picture, const QSizeF& bounds)
{
    // Divides by the picture's sides, so callers must pass a picture that is not empty.
    const qreal s = std::min(bounds.width() / picture.width(), bounds.height() / picture.height());
    if (s >= 1)
        return picture;
    // Keeps a very thin picture from vanishing: 5000 × 2 in 1000 × 1000 has a factor of 0.2, and
    // its height of 0.4 would round to 0.
    return {std::max(1, qRound(picture.width() * s)), std::max(1, qRound(picture.height() * s))};
}

} // namespace

QImage fittedToScreen(const QImage& image, const QSizeF& screenPoints, qreal screenScale)
{
    if (image.isNull())
        return {};
    const QSize size = fittedSize(image.size(), screenPoints * screenScale);
    if (size == image.size())
        return image;
    QImage fitted = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(1);
    return fitted;
}

namespace {

// The rotate code of `rotatedImage` for a number of clockwise quarter turns.
int turnCode(int clockwiseTurns)
{
    // The remainder of a negative number is negative in C++, so 4 is added before the second one:
    // -1 becomes 3. A sum such as 3 + 3 becomes 2, a half turn.
    switch (((clockwiseTurns % 4) + 4) % 4) {
    case 1:
        return 3;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

// The rectangle of an unturned w × h picture that shows as `turned` after `turns` clockwise
// quarter turns. Whole pixels map to whole pixels, so a cut through here is pixel for pixel the
// cut of the turned picture.
QRect unturnedRect(const QRect& turned, int turns, int w, int h)
{
    const int x = turned.x();
    const int y = turned.y();
    const int tw = turned.width();
    const int th = turned.height();
    // `turns` must be 0 to 3. A clockwise turn moves the bottom left pixel to the top left: for a
    // 4 × 3 picture turned once, the turned rectangle (0, 0, 1, 1) comes from (0, 2, 1, 1).
    switch (turns) {
    case 1:
        return {y, h - x - tw, th, tw};
    case 2:
        return {w - x - tw, h - y - th, tw, th};
    case 3:
        return {w - y - th, x, th, tw};
    default:
        return turned;
    }
}

} // namespace

TurnedPicture::TurnedPicture(QImage picture)
    : m_picture(std::move(picture))
{
}

QSize TurnedPicture::size() const
{
    return m_turns % 2 ? m_picture.size().transposed() : m_picture.size();
}

QImage TurnedPicture::image() const
{
    // An unturned picture is handed out as it is, sharing its pixels; otherwise the whole bitmap
    // is turned on each call.
    return m_turns ? rotatedImage(m_picture, turnCode(m_turns)) : m_picture;
}

QImage TurnedPicture::cut(const QRectF& area, int extraClockwiseTurns, const QSizeF& bounds) const
{
    const QRect pixels = QRect(qRound(area.x()), qRound(area.y()), qRound(area.width()),
        qRound(area.height()))
                             .intersected(QRect(QPoint(), size()));
    if (m_picture.isNull() || pixels.isEmpty())
        return {};
    const int turns = m_turns + extraClockwiseTurns;
    // Only the picture's own turns count here, because `area` was chosen before the extra ones.
    const QRect source = unturnedRect(pixels, m_turns, m_picture.width(), m_picture.height());
    // Fitted as delivered, then taken back to the picture's own orientation for the scale.
    const QSize delivered = extraClockwiseTurns % 2 ? pixels.size().transposed() : pixels.size();
    // The default `bounds` is invalid and means no fitting. With one turn, three extra, a 2000 ×
    // 1000 cut and bounds of 800 × 1600, the delivered size is 1000 × 2000 and fits as 800 × 1600;
    // four turns in total is even, so the target is not swapped back.
    QSize target = bounds.isValid() ? fittedSize(delivered, bounds) : delivered;
    if (turns % 2)
        target.transpose();
    QImage piece;
    if (target == source.size()) {
        piece = m_picture.copy(source);
    } else if (m_picture.depth() % 8 == 0 && m_picture.colorCount() == 0) {
        // Scaled straight from the picture's own pixels: the cut is never copied at full size.
        const QImage view(m_picture.constBits() + qsizetype(source.y()) * m_picture.bytesPerLine()
                + qsizetype(source.x()) * (m_picture.depth() / 8),
            source.width(), source.height(), m_picture.bytesPerLine(), m_picture.format());
        // The view borrows the picture's memory: it starts at the cut's first pixel and keeps the
        // full row length to step from row to row. The result owns its pixels because the target
        // differs from the source size here; the equal case was copied above.
        piece = view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        // Pixels smaller than a byte cannot be addressed by a byte offset, and a view would lack
        // the colour table, so the cut is copied first.
        piece = m_picture.copy(source).scaled(target, Qt::IgnoreAspectRatio,
            Qt::SmoothTransformation);
    }
    piece.setDevicePixelRatio(1);
    return rotatedImage(piece, turnCode(turns));
}

QImage TurnedPicture::scaled(const QSize& pixels) const
{
    if (m_picture.isNull() || pixels.isEmpty())
        return {};
    // `pixels` is the size as turned: after one turn a request for 300 × 400 scales the bitmap to
    // 400 × 300 and then turns it.
    const QSize unturned = m_turns % 2 ? pixels.transposed() : pixels;
    QImage small = m_picture.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    small.setDevicePixelRatio(1);
    return rotatedImage(small, turnCode(m_turns));
}

TurnedPicture TurnedPicture::reduced(int longestSide) const
{
    // The copy takes the turn count along, and the longest side is the same however the picture is
    // turned, so the unturned size will do.
    TurnedPicture copy = *this;
    const QSize full = m_picture.size();
    if (longestSide > 0 && std::max(full.width(), full.height()) > longestSide) {
        // For 4000 × 3000 and a limit of 700 the target is 700 × 525; 4000 exceeds 2800, so the
        // picture first goes to 1400 × 1050.
        const QSize target = full.scaled(longestSide, longestSide, Qt::KeepAspectRatio);
        // A nearest-pixel step to twice the size first keeps a smooth scale of 12 megapixels
        // (and its 32-bit working copy) out of the way; the smooth step from there looks the same.
        const QImage halfway = std::max(full.width(), full.height()) > 4 * longestSide
            ? m_picture.scaled(target * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            : m_picture;
        copy.m_picture = halfway.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        copy.m_picture.setDevicePixelRatio(1);
    }
    return copy;
}

QImage finishedCrop(const TurnedPicture& picture, const QRectF& area, const QSizeF& screenPoints,
    qreal screenScale, CropSource source)
{
    // The cut, its last quarter turn counter-clockwise and the fit are one step: the cut is
    // scaled first and only the small result is turned.
    const int lastTurn = source == CropSource::LandscapeShot ? 3 : 0;
    return picture.cut(area, lastTurn, screenPoints * screenScale);
}

QImage finishedCrop(const QImage& image, const QRectF& area, const QSizeF& screenPoints,
    qreal screenScale, CropSource source)
{
    // The wrapped picture has no turns yet, so `area` refers to the image as it is passed in.
    return finishedCrop(TurnedPicture(image), area, screenPoints, screenScale, source);
}

} // namespace QEVImagePickerCrop
