#include "foundation/QEVGifReader.h"

#include "foundation/QEVByteReader.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Colours = std::array<QRgb, 256>;

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

using Bytes = QEVByteReader;

// The first frame's place, colours and where its compressed pixels start.
struct Frame {
    QRect rect;
    bool interlaced = false;
    //! Premultiplied; the transparent index and indices past the table's end as the decoders
    //! of the phones draw them: transparent and black.
    Colours colours{};
    //! The byte of the smallest code size, followed by the data sub-blocks.
    qsizetype dataAt = 0;
};

qsizetype colourTableBytes(uchar flags)
{
    return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0;
}

std::optional<Frame> firstFrameOf(const Bytes& bytes)
{
    if (!bytes.has(0, 13))
        return std::nullopt;
    const uchar screenFlags = bytes.byte(10);
    const qsizetype globalAt = 13;
    const qsizetype globalBytes = colourTableBytes(screenFlags);
    int transparent = -1;
    for (qsizetype at = globalAt + globalBytes; bytes.has(at, 1);) {
        const uchar block = bytes.byte(at);
        if (block == 0x21) { // extension: a label, then sub-blocks
            if (!bytes.has(at, 2))
                return std::nullopt;
            // The graphic control extension of the frame that follows: its transparent index.
            if (bytes.byte(at + 1) == 0xf9 && bytes.has(at + 2, 5) && bytes.byte(at + 2) >= 4)
                transparent = (bytes.byte(at + 3) & 1) ? bytes.byte(at + 6) : -1;
            at = bytes.afterSubBlocks(at + 2);
            if (at < 0)
                return std::nullopt;
            continue;
        }
        if (block != 0x2c || !bytes.has(at, 10))
            return std::nullopt;
        Frame frame;
        frame.rect = QRect(bytes.little16(at + 1), bytes.little16(at + 3), bytes.little16(at + 5),
                           bytes.little16(at + 7));
        const uchar flags = bytes.byte(at + 9);
        frame.interlaced = (flags & 0x40) != 0;
        const qsizetype localBytes = colourTableBytes(flags);
        const qsizetype tableAt = localBytes ? at + 10 : globalAt;
        const qsizetype tableBytes = localBytes ? localBytes : globalBytes;
        frame.dataAt = at + 10 + localBytes;
        if (!bytes.has(tableAt, tableBytes) || !bytes.has(frame.dataAt, 1))
            return std::nullopt;
        for (int i = 0; i < 256; ++i) {
            const qsizetype c = tableAt + 3 * qsizetype(i);
            frame.colours[size_t(i)] =
                i == transparent       ? 0
                : 3 * i < tableBytes   ? qRgb(bytes.byte(c), bytes.byte(c + 1), bytes.byte(c + 2))
                                       : qRgb(0, 0, 0);
        }
        return frame;
    }
    return std::nullopt;
}

// The bits of the data sub-blocks, least significant first, as codes of a given width.
class CodeReader {
public:
    CodeReader(const Bytes& bytes, qsizetype at)
        : m_bytes(bytes)
        , m_block(at)
    {
    }
    //! The next code, or -1 when the data ends.
    int read(int width)
    {
        while (m_count < width) {
            const int next = nextByte();
            if (next < 0)
                return -1;
            m_bits |= quint32(next) << m_count;
            m_count += 8;
        }
        const int code = int(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_count -= width;
        return code;
    }

private:
    int nextByte()
    {
        if (m_left == 0) {
            if (m_ended || !m_bytes.has(m_block, 1) || m_bytes.byte(m_block) == 0) {
                m_ended = true;
                return -1;
            }
            m_left = m_bytes.byte(m_block);
            m_at = m_block + 1;
            m_block = m_at + m_left;
        }
        if (!m_bytes.has(m_at, 1)) {
            m_ended = true;
            return -1;
        }
        --m_left;
        return m_bytes.byte(m_at++);
    }

    const Bytes& m_bytes;
    qsizetype m_block; // the next length byte
    qsizetype m_at = 0;
    int m_left = 0;
    bool m_ended = false;
    quint32 m_bits = 0;
    int m_count = 0;
};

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
        const int width = std::clamp(canvas.width() - frame.rect.left(), 0, frame.rect.width());
        m_frameColumns.reserve(size_t(width));
        for (int x = 0; x < width; ++x)
            m_frameColumns.push_back(shownColumn(frame.rect.left() + x));
    }
    bool isNull() const { return m_image.isNull(); }

    //! Row `row` of the frame, the colour indices of its first `count` pixels (the rest of a row
    //! the data ended in stays transparent); rows come in order.
    void addFrameRow(int row, const uchar* indices, int count)
    {
        const int y = m_frame.rect.top() + row;
        if (y >= m_canvas.height())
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

// Decompresses the frame's colour indices, handing each row as it is complete to `row(index,
// indices, count)` in the order they come. False when the deadline passed or the smallest code
// size is none a GIF has; data that ends early or breaks off ends the rows, the last one with
// the pixels it got.
template <typename RowSink>
bool decompress(const Bytes& bytes, const Frame& frame, const QDeadlineTimer& deadline,
                RowSink&& row)
{
    const int width = frame.rect.width();
    const int height = frame.rect.height();
    const int minimum = bytes.byte(frame.dataAt);
    if (minimum < 1 || minimum > 8)
        return false;
    if (width == 0 || height == 0)
        return true;
    const int clear = 1 << minimum;
    const int end = clear + 1;
    std::vector<quint16> prefix(kMaxCodes);
    std::vector<uchar> suffix(kMaxCodes);
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = uchar(i);
    std::vector<uchar> string(kMaxCodes);
    std::vector<uchar> indices(static_cast<size_t>(width));
    CodeReader reader(bytes, frame.dataAt + 1);
    int codeWidth = minimum + 1;
    int next = end + 1;
    int previous = -1;
    uchar first = 0;
    int x = 0;
    int rowsDone = 0;
    while (rowsDone < height) {
        const int code = reader.read(codeWidth);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            codeWidth = minimum + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        // The code's string, last index first.
        int length = 0;
        int walk = code;
        if (previous < 0) {
            if (code > clear)
                break;
        } else if (code == next) {
            string[size_t(length++)] = first;
            walk = previous;
        } else if (code > next) {
            break;
        }
        while (walk > end && length < kMaxCodes - 1) {
            string[size_t(length++)] = suffix[size_t(walk)];
            walk = prefix[size_t(walk)];
        }
        string[size_t(length++)] = uchar(walk);
        first = uchar(walk);
        if (previous >= 0 && next < kMaxCodes) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = first;
            ++next;
            if (next == (1 << codeWidth) && codeWidth < kMaxCodeBits)
                ++codeWidth;
        }
        previous = code;
        while (length > 0 && rowsDone < height) {
            indices[size_t(x++)] = string[size_t(--length)];
            if (x < width)
                continue;
            x = 0;
            if (deadline.hasExpired())
                return false;
            row(rowsDone++, indices.data(), width);
        }
    }
    if (x > 0 && rowsDone < height)
        row(rowsDone, indices.data(), x);
    return !deadline.hasExpired();
}

} // namespace

std::optional<QImage> QEVGifReader::firstFrame(const QByteArray& data, QSize canvas, int fitSide,
                                               QDeadlineTimer deadline)
{
    const Bytes bytes(data);
    if (canvas.isEmpty())
        return std::nullopt;
    const std::optional<Frame> frame = firstFrameOf(bytes);
    if (!frame)
        return std::nullopt;
    const QSize shown = fitSide > 0 && (canvas.width() > fitSide || canvas.height() > fitSide)
                            ? canvas.scaled(fitSide, fitSide, Qt::KeepAspectRatio)
                                  .expandedTo(QSize(1, 1))
                            : canvas;
    Shrinker shrinker(canvas, shown, *frame);
    if (shrinker.isNull())
        return std::nullopt;
    if (!frame->interlaced) {
        if (!decompress(bytes, *frame, deadline, [&](int row, const uchar* indices, int count) {
                shrinker.addFrameRow(row, indices, count);
            }))
            return std::nullopt;
        return shrinker.finish();
    }
    // The passes of an interlaced frame are gathered first, then handed on top to bottom; rows
    // never decoded stay transparent.
    const int width = frame->rect.width();
    const int height = frame->rect.height();
    std::vector<uchar> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<int> decoded(static_cast<size_t>(height));
    if (!decompress(bytes, *frame, deadline, [&](int n, const uchar* indices, int count) {
            const int row = interlacedRow(n, height);
            std::copy(indices, indices + count, rows.begin() + qsizetype(row) * width);
            decoded[size_t(row)] = count;
        }))
        return std::nullopt;
    for (int row = 0; row < height; ++row) {
        if (decoded[size_t(row)] > 0)
            shrinker.addFrameRow(row, rows.data() + qsizetype(row) * width, decoded[size_t(row)]);
    }
    return shrinker.finish();
}
