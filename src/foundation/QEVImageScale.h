#pragma once

#include <QImage>
#include <QSizeF>

// Image scaling between bounds. (The one-colour image is Utils::imageWithColor.)

//! The image itself for a scale of 1 (or one that cannot apply: not positive, not finite, or a
//! null image), otherwise the image redrawn at (width × scale) × (height × scale).
QImage qev_imageWithScale(const QImage& image, qreal scale);
//! The factor that shrinks an image larger than `maxSize` in both directions until one side fits,
//! or grows one smaller than `minSize` until it covers it; 1 otherwise.
qreal qev_scaleFromMinSize(const QSizeF& imageSize, const QSizeF& minSize, const QSizeF& maxSize);
QImage qev_imageScaleFromMinSize(const QImage& image, const QSizeF& minSize,
                                 const QSizeF& maxSize);
