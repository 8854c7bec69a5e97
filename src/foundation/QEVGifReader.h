#pragma once

#include "foundation/QEVThreadCpuDeadline.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

//! The first frame of a GIF, read at the size it is shown at. The toolkit's reader makes every
//! GIF at its whole size in 32-bit pixels (a few kilobytes of a flat 6000 × 4000 picture become
//! 96 MB); this one has giflib decompress the frame a row at a time and averages the rows into
//! the smaller picture as they come, so it holds the picture shown, a row, and only for an
//! interlaced frame (whose rows come in four passes) the frame's colour indices, a byte a pixel.
class QEVGifReader {
public:
    //! The first frame on a transparent canvas of `canvas` (the area the header says the frames
    //! cover), fitted within `fitSide` on its longer side (0: the whole canvas), premultiplied.
    //! Nothing for bytes that are no GIF with a frame, for a canvas beyond
    //! Utils::isDecodableSize, or once its thread has run past `deadline`. Only the part of the
    //! frame on the canvas is kept, however large the frame says it is; a frame whose compressed
    //! pixels end early or break off leaves the rest of it transparent.
    static std::optional<QImage> firstFrame(const QByteArray& data, QSize canvas, int fitSide,
                                            const QEVThreadCpuDeadline& deadline = {});
};
