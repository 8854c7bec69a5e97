#include "foundation/QEVGifReader.h"

#include "foundation/Utils.h"

#include <QRect>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Colours = std::array<QRgb, 256>;

// The bytes the library reads, handed on from the start and never past the end.
struct Source {
    const QByteArray& data;
    qsizetype at = 0;
};

int readSource(GifFileType* gif, GifByteType* into, int count)
{
    auto* source = static_cast<Source*>(gif->UserData);
    const qsizetype n = std::clamp<qsizetype>(source->data.size() - source->at, 0, count);
    memcpy(into, source->data.constData() + source->at, size_t(n));
    source->at += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// The first frame's place and colours.
struct Frame {
    QRect rect;
    //! The part of the frame on the canvas: only it is kept, whatever size the frame claims.
    QRect visible;
    bool interlaced = false;
    //! Premultiplied; the transparent index and indices past the table's end as the decoders
    //! of the phones draw them: transparent and black.
    Colours colours{};
};

// Reads up to the first frame's compressed pixels, which the library then decompresses. The
// graphic control extension before the frame gives its transparent index. A smallest code size
// of 0, which the library would take, is no GIF's and refused.
std::optional<Frame> firstFrameOf(GifFileType* gif, const Source& source)
{
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return std::nullopt;
        if (type == EXTENSION_RECORD_TYPE) {
            int label = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &label, &block) == GIF_ERROR)
                return std::nullopt;
            // A length byte, then the flags, the delay and the index.
            if (label == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return std::nullopt;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
            return std::nullopt;
        // The last byte read is the smallest code size.
        const int minimum = source.at > 0 ? quint8(source.data.at(source.at - 1)) : 0;
        if (minimum < 1 || minimum > 8)
            return std::nullopt;
        const GifImageDesc& image = gif->Image;
        Frame frame;
        frame.rect = QRect(image.Left, image.Top, image.Width, image.Height);
        frame.interlaced = image.Interlace;
        const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
        const int count = map ? std::clamp(map->ColorCount, 0, 256) : 0;
        for (int i = 0; i < 256; ++i) {
            const GifColorType* c = i < count ? &map->Colors[i] : nullptr;
            frame.colours[size_t(i)] = i == transparent ? 0
                                       : c              ? qRgb(c->Red, c->Green, c->Blue)
                                                        : qRgb(0, 0, 0);
        }
        return frame;
    }
}

// A GIF opened and read up to its first frame's compressed pixels; `source` must outlive it.
GifFile openedAtFirstFrame(Source& source, std::optional<Frame>& frame)
{
    int error = 0;
    GifFile gif(DGifOpen(&source, readSource, &error));
    frame = gif ? firstFrameOf(gif.get(), source) : std::nullopt;
    return frame ? std::move(gif) : GifFile();
}

// Averages the canvas into the picture shown, one row of it at a time: canvas rows arrive top
// to bottom, each summed into the row of the picture it falls in, which is finished as soon as
// a later row arrives.
class Shrinker {
public:
    Shrinker(QSize canvas, QSize shown, const Frame& frame)
        : m_canvas(canvas)
        , m_shown(shown)
        , m_frame(frame)
        , m_image(shown, QImage::Format_ARGB32_Premultiplied)
        , m_sums(size_t(shown.width()) * 4)
        , m_columnCounts(size_t(shown.width()))
        , m_rowCounts(size_t(shown.height()))
    {
        for (int x = 0; x < canvas.width(); ++x)
            ++m_columnCounts[size_t(shownColumn(x))];
        for (int y = 0; y < canvas.height(); ++y)
            ++m_rowCounts[size_t(shownRow(y))];
        m_frameColumns.reserve(size_t(frame.visible.width()));
        for (int x = 0; x < frame.visible.width(); ++x)
            m_frameColumns.push_back(shownColumn(frame.visible.left() + x));
    }
    bool isNull() const { return m_image.isNull(); }

    //! Row `row` of the frame, the colour indices of its first `count` pixels (the rest of a row
    //! the data broke off in stays transparent); rows come in order.
    void addFrameRow(int row, const GifPixelType* indices, int count)
    {
        const int y = m_frame.rect.top() + row;
        if (row >= m_frame.visible.height())
            return;
        const int target = shownRow(y);
        while (m_row < target)
            finishRow();
        quint64* sums = m_sums.data();
        const size_t columns = std::min(m_frameColumns.size(), size_t(std::max(count, 0)));
        for (size_t x = 0; x < columns; ++x) {
            const QRgb colour = m_frame.colours[indices[x]];
            quint64* sum = sums + 4 * size_t(m_frameColumns[x]);
            sum[0] += qAlpha(colour);
            sum[1] += qRed(colour);
            sum[2] += qGreen(colour);
            sum[3] += qBlue(colour);
        }
    }

    QImage finish()
    {
        while (m_row < m_shown.height())
            finishRow();
        return std::move(m_image);
    }

private:
    int shownColumn(int x) const { return int(qint64(x) * m_shown.width() / m_canvas.width()); }
    int shownRow(int y) const { return int(qint64(y) * m_shown.height() / m_canvas.height()); }

    void finishRow()
    {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(m_row));
        const quint64 rows = m_rowCounts[size_t(m_row)];
        for (int x = 0; x < m_shown.width(); ++x) {
            quint64* sum = m_sums.data() + 4 * size_t(x);
            const quint64 n = std::max<quint64>(1, rows * m_columnCounts[size_t(x)]);
            const auto mean = [n](quint64 total) { return int((total + n / 2) / n); };
            line[x] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
            std::fill(sum, sum + 4, 0);
        }
        ++m_row;
    }

    QSize m_canvas;
    QSize m_shown;
    const Frame& m_frame;
    QImage m_image;
    std::vector<quint64> m_sums;
    std::vector<quint64> m_columnCounts;
    std::vector<quint64> m_rowCounts;
    std::vector<int> m_frameColumns;
    int m_row = 0;
};

// Where the n-th row out of the decompressor lies in an interlaced frame of `height` rows:
// every eighth row from 0, every eighth from 4, every fourth from 2, every second from 1.
int interlacedRow(int n, int height)
{
    const struct {
        int start;
        int step;
    } passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes) {
        const int rows =
            height > pass.start ? (height - pass.start + pass.step - 1) / pass.step : 0;
        if (n < rows)
            return pass.start + n * pass.step;
        n -= rows;
    }
    return height;
}

// Decompresses the first `height` rows of the frame one at a time, handing each to
// `row(index, indices, count)` in the order they come. False when the deadline passed; data that
// ends early or breaks off (a code no table holds) ends the rows, the last one with the pixels
// it got. The library tells no more than that a row failed, so that row is read again, a pixel
// at a time, from a second opening of the bytes that skips the rows before it.
template <typename RowSink>
bool decompress(const QByteArray& data, GifFileType* gif, const Frame& frame, int height,
                const QEVThreadCpuDeadline& deadline, RowSink&& row)
{
    const int width = frame.rect.width();
    if (width == 0 || height == 0)
        return true;
    std::vector<GifPixelType> indices(static_cast<size_t>(width));
    int rowsDone = 0;
    for (; rowsDone < height; ++rowsDone) {
        if (deadline.hasExpired())
            return false;
        if (DGifGetLine(gif, indices.data(), width) == GIF_ERROR)
            break;
        row(rowsDone, indices.data(), width);
    }
    if (rowsDone == height)
        return !deadline.hasExpired();
    Source again{data};
    std::optional<Frame> same;
    const GifFile second = openedAtFirstFrame(again, same);
    if (!second)
        return false;
    for (int skipped = 0; skipped < rowsDone; ++skipped) {
        if (deadline.hasExpired() || DGifGetLine(second.get(), indices.data(), width) == GIF_ERROR)
            return false;
    }
    int count = 0;
    while (count < width && DGifGetLine(second.get(), indices.data() + count, 1) != GIF_ERROR)
        ++count;
    if (count > 0)
        row(rowsDone, indices.data(), count);
    return !deadline.hasExpired();
}

} // namespace

std::optional<QImage> QEVGifReader::firstFrame(const QByteArray& data, QSize canvas, int fitSide,
                                               const QEVThreadCpuDeadline& deadline)
{
    if (!Utils::isDecodableSize(canvas))
        return std::nullopt;
    Source source{data};
    std::optional<Frame> frame;
    const GifFile gif = openedAtFirstFrame(source, frame);
    if (!gif)
        return std::nullopt;
    frame->visible = frame->rect & QRect(QPoint(0, 0), canvas);
    const QSize shown = fitSide > 0 && (canvas.width() > fitSide || canvas.height() > fitSide)
                            ? canvas.scaled(fitSide, fitSide, Qt::KeepAspectRatio)
                                  .expandedTo(QSize(1, 1))
                            : canvas;
    Shrinker shrinker(canvas, shown, *frame);
    if (shrinker.isNull())
        return std::nullopt;
    if (frame->visible.isEmpty())
        return shrinker.finish();
    if (!frame->interlaced) {
        // Rows below the canvas are not decompressed at all.
        if (!decompress(data, gif.get(), *frame, frame->visible.height(), deadline,
                        [&](int row, const GifPixelType* indices, int count) {
                            shrinker.addFrameRow(row, indices, count);
                        }))
            return std::nullopt;
        return shrinker.finish();
    }
    // The passes of an interlaced frame are gathered first, then handed on top to bottom; rows
    // never decoded stay transparent. Only the part on the canvas is kept: a frame may claim
    // 65535 × 65535 pixels over a screen of a few.
    const int width = frame->visible.width();
    const int height = frame->visible.height();
    std::vector<GifPixelType> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<int> decoded(static_cast<size_t>(height));
    if (!decompress(data, gif.get(), *frame, frame->rect.height(), deadline,
                    [&](int n, const GifPixelType* indices, int count) {
                        const int row = interlacedRow(n, frame->rect.height());
                        if (row >= height)
                            return;
                        const int kept = std::min(count, width);
                        std::copy(indices, indices + kept, rows.begin() + qsizetype(row) * width);
                        decoded[size_t(row)] = kept;
                    }))
        return std::nullopt;
    for (int row = 0; row < height; ++row) {
        if (decoded[size_t(row)] > 0)
            shrinker.addFrameRow(row, rows.data() + qsizetype(row) * width, decoded[size_t(row)]);
    }
    return shrinker.finish();
}
