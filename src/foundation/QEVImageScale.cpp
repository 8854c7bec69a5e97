#include "foundation/QEVImageScale.h"

#include <cmath>

QImage qev_imageWithScale(const QImage& image, qreal scale)
{
    if (scale == 1.0 || !(scale > 0) || !std::isfinite(scale) || image.isNull())
        return image;
    const int width = qMax(1, qRound(image.width() * scale));
    const int height = qMax(1, qRound(image.height() * scale));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

qreal qev_scaleFromMinSize(const QSizeF& imageSize, const QSizeF& minSize, const QSizeF& maxSize)
{
    // An empty picture has no ratio to scale by.
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return 1.0;
    const qreal w = imageSize.width();
    const qreal h = imageSize.height();
    const qreal shrink = qMax(maxSize.width() / w, maxSize.height() / h);
    if (shrink < 1.0)
        return shrink;
    const qreal grow = qMax(minSize.width() / w, minSize.height() / h);
    return grow > 1.0 ? grow : 1.0;
}

QImage qev_imageScaleFromMinSize(const QImage& image, const QSizeF& minSize,
                                 const QSizeF& maxSize)
{
    return qev_imageWithScale(image, qev_scaleFromMinSize(image.size(), minSize, maxSize));
}
