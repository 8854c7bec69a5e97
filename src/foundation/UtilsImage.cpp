#include "foundation/QEVGifReader.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVSharedLibrary.h"
#include "foundation/QEVPictureHeader.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <ctime>
#include <cstdio> // before the JPEG library's header, which uses its types
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <sys/mman.h>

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
    int (*consumeInput)(j_decompress_ptr) = nullptr;
    boolean (*startOutput)(j_decompress_ptr, int) = nullptr;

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
            && resolve(library, "jpeg_read_scanlines", l.readScanlines)
            && resolve(library, "jpeg_consume_input", l.consumeInput)
            && resolve(library, "jpeg_start_output", l.startOutput))
            return l;
        qCWarning(lcFalen) << "the JPEG library cannot be loaded; the toolkit reads JPEG:"
                           << library.errorString();
        return JpegLibrary();
    }();
    return loaded;
}

} // namespace

// The library's handle of a picture-sized array of coefficient blocks (see wholeImageArrays).
struct jvirt_barray_control {
    JBLOCKARRAY rows;
    JDIMENSION numRows;
    JDIMENSION blocksPerRow;
    jvirt_barray_control* next;
};

namespace {

// Everything a JPEG decode changes lives here, not on the stack of the function that may be
// jumped back to: the library leaves a decode by a long jump, on an error or at the deadline.
struct JpegDecode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    QEVThreadCpuDeadline deadline;
    //! After it a progressive picture reads no more scans.
    QEVThreadCpuDeadline refinementEnd;
    bool created = false;
    QImage image;
    //! One row of a four-colour picture before it becomes RGB.
    std::vector<JSAMPLE> row;
    //! The coefficient arrays the library asked for, and the mappings that hold them.
    jvirt_barray_control* arrays = nullptr;
    void (*realizeLibraryArrays)(j_common_ptr) = nullptr;
    struct Mapping {
        void* address = nullptr;
        size_t bytes = 0;
    };
    std::array<Mapping, MAX_COMPONENTS> mappings{};
    int mappingCount = 0;
};

JpegDecode& decodeOf(j_common_ptr info)
{
    return *static_cast<JpegDecode*>(info->client_data);
}

// Zeroed memory of `bytes` from the system, in huge pages where it gives them; null when it
// does not map it. Kept in the decode, whose end unmaps it.
JBLOCKROW mappedBlocks(JpegDecode& d, size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    if (d.mappingCount == int(d.mappings.size()))
        return nullptr;
    const size_t mapped = bytes + kHugePage;
    void* address =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return nullptr;
    d.mappings[size_t(d.mappingCount++)] = {address, mapped};
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(address) + kHugePage - 1) & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE); // advice: no matter if refused
    return reinterpret_cast<JBLOCKROW>(aligned);
}

// The coefficients of the whole picture, which a progressive picture's scans refine one after
// the other (72 MB for a camera's picture): the library would take them from its pool in small
// pages and clear them itself; taking them from the system in huge pages, cleared already,
// saves most of the time that touching them for the first time costs.
jvirt_barray_ptr requestBlockArray(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow,
                                   JDIMENSION numRows, JDIMENSION)
{
    auto* array = static_cast<jvirt_barray_control*>(
        info->mem->alloc_small(info, pool, sizeof(jvirt_barray_control)));
    JpegDecode& d = decodeOf(info);
    *array = {nullptr, numRows, blocksPerRow, d.arrays};
    d.arrays = array;
    return array;
}

void realizeArrays(j_common_ptr info)
{
    JpegDecode& d = decodeOf(info);
    d.realizeLibraryArrays(info); // the arrays of rows it keeps itself
    constexpr size_t kMappedFrom = size_t(4) << 20;
    for (jvirt_barray_control* array = d.arrays; array; array = array->next) {
        if (array->rows)
            continue;
        const size_t bytes =
            std::max<size_t>(1, size_t(array->numRows)) * array->blocksPerRow * sizeof(JBLOCK);
        JBLOCKROW blocks = bytes >= kMappedFrom ? mappedBlocks(d, bytes) : nullptr;
        if (!blocks) {
            blocks = static_cast<JBLOCKROW>(info->mem->alloc_large(info, JPOOL_IMAGE, bytes));
            memset(static_cast<void*>(blocks), 0, bytes);
        }
        array->rows = static_cast<JBLOCKARRAY>(info->mem->alloc_small(
            info, JPOOL_IMAGE, sizeof(JBLOCKROW) * std::max<JDIMENSION>(1, array->numRows)));
        for (JDIMENSION r = 0; r < array->numRows; ++r)
            array->rows[r] = blocks + size_t(r) * array->blocksPerRow;
    }
}

JBLOCKARRAY accessBlockArray(j_common_ptr, jvirt_barray_ptr array, JDIMENSION startRow,
                             JDIMENSION, boolean)
{
    return array->rows + startRow;
}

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

// Reads the scans of a progressive picture into the library's coefficients, each a pass over the
// whole picture, until the end or until the refinement budget is spent once a first scan is
// whole. The scan to show: the last one read whole, whose coefficients also hold what was read
// of the next, so the picture is what the scans read so far make of it.
int readScans(JpegDecode& d, const JpegLibrary& jpeg)
{
    int whole = 0;
    for (;;) {
        const int read = jpeg.consumeInput(&d.info);
        if (read == JPEG_REACHED_EOI || read == JPEG_SUSPENDED)
            return d.info.input_scan_number;
        if (read == JPEG_SCAN_COMPLETED)
            whole = d.info.input_scan_number;
        // A picture shown at a third of its size loses nothing one sees with its last
        // refinements; a decode of many or dense scans stops here rather than take a second.
        if (whole > 0 && d.refinementEnd.hasExpired())
            return whole;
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
    d.realizeLibraryArrays = d.info.mem->realize_virt_arrays;
    d.info.mem->request_virt_barray = requestBlockArray;
    d.info.mem->realize_virt_arrays = realizeArrays;
    d.info.mem->access_virt_barray = accessBlockArray;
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
    // A progressive picture's scans are read first, so that reading them can stop short. One
    // left short is shown as read: smoothing its blocks would cost more than the scans saved.
    d.info.buffered_image = d.info.progressive_mode;
    d.info.do_block_smoothing = FALSE;
    if (!jpeg.startDecompress(&d.info))
        return false;
    if (d.info.buffered_image && !jpeg.startOutput(&d.info, readScans(d, jpeg)))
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

std::optional<QImage> jpegImage(const QByteArray& data, int fitSide,
                                const QEVThreadCpuDeadline& deadline,
                                std::chrono::milliseconds refinementBudget)
{
    const JpegLibrary& jpeg = jpegLibrary();
    JpegDecode d;
    d.deadline = deadline;
    d.refinementEnd = QEVThreadCpuDeadline::forCurrentThread(refinementBudget);
    const bool read = readJpeg(d, jpeg, data, fitSide);
    if (d.created)
        jpeg.destroyDecompress(&d.info);
    for (int i = 0; i < d.mappingCount; ++i)
        munmap(d.mappings[size_t(i)].address, d.mappings[size_t(i)].bytes);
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
    // The stored pixels: a JPEG's orientation is applied once, by the caller, whichever decoder
    // read it.
    reader.setAutoTransform(false);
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

// The stored pixels turned and mirrored as `orientation` (an Exif orientation, 1 to 8) says, so
// that they show upright. Whole quarter turns and mirrors move pixels without resampling.
QImage upright(const QImage& stored, int orientation)
{
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return stored.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

} // namespace

bool Utils::isDecodableSize(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxImageSide
        && size.height() <= kMaxImageSide && qint64(size.width()) * size.height() <= kMaxImagePixels;
}

std::optional<QImage> Utils::imageWithData(const QByteArray& data, int fitSide,
                                           const QEVThreadCpuDeadline& deadline,
                                           std::chrono::milliseconds refinementBudget)
{
    // Nothing is decoded before the container proved sane and its size within the limits.
    const std::optional<QEVPictureHeader> header = QEVPictureHeader::read(data);
    if (!header || !isDecodableSize(header->size))
        return std::nullopt;
    std::optional<QImage> image;
    if (header->format == "webp")
        image = webPImage(data, fitSide);
    else if (header->format == "jpg" && jpegLibrary().isLoaded())
        image = jpegImage(data, fitSide, deadline, refinementBudget);
    else if (header->format == "gif")
        image = QEVGifReader::firstFrame(data, header->size, fitSide, deadline);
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
    // Fitted to a square, the turned picture fits it as well.
    if (header->orientation != 1)
        *image = upright(*image, header->orientation);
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
