/*
 * Works out which pages a horizontal pager shows, where a page's frame lies, and how a picture is
 * fitted and centred in a zooming page. The functions keep no state; unusable sizes give an empty
 * range, page 0 or no fit.
 */
#include "ui/QEVPagerMath.h"

#include <algorithm>
#include <cmath>

QEVPageRange pagerVisibleRange(qreal minX, qreal slotWidth, int count)
{
    if (count <= 0 || slotWidth <= 0)
        return {};
    const float width = float(slotWidth);
    const float left = float(minX);
    const float right = left + width;
    const auto clamp = [count](float value) {
        return std::clamp(int(value), 0, count - 1);
    };
    // With slots 340 wide, offset 20 gives floor(339 / 340) = 0 as the last page and 21 gives 1;
    // from offset 320 the first page is 1.
    return {clamp(std::floor((left + 2 * float(kPagerPadding)) / width)),
            clamp(std::floor((right - 2 * float(kPagerPadding) - 1) / width))};
}

int pagerPageNumber(qreal offsetX, qreal slotWidth)
{
    if (slotWidth <= 0)
        return 0;
    // With slots 340 wide, 169 gives 0 and 170 gives 1. The result is not clamped: -171 gives -1.
    return int(std::floor((offsetX - slotWidth / 2) / slotWidth)) + 1;
}

QRectF pagerPageFrame(int index, qreal slotWidth, qreal y, qreal height)
{
    return QRectF(kPagerPadding + index * slotWidth, y, slotWidth - 2 * kPagerPadding, height);
}

std::optional<QEVZoomFit> zoomFit(const QSizeF& page, const QSizeF& picture,
                                  qreal maximumZoomScale)
{
    if (page.isEmpty() || picture.isEmpty())
        return std::nullopt;
    const qreal pageWidth = page.width();
    const qreal pageHeight = page.height();
    const qreal iw = picture.width();
    const qreal ih = picture.height();
    qreal scale = std::min(pageWidth / iw, pageHeight / ih);
    if (scale >= 1)
        scale = 0.8;
    const qreal height = pageWidth * ih / iw;
    qreal x = 0;
    qreal y = height <= pageHeight ? std::floor(float(pageHeight - height) / 2) : 0;
    // A 300 × 300 picture in a 320 × 480 page has scale 0.8 and height 320, so y goes from 80 to
    // 64.
    if (iw <= ih && ih < pageHeight) {
        x *= scale;
        y *= scale;
    }
    QEVZoomFit fit;
    fit.minimumZoomScale = scale;
    fit.maximumZoomScale = maximumZoomScale;
    fit.zoomScale = scale;
    fit.contentSize = QSizeF(0, height);
    fit.frame = QRectF(x, y, pageWidth, height);
    return fit;
}

QPointF zoomCentredOrigin(const QSizeF& bounds, const QSizeF& content)
{
    return QPointF(std::max<qreal>(0, bounds.width() - content.width()) / 2,
                   std::max<qreal>(0, bounds.height() - content.height()) / 2);
}
