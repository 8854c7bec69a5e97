#pragma once

// JPEGs as phone cameras write them: the pixels stored as the sensor lay, and an Exif block
// whose orientation says how to turn them to be seen upright. Written byte by byte here, so a
// test knows exactly what the block holds.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

namespace falen::test::pictures {

//! An Exif block (the APP1 segment's data, "Exif\0\0" and a TIFF header) whose first directory
//! holds one orientation entry, in Intel or Motorola byte order.
inline QByteArray exifBlock(quint16 orientation, bool bigEndian = false)
{
    QByteArray tiff;
    const auto put16 = [&](quint16 value) {
        const char bytes[2] = {char(bigEndian ? value >> 8 : value & 0xff),
                               char(bigEndian ? value & 0xff : value >> 8)};
        tiff.append(bytes, 2);
    };
    const auto put32 = [&](quint32 value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
            tiff.append(char((value >> shift) & 0xff));
        }
    };
    tiff.append(bigEndian ? "MM" : "II", 2);
    put16(42);
    put32(8); // the first directory follows the header
    put16(2); // two entries: a resolution unit, then the orientation
    put16(0x0128);
    put16(3);
    put32(1);
    put16(2);
    put16(0);
    put16(0x0112);
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put32(0); // no next directory
    return QByteArray("Exif\0\0", 6) + tiff;
}

//! `jpeg` with an APP1 segment of `block` right after its start of image.
inline QByteArray withApp1(const QByteArray& jpeg, const QByteArray& block)
{
    const int length = int(block.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append(block);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

//! `stored` as a JPEG (quality 95) whose Exif block says `orientation`.
inline QByteArray phoneJpeg(const QImage& stored, quint16 orientation, bool bigEndian = false)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    return withApp1(jpeg, exifBlock(orientation, bigEndian));
}

//! The pixels a camera stores for a picture seen as `upright` under `orientation`: turned and
//! mirrored the other way round.
inline QImage storedFor(const QImage& upright, int orientation)
{
    switch (orientation) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return upright.mirrored(true, true);
    case 4:
        return upright.mirrored(false, true);
    case 5:
        return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return upright.transformed(QTransform().rotate(270));
    case 7:
        return upright.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

//! A picture whose four quarters tell every turn and mirror apart, wider than high: red top
//! left, green top right, blue bottom left, yellow bottom right.
inline QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 180, 60));
    painter.fillRect(0, h, w, size.height() - h, QColor(40, 60, 210));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(240, 220, 40));
    return image;
}

} // namespace falen::test::pictures
