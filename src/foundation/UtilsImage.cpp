#include "foundation/QEVPictureHeader.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>

#include <webp/decode.h>
#include <webp/encode.h>

#include <cmath>

namespace {
constexpr float kWebPQuality = 75.0f;
constexpr qreal kIndentStep = 15.0;
} // namespace

bool Utils::isStringOutOfMaxLength(const QString& text, const QFont& font, float maxLength)
{
    return qev_sizeWithFont(text, font).width() > maxLength;
}

int Utils::getIndentWithOriginString(const QString& text, const QFont& font, float maxLength)
{
    return indentForWidth(qev_sizeWithFont(text, font).width(), maxLength);
}

int Utils::indentForWidth(qreal width, float maxLength)
{
    if (!(width > maxLength))
        return 0;
    const qreal a = std::fabs(width - qreal(maxLength));
    const int whole = int(a / kIndentStep);
    return std::fmod(a, kIndentStep) == 0 ? whole : whole + 1;
}

QColor Utils::buttonColor()
{
    return QColor(71, 165, 253);
}

QColor Utils::buttonRedColor()
{
    return QColor(255, 59, 48);
}

QImage Utils::imageWithColor(const QColor& color)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QImage Utils::buttonColorImage()
{
    return imageWithColor(buttonColor());
}

QImage Utils::buttonRedColorImage()
{
    return imageWithColor(buttonRedColor());
}

std::optional<QByteArray> Utils::dataInWebPWithImage(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // The encoder takes plain 8-bit RGBA rows of exactly four bytes per pixel.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    const int height = rgba.height();
    QByteArray pixels;
    pixels.reserve(qsizetype(width) * height * 4);
    for (int y = 0; y < height; ++y)
        pixels.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(width) * 4);
    uint8_t* output = nullptr;
    const size_t size = WebPEncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.constData()), width,
                                       height, width * 4, kWebPQuality, &output);
    if (size == 0 || !output) {
        WebPFree(output);
        return std::nullopt;
    }
    QByteArray data(reinterpret_cast<const char*>(output), qsizetype(size));
    WebPFree(output);
    return data;
}

namespace {

// Qt's own image plug-ins on this platform read no WebP, so libwebp does.
std::optional<QImage> webPImage(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes, size_t(data.size()), &width, &height) || width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    if (!WebPDecodeRGBAInto(bytes, size_t(data.size()), image.bits(), size_t(image.sizeInBytes()),
                            int(image.bytesPerLine())))
        return std::nullopt;
    return image;
}

} // namespace

namespace {

bool fitsSide(const QSize& size, int side)
{
    return side <= 0 || (size.width() <= side && size.height() <= side);
}

} // namespace

bool Utils::isDecodableSize(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxImageSide
        && size.height() <= kMaxImageSide && qint64(size.width()) * size.height() <= kMaxImagePixels;
}

std::optional<QImage> Utils::imageWithData(const QByteArray& data, int fitSide)
{
    // Nothing is decoded before the container proved sane and its size within the limits.
    const std::optional<QEVPictureHeader> header = QEVPictureHeader::read(data);
    if (!header || !isDecodableSize(header->size))
        return std::nullopt;
    const QByteArray& format = header->format;
    if (format == "webp") {
        std::optional<QImage> image = webPImage(data);
        if (image && !fitsSide(image->size(), fitSide))
            image = image->scaled(fitSide, fitSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // What a decoder may allocate for one picture, should it believe a size other than the
    // header's: the largest picture at 8 bytes a pixel (16 bits a channel).
    reader.setAllocationLimit(int(kMaxImagePixels * 8 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && !isDecodableSize(size))
        return std::nullopt;
    if (size.isValid() && !fitsSide(size, fitSide))
        reader.setScaledSize(size.scaled(fitSide, fitSide, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image) || image.isNull() || !isDecodableSize(image.size()))
        return std::nullopt;
    if (!fitsSide(image.size(), fitSide)) // a reader that could not tell its size beforehand
        image = image.scaled(fitSide, fitSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

namespace {

QUrl avatarUrl(const QString& field, bool small)
{
    const QStringList parts = field.split(QLatin1Char('#'));
    const QString chosen = parts.size() >= 2 ? parts.at(small ? 1 : 0) : field;
    if (chosen.isEmpty())
        return {};
    const QUrl url(chosen, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace

QUrl Utils::smallAvatarURLFromURLString(const QString& field)
{
    return avatarUrl(field, true);
}

QUrl Utils::bigAvatarURLFromURLString(const QString& field)
{
    return avatarUrl(field, false);
}
