#include "foundation/QEVLog.h"
#include "foundation/QEVSharedLibrary.h"
#include "foundation/QEVPictureHeader.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio> // before the JPEG library's header, which uses its types
#include <vector>

#include <jpeglib.h>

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

bool fitsSide(const QSize& size, int side)
{
    return side <= 0 || (size.width() <= side && size.height() <= side);
}

// The size a picture is shown at: scaled down to fit the side, never enlarged.
QSize fittedSize(const QSize& size, int side)
{
    return fitsSide(size, side) ? size : size.scaled(side, side, Qt::KeepAspectRatio);
}

// Qt's own image plug-ins on this platform read no WebP, so libwebp does, scaling while it
// decodes: a lossy picture never exists at its whole size, a lossless one only in libwebp's own
// rows, never a second time in ours.
std::optional<QImage> webPImage(const QByteArray& data, int fitSide)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)
        || WebPGetFeatures(bytes, size_t(data.size()), &config.input) != VP8_STATUS_OK
        || config.input.width <= 0 || config.input.height <= 0)
        return std::nullopt;
    const QSize whole(config.input.width, config.input.height);
    const QSize shown = fittedSize(whole, fitSide);
    if (shown != whole) {
        config.options.use_scaling = 1;
        config.options.scaled_width = shown.width();
        config.options.scaled_height = shown.height();
    }
    // Straight into the pixels of the image, in the byte order its format keeps.
    const bool alpha = config.input.has_alpha != 0;
    QImage image(shown, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const bool decoded = WebPDecode(bytes, size_t(data.size()), &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!decoded)
        return std::nullopt;
    return image;
}

// The JPEG library, loaded with the first JPEG rather than with the program: a start that shows
// no photo does not pay for it. Decoding through it directly, instead of through the toolkit's
// reader, is what lets a decode stop at its deadline.
struct JpegLibrary {
    jpeg_error_mgr* (*stdError)(jpeg_error_mgr*) = nullptr;
    void (*createDecompress)(j_decompress_ptr, int, size_t) = nullptr;
    void (*destroyDecompress)(j_decompress_ptr) = nullptr;
    void (*memorySource)(j_decompress_ptr, const unsigned char*, unsigned long) = nullptr;
    int (*readHeader)(j_decompress_ptr, boolean) = nullptr;
    boolean (*startDecompress)(j_decompress_ptr) = nullptr;
    JDIMENSION (*readScanlines)(j_decompress_ptr, JSAMPARRAY, JDIMENSION) = nullptr;

    bool isLoaded() const { return readScanlines != nullptr; }
};

using QEVSharedLibrary::resolve;

// Loaded once, by whichever thread asks first; nothing is set unless every function is found.
const JpegLibrary& jpegLibrary()
{
    static const JpegLibrary loaded = [] {
        // The library this was built against: its version is the number of its file name.
        QLibrary library(QStringLiteral("jpeg"), JPEG_LIB_VERSION);
        JpegLibrary l;
        if (library.load() && resolve(library, "jpeg_std_error", l.stdError)
            && resolve(library, "jpeg_CreateDecompress", l.createDecompress)
            && resolve(library, "jpeg_destroy_decompress", l.destroyDecompress)
            && resolve(library, "jpeg_mem_src", l.memorySource)
            && resolve(library, "jpeg_read_header", l.readHeader)
            && resolve(library, "jpeg_start_decompress", l.startDecompress)
            && resolve(library, "jpeg_read_scanlines", l.readScanlines))
            return l;
        qCWarning(lcFalen) << "the JPEG library cannot be loaded; the toolkit reads JPEG:"
                           << library.errorString();
        return JpegLibrary();
    }();
    return loaded;
}

// Everything a JPEG decode changes lives here, not on the stack of the function that may be
// jumped back to: the library leaves a decode by a long jump, on an error or at the deadline.
struct JpegDecode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    QDeadlineTimer deadline;
    bool created = false;
    QImage image;
    //! One row of a four-colour picture before it becomes RGB.
    std::vector<JSAMPLE> row;
};

void leaveJpeg(j_common_ptr info)
{
    std::longjmp(static_cast<JpegDecode*>(info->client_data)->jump, 1);
}

// Called for every row of every scan, also while the scans of a progressive picture are read:
// a picture whose scans repeat for ever stops here.
void checkJpegDeadline(j_common_ptr info)
{
    if (static_cast<JpegDecode*>(info->client_data)->deadline.hasExpired())
        leaveJpeg(info);
}

// Converts one row of inverted CMYK (as photo programs write it) to RGB.
void cmykToRgb(const JSAMPLE* cmyk, QRgb* rgb, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const int k = cmyk[3];
        rgb[x] = qRgb(cmyk[0] * k / 255, cmyk[1] * k / 255, cmyk[2] * k / 255);
    }
}

// The decode proper; false on any error of the library or at the deadline. Only `d` is changed
// after setjmp, which keeps it well defined when the library jumps back.
bool readJpeg(JpegDecode& d, const JpegLibrary& jpeg, const QByteArray& data, int fitSide)
{
    d.info.err = jpeg.stdError(&d.error);
    d.error.error_exit = leaveJpeg;
    d.error.output_message = [](j_common_ptr) {}; // a damaged stream's warnings stay quiet
    d.progress.progress_monitor = checkJpegDeadline;
    if (setjmp(d.jump))
        return false;
    jpeg.createDecompress(&d.info, JPEG_LIB_VERSION, sizeof(d.info));
    d.created = true;
    d.info.client_data = &d;
    d.info.progress = &d.progress;
    jpeg.memorySource(&d.info, reinterpret_cast<const unsigned char*>(data.constData()),
                      static_cast<unsigned long>(data.size()));
    if (jpeg.readHeader(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // The smallest scale of eighths that is still at least as large as the picture shown.
    const QSize whole(int(d.info.image_width), int(d.info.image_height));
    if (!fitsSide(whole, fitSide)) {
        const int longer = std::max(whole.width(), whole.height());
        d.info.scale_num = unsigned(std::clamp((8 * fitSide + longer - 1) / longer, 1, 8));
        d.info.scale_denom = 8;
    }
    const bool fourColours =
        d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = fourColours                      ? JCS_CMYK
                             : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA
                                                               : JCS_EXT_ARGB;
    if (!jpeg.startDecompress(&d.info))
        return false;
    d.image = QImage(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGB32);
    if (d.image.isNull())
        return false;
    if (fourColours)
        d.row.resize(size_t(d.info.output_width) * 4);
    while (d.info.output_scanline < d.info.output_height) {
        const int y = int(d.info.output_scanline);
        JSAMPROW row = fourColours ? d.row.data() : d.image.scanLine(y);
        if (jpeg.readScanlines(&d.info, &row, 1) != 1)
            return false;
        if (fourColours)
            cmykToRgb(row, reinterpret_cast<QRgb*>(d.image.scanLine(y)), d.info.output_width);
    }
    return true;
}

std::optional<QImage> jpegImage(const QByteArray& data, int fitSide, const QDeadlineTimer& deadline)
{
    const JpegLibrary& jpeg = jpegLibrary();
    JpegDecode d;
    d.deadline = deadline;
    const bool read = readJpeg(d, jpeg, data, fitSide);
    if (d.created)
        jpeg.destroyDecompress(&d.info);
    if (!read)
        return std::nullopt;
    return std::move(d.image);
}

// Every other format through the toolkit's reader, scaled while it reads where the reader can.
std::optional<QImage> readerImage(const QByteArray& data, const QByteArray& format, int fitSide)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // What a decoder may allocate for one picture, should it believe a size other than the
    // header's: the largest picture at 8 bytes a pixel (16 bits a channel).
    reader.setAllocationLimit(int(Utils::kMaxImagePixels * 8 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && !Utils::isDecodableSize(size))
        return std::nullopt;
    if (size.isValid() && !fitsSide(size, fitSide))
        reader.setScaledSize(fittedSize(size, fitSide));
    QImage image;
    if (!reader.read(&image) || image.isNull() || !Utils::isDecodableSize(image.size()))
        return std::nullopt;
    return image;
}

} // namespace

bool Utils::isDecodableSize(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxImageSide
        && size.height() <= kMaxImageSide && qint64(size.width()) * size.height() <= kMaxImagePixels;
}

std::optional<QImage> Utils::imageWithData(const QByteArray& data, int fitSide,
                                           QDeadlineTimer deadline)
{
    // Nothing is decoded before the container proved sane and its size within the limits.
    const std::optional<QEVPictureHeader> header = QEVPictureHeader::read(data);
    if (!header || !isDecodableSize(header->size))
        return std::nullopt;
    std::optional<QImage> image;
    if (header->format == "webp")
        image = webPImage(data, fitSide);
    else if (header->format == "jpg" && jpegLibrary().isLoaded())
        image = jpegImage(data, fitSide, deadline);
    else
        image = readerImage(data, header->format, fitSide);
    if (!image || deadline.hasExpired())
        return std::nullopt;
    // A decoder that could not scale while reading, or a JPEG's only to the step of eighths
    // above the size shown, which is that of the whole picture fitted.
    if (!fitsSide(image->size(), fitSide)) {
        const QSize shown = fittedSize(
            header->format == "jpg" ? header->size : image->size(), fitSide);
        *image = image->scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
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
