#pragma once

// Small pictures in each format the client reads, whole and damaged in the ways a hostile or
// broken server sends them: lengths that run past the bytes, sizes no phone picture has, files cut
// off. Tests check that each damaged one is refused; the benchmark measures what refusing costs.
#include "foundation/Utils.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QtEndian>

#include <optional>

#include <webp/encode.h>

namespace falen::test::pictures {

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

//! The check sum of a PNG chunk (CRC-32 of its type and data).
inline quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

//! A PNG chunk whose length field says `length` (by default the data's true length).
inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data,
                           std::optional<quint32> length = std::nullopt)
{
    const QByteArray typed = type + data;
    return bigEndian32(length.value_or(quint32(data.size()))) + typed + bigEndian32(pngCrc(typed));
}

//! A 4 × 4 red PNG, written chunk by chunk; `text` goes between the header and the pixels.
inline QByteArray png(const QByteArray& text = {}, quint32 width = 4, quint32 height = 4)
{
    const QByteArray header = bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x02\0\0\0", 5);
    QByteArray rows;
    for (int y = 0; y < 4; ++y)
        rows += QByteArray(1, '\0') + QByteArray("\xff\0\0\xff\0\0\xff\0\0\xff\0\0", 12);
    // A zlib stream, as qCompress makes it after its four bytes of length.
    const QByteArray pixels = qCompress(rows).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + text
        + pngChunk("IDAT", pixels) + pngChunk("IEND", {});
}

//! A PNG with a comment whose length field was damaged to `length`: 293 bytes in all.
inline QByteArray pngWithTextLength(quint32 length)
{
    return png(pngChunk("tEXt", QByteArray("Comment") + '\0' + QByteArray(200, 'x'), length));
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage photo(QSize size = {64, 48})
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 256));
    return image;
}

inline QByteArray jpeg()
{
    return encoded(photo(), "JPEG");
}

inline QByteArray webp()
{
    return *Utils::dataInWebPWithImage(photo());
}

//! A 1 × 1 GIF.
inline QByteArray gif()
{
    return QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0"
                      "!\xf9\x04\x01\0\0\0\0"
                      ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                      43);
}

//! The picture as lossless WebP.
inline QByteArray losslessWebP(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    uint8_t* output = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                                               int(rgba.bytesPerLine()), &output);
    const QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(size));
    WebPFree(output);
    return bytes;
}

//! A progressive JPEG of the photo pattern: a first rough scan, then refinements.
inline QByteArray progressiveJpeg(QSize size = {64, 48})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(photo(size));
    return bytes;
}

//! Scans (start-of-scan markers) of a JPEG, counted the way a decoder meets them.
inline int jpegScans(const QByteArray& bytes)
{
    return int(bytes.count(QByteArray("\xff\xda", 2)));
}

//! A progressive JPEG whose last scan is repeated until it has `scans` scans: each repeat is
//! valid and costs a decoder a pass over the whole picture, for a few bytes more.
inline QByteArray withScans(const QByteArray& progressive, int scans)
{
    const qsizetype last = progressive.lastIndexOf(QByteArray("\xff\xda", 2));
    const qsizetype end = progressive.lastIndexOf(QByteArray("\xff\xd9", 2));
    const QByteArray scan = progressive.mid(last, end - last);
    return progressive.left(end) + scan.repeated(scans - jpegScans(progressive))
        + progressive.mid(end);
}

//! `bytes` with the big-endian 16-bit values at `at` replaced.
inline QByteArray withBigEndian16(QByteArray bytes, qsizetype at, quint16 first, quint16 second)
{
    qToBigEndian(first, bytes.data() + at);
    qToBigEndian(second, bytes.data() + at + 2);
    return bytes;
}

//! The JPEG with its frame header claiming `side` × `side`.
inline QByteArray jpegClaiming(quint16 side)
{
    QByteArray bytes = jpeg();
    const qsizetype frame = bytes.indexOf("\xff\xc0");
    return frame < 0 ? bytes : withBigEndian16(bytes, frame + 5, side, side);
}

//! A BMP header claiming `side` × `side` at 24 bits, with a few bytes of pixels.
inline QByteArray bmpClaiming(qint32 side)
{
    QByteArray bytes = encoded(QImage(4, 4, QImage::Format_RGB32), "BMP");
    qToLittleEndian(side, bytes.data() + 18);
    qToLittleEndian(side, bytes.data() + 22);
    return bytes;
}

struct Case {
    const char* name;
    QByteArray bytes;
};

//! Pictures that must be read.
inline QList<Case> wholePictures()
{
    return {{"png", png()},
            {"jpeg", jpeg()},
            {"webp", webp()},
            {"gif", gif()},
            {"bmp", encoded(photo({9, 7}), "BMP")}};
}

//! Pictures that must be refused, each quickly and without taking much memory.
inline QList<Case> damagedPictures()
{
    const QByteArray whole = png();
    return {
        {"png-text-length-beyond-31-bits", pngWithTextLength(0xA4000025u)},
        {"png-text-length-600-MB", pngWithTextLength(0x24000025u)},
        {"png-30000-square-header", png({}, 30000, 30000)},
        {"png-chunk-cut-off", whole.left(whole.indexOf("IDAT") + 10)},
        {"png-no-end", whole.left(whole.size() - 12)},
        {"jpeg-cut-in-half", jpeg().left(jpeg().size() / 2)},
        {"jpeg-30000-square-header", jpegClaiming(30000)},
        {"jpeg-headers-only", jpeg().left(jpeg().indexOf("\xff\xda"))},
        {"jpeg-last-scan-repeated-2000-times", withScans(progressiveJpeg(), 2000)},
        {"webp-cut-in-half", webp().left(webp().size() / 2)},
        {"webp-header-only", webp().left(30)},
        {"gif-block-past-the-end", gif().left(gif().size() - 5)},
        {"bmp-30000-square-header", bmpClaiming(30000)},
    };
}

} // namespace falen::test::pictures
