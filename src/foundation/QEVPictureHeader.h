#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

//! What the bytes of a picture say about themselves, read before any decoder sees them. Decoders
//! trust the lengths and sizes they read and allocate for them; a damaged length or a cut-off
//! file is found here in a pass over the bytes instead, so it costs neither time nor memory.
struct QEVPictureHeader {
    //! The decoder's name of the format: "png", "jpg", "webp", "gif" or "bmp".
    QByteArray format;
    //! The size the picture declares, as its pixels are stored; for a GIF the area its frames
    //! cover.
    QSize size;
    //! How a JPEG's stored pixels are turned to be seen upright, as its Exif block says (a
    //! phone's camera stores them as the sensor lay): 1 upright, 2 mirrored across, 3 a half
    //! turn, 4 mirrored upside down, 5 mirrored along the diagonal, 6 a quarter turn clockwise,
    //! 7 mirrored along the other diagonal, 8 a quarter turn counter-clockwise. 1 for every
    //! other format and for a JPEG without a readable orientation.
    int orientation = 1;

    //! Scans of a JPEG, each a pass over the whole picture: the standard progressive script
    //! writes 10 for a colour picture, and 2 more and 4 a colour, 18, for a four-colour one.
    static constexpr int kMaxJpegScans = 20;

    //! The format (told by the leading bytes) and size of a sane container; nothing for another
    //! format, a declared size of 0, a length that runs past the bytes, a picture cut off
    //! before its end (a PNG without its end chunk, a JPEG without its end of image, a WebP or
    //! BMP shorter than it says, a GIF block past the bytes) or a JPEG of more than
    //! kMaxJpegScans scans.
    static std::optional<QEVPictureHeader> read(const QByteArray& data);
};
