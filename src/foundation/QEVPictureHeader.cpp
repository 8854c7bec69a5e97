#include "foundation/QEVPictureHeader.h"

#include "foundation/QEVByteReader.h"

#include <QtEndian>

#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using Bytes = QEVByteReader;

std::optional<QEVPictureHeader> made(const char* format, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return QEVPictureHeader{format, QSize(int(width), int(height))};
}

// Chunks of a length, a type, the data and a check sum, from the header chunk to the end chunk.
std::optional<QEVPictureHeader> png(const Bytes& bytes)
{
    constexpr qsizetype kSignature = 8;
    if (!bytes.matches(kSignature + 4, "IHDR", 4) || !bytes.has(kSignature, 8)
        || bytes.big32(kSignature) != 13 || !bytes.has(kSignature + 8, 13))
        return std::nullopt;
    const quint32 width = bytes.big32(kSignature + 8);
    const quint32 height = bytes.big32(kSignature + 12);
    bool hasPixels = false;
    for (qsizetype at = kSignature; bytes.has(at, 8);) {
        const quint32 length = bytes.big32(at);
        if (length > 0x7fffffffu || !bytes.has(at + 8, qsizetype(length) + 4))
            return std::nullopt;
        if (bytes.matches(at + 4, "IEND", 4))
            return hasPixels ? made("png", width, height) : std::nullopt;
        hasPixels = hasPixels || bytes.matches(at + 4, "IDAT", 4);
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

bool isFrameMarker(uchar marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Where the entropy-coded data of a scan that starts at `at` ends: at the next marker, which
// is neither a stuffed 0xFF nor a restart; -1 when the bytes end first.
qsizetype endOfScan(const Bytes& bytes, qsizetype at)
{
    const uchar* data = bytes.data();
    while (at < bytes.size()) {
        const auto* found =
            static_cast<const uchar*>(memchr(data + at, 0xff, size_t(bytes.size() - at)));
        if (!found || found + 1 >= data + bytes.size())
            return -1;
        at = found - data;
        const uchar next = data[at + 1];
        if (next == 0x00 || (next >= 0xd0 && next <= 0xd7))
            at += 2;
        else if (next == 0xff)
            at += 1; // fill before a marker
        else
            return at;
    }
    return -1;
}

// The orientation an Exif block holds (the segment's data from `at`, `length` bytes), or 1: a
// TIFF header in either byte order and the first directory's orientation entry, a short of 1
// to 8. Anything that points outside the block or says something else is read as upright.
int exifOrientation(const Bytes& bytes, qsizetype at, qsizetype length)
{
    constexpr quint16 kOrientationTag = 0x0112;
    constexpr quint16 kShortType = 3;
    if (length < 6 + 8 || !bytes.matches(at, "Exif\0\0", 6))
        return 1;
    const qsizetype tiff = at + 6;
    const qsizetype end = at + length;
    const bool little = bytes.matches(tiff, "II", 2);
    if (!little && !bytes.matches(tiff, "MM", 2))
        return 1;
    const auto read16 = [&](qsizetype from) {
        return little ? bytes.little16(from) : bytes.big16(from);
    };
    const auto read32 = [&](qsizetype from) {
        return little ? bytes.little32(from) : bytes.big32(from);
    };
    if (read16(tiff + 2) != 42)
        return 1;
    const quint32 directory = read32(tiff + 4);
    if (directory < 8 || directory > quint32(end - tiff - 2))
        return 1;
    const qsizetype entries = tiff + qsizetype(directory);
    const quint16 count = read16(entries);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype entry = entries + 2 + qsizetype(i) * 12;
        if (entry + 12 > end)
            return 1;
        if (read16(entry) != kOrientationTag)
            continue;
        if (read16(entry + 2) != kShortType || read32(entry + 4) != 1)
            return 1;
        const quint16 value = read16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// Segments of a marker and a length, and the scans between them, up to the end of image, which
// must be there. A progressive picture is decoded again over its whole size for every scan, so
// one whose scans run past what an encoder writes is refused: its bytes would cost minutes.
std::optional<QEVPictureHeader> jpeg(const Bytes& bytes)
{
    std::optional<QSize> size;
    int scans = 0;
    std::optional<int> orientation;
    for (qsizetype at = 2; bytes.has(at, 2);) {
        if (bytes.byte(at) != 0xff)
            return std::nullopt;
        const uchar marker = bytes.byte(at + 1);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9) { // end of image
            std::optional<QEVPictureHeader> header =
                scans > 0 ? made("jpg", size->width(), size->height()) : std::nullopt;
            if (header)
                header->orientation = orientation.value_or(1);
            return header;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) { // no length
            at += 2;
            continue;
        }
        if (!bytes.has(at + 2, 2))
            return std::nullopt;
        const quint16 length = bytes.big16(at + 2);
        if (length < 2 || !bytes.has(at + 2, length))
            return std::nullopt;
        if (isFrameMarker(marker)) {
            if (length < 8)
                return std::nullopt;
            size = QSize(bytes.big16(at + 7), bytes.big16(at + 5));
        }
        // The first Exif block says; a later one (an editor's copy) does not.
        if (marker == 0xe1 && !orientation && bytes.matches(at + 4, "Exif\0\0", 6))
            orientation = exifOrientation(bytes, at + 4, length - 2);
        at += 2 + length;
        if (marker == 0xda) {
            if (!size || ++scans > QEVPictureHeader::kMaxJpegScans)
                return std::nullopt;
            at = endOfScan(bytes, at);
            if (at < 0)
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// A RIFF container holding chunks of a kind and a length; the whole container must be there.
std::optional<QEVPictureHeader> webp(const Bytes& bytes)
{
    if (!bytes.has(0, 12))
        return std::nullopt;
    const quint32 declared = bytes.little32(4);
    if (declared < 4 || declared > 0x7ffffff0u || !bytes.has(8, qsizetype(declared)))
        return std::nullopt;
    const qsizetype end = 8 + qsizetype(declared);
    for (qsizetype at = 12; at < end;) {
        if (at + 8 > end)
            return std::nullopt;
        const qsizetype length = bytes.little32(at + 4);
        if (length > end - at - 8)
            return std::nullopt;
        at += 8 + length + (length & 1);
    }
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), size_t(end), &width, &height))
        return std::nullopt;
    return made("webp", width, height);
}

// Blocks of the stream up to its trailer: the frames' descriptors say where they lie.
std::optional<QEVPictureHeader> gif(const Bytes& bytes)
{
    if (!bytes.has(0, 13))
        return std::nullopt;
    qint64 width = bytes.little16(6);
    qint64 height = bytes.little16(8);
    const auto colourTable = [](uchar flags) {
        return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0;
    };
    bool hasFrame = false;
    for (qsizetype at = 13 + colourTable(bytes.byte(10)); at >= 0;) {
        if (!bytes.has(at, 1))
            return std::nullopt;
        const uchar block = bytes.byte(at);
        if (block == 0x3b)
            return hasFrame ? made("gif", width, height) : std::nullopt;
        if (block == 0x21) {
            at = bytes.has(at, 2) ? bytes.afterSubBlocks(at + 2) : -1;
        } else if (block == 0x2c) {
            if (!bytes.has(at, 11))
                return std::nullopt;
            width = std::max<qint64>(width, bytes.little16(at + 1) + bytes.little16(at + 5));
            height = std::max<qint64>(height, bytes.little16(at + 3) + bytes.little16(at + 7));
            hasFrame = true;
            at = bytes.afterSubBlocks(at + 10 + colourTable(bytes.byte(at + 9)) + 1);
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A file header, an information header and the pixels; uncompressed rows must all be there.
std::optional<QEVPictureHeader> bmp(const Bytes& bytes)
{
    if (!bytes.has(0, 18))
        return std::nullopt;
    const quint32 pixelsAt = bytes.little32(10);
    const quint32 infoSize = bytes.little32(14);
    if (infoSize < 12 || !bytes.has(14, qsizetype(infoSize)) || pixelsAt < 14 + infoSize
        || !bytes.has(0, qsizetype(pixelsAt)))
        return std::nullopt;
    qint64 width = 0;
    qint64 height = 0;
    quint32 depth = 0;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = bytes.little16(18);
        height = bytes.little16(20);
        depth = bytes.little16(24);
    } else {
        if (infoSize < 40)
            return std::nullopt;
        width = qint32(bytes.little32(18));
        height = qint32(bytes.little32(22));
        depth = bytes.little16(28);
        compression = bytes.little32(30);
    }
    height = std::abs(height); // negative: rows from the top
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && width > 0 && depth > 0 && depth <= 64) {
        const qint64 row = (width * depth + 31) / 32 * 4;
        if (row > (bytes.size() - qint64(pixelsAt)) / std::max<qint64>(height, 1))
            return std::nullopt;
    }
    return made("bmp", width, height);
}

} // namespace

std::optional<QEVPictureHeader> QEVPictureHeader::read(const QByteArray& data)
{
    const Bytes bytes(data);
    if (bytes.matches(0, "RIFF", 4) && bytes.matches(8, "WEBP", 4))
        return webp(bytes);
    if (bytes.matches(0, "\x89PNG\r\n\x1a\n", 8))
        return png(bytes);
    if (bytes.matches(0, "\xff\xd8\xff", 3))
        return jpeg(bytes);
    if (bytes.matches(0, "GIF87a", 6) || bytes.matches(0, "GIF89a", 6))
        return gif(bytes);
    if (bytes.matches(0, "BM", 2))
        return bmp(bytes);
    return std::nullopt;
}
