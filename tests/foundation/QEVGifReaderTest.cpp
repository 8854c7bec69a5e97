#include "foundation/QEVGifReader.h"

#include "support/DamagedPictures.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Outcome { Refused = 10, ReadAtCanvasSize, ReadOtherwise, RanOutOfMemory };

//! The address space the process has mapped now, in bytes (0 when it cannot be told).
rlim_t mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    }
    return 0;
}

//! What the reader makes of `gif` on `canvas` when it may take no more than 256 MB beyond what
//! the process holds, told by a child process that reads it under that limit.
int boundedRead(const QByteArray& gif, QSize canvas)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t mapped = mappedBytes();
        const rlimit limit{mapped + (256u << 20), mapped + (256u << 20)};
        if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(1);
        try {
            const std::optional<QImage> frame = QEVGifReader::firstFrame(gif, canvas, 0);
            _exit(!frame                    ? Refused
                  : frame->size() == canvas ? ReadAtCanvasSize
                                            : ReadOtherwise);
        } catch (const std::bad_alloc&) {
            _exit(RanOutOfMemory);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Read without any caller's check of its sizes: a frame is kept only where it lies on its
// screen, whatever size it claims, and a screen past the decodable size is refused.
TEST(QEVGifReaderTest, FramesAreClippedToTheirScreenAndOversizedScreensRefused)
{
    // The 1 × 1 GIF with another screen, and a frame of another place, size and order of rows.
    const auto tinyGif = [](QSize screen, QPoint at, QSize frame, bool interlaced) {
        QByteArray gif = falen::test::pictures::gif();
        const auto put16 = [&gif](qsizetype offset, int value) {
            gif[offset] = char(value & 0xff);
            gif[offset + 1] = char((value >> 8) & 0xff);
        };
        put16(6, screen.width());
        put16(8, screen.height());
        const qsizetype frameAt = gif.indexOf(',');
        put16(frameAt + 1, at.x());
        put16(frameAt + 3, at.y());
        put16(frameAt + 5, frame.width());
        put16(frameAt + 7, frame.height());
        if (interlaced)
            gif[frameAt + 9] = char(gif.at(frameAt + 9) | 0x40);
        return gif;
    };
    const QSize screen(10, 10);
    const QSize huge(65535, 65535);
    const struct {
        const char* name;
        QByteArray gif;
        QSize canvas;
        int outcome;
    } cases[] = {
        {"interlaced 65535 × 65535 frame", tinyGif(screen, {}, huge, true), screen,
         ReadAtCanvasSize},
        {"65535 × 65535 frame", tinyGif(screen, {}, huge, false), screen, ReadAtCanvasSize},
        {"interlaced frame off the screen", tinyGif(screen, {20, 20}, huge, true), screen,
         ReadAtCanvasSize},
        {"65535 × 65535 screen", tinyGif(huge, {}, huge, true), huge, Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundedRead(c.gif, c.canvas), c.outcome) << c.name;

    // What shows of such a frame is what its pixels gave, the rest of the screen transparent.
    const std::optional<QImage> read =
        QEVGifReader::firstFrame(tinyGif(screen, {}, huge, true), screen, 0);
    ASSERT_TRUE(read.has_value());
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            ASSERT_EQ(qAlpha(read->pixel(x, y)), 0) << x << "," << y;
}

} // namespace
