#pragma once

// Small pictures in each format the client reads, whole and damaged in the ways a hostile or
// broken server sends them: lengths that run past the bytes, sizes no phone picture has, files cut
// off. Tests check that each damaged one is refused; the benchmark measures what refusing costs.
#include "foundation/Utils.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QHash>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <utility>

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

//! `image` as a GIF89a of one LZW-compressed frame over the whole screen, as encoders write
//! it: a global colour table of its colours (at most 256), rows in order or interlaced, and
//! `transparent` (-1: none) as the transparent index. With `compressed` (-1: all), only that
//! many of the frame's indices, in the order they are written, come before the end code.
inline QByteArray gifOf(const QImage& image, bool interlaced = false, int transparent = -1,
                        qsizetype compressed = -1)
{
    const QImage indexed =
        image.format() == QImage::Format_Indexed8
            ? image
            : image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QList<QRgb> table = indexed.colorTable();
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    const int minimum = std::max(2, bits);
    const int width = indexed.width();
    const int height = indexed.height();
    QByteArray out("GIF89a");
    const auto little16 = [&out](int value) {
        out.append(char(value & 0xff));
        out.append(char((value >> 8) & 0xff));
    };
    little16(width);
    little16(height);
    out.append(char(0x80 | (bits - 1)));
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb colour = i < table.size() ? table.at(i) : 0;
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    if (transparent >= 0)
        out += QByteArray("\x21\xf9\x04\x01\0\0", 6) + char(transparent) + '\0';
    out.append(',');
    little16(0);
    little16(0);
    little16(width);
    little16(height);
    out.append(char(interlaced ? 0x40 : 0));
    out.append(char(minimum));

    QByteArray pixels;
    const auto addRow = [&](int y) {
        pixels.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), width);
    };
    if (interlaced) {
        const std::pair<int, int> passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
        for (const auto& [start, step] : passes) {
            for (int y = start; y < height; y += step)
                addRow(y);
        }
    } else {
        for (int y = 0; y < height; ++y)
            addRow(y);
    }
    if (compressed >= 0)
        pixels.truncate(compressed);
    // Codes of growing width, least significant bit first; the table is started again when full.
    QByteArray codes;
    quint32 buffered = 0;
    int count = 0;
    const auto put = [&](int code, int codeWidth) {
        buffered |= quint32(code) << count;
        count += codeWidth;
        while (count >= 8) {
            codes.append(char(buffered & 0xff));
            buffered >>= 8;
            count -= 8;
        }
    };
    const int clear = 1 << minimum;
    int codeWidth = minimum + 1;
    int next = clear + 2;
    QHash<quint32, int> strings;
    put(clear, codeWidth);
    int prefix = quint8(pixels.at(0));
    for (qsizetype i = 1; i < pixels.size(); ++i) {
        const quint32 key = (quint32(prefix) << 8) | quint8(pixels.at(i));
        const auto known = strings.constFind(key);
        if (known != strings.cend()) {
            prefix = *known;
            continue;
        }
        put(prefix, codeWidth);
        strings.insert(key, next);
        if (next >= (1 << codeWidth))
            ++codeWidth;
        if (++next == 4096) {
            put(clear, codeWidth);
            codeWidth = minimum + 1;
            next = clear + 2;
            strings.clear();
        }
        prefix = quint8(pixels.at(i));
    }
    put(prefix, codeWidth);
    put(clear, codeWidth);
    put(clear + 1, minimum + 1);
    if (count > 0)
        codes.append(char(buffered & 0xff));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size()));
        out += block;
    }
    out.append('\0');
    out.append(';');
    return out;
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
