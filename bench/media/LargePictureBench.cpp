// Pictures of a camera's full size (6000 × 4000, the largest the client reads) decoded as the
// image loader decodes them, for a side of 2000: the time each takes and the peak of the memory
// it needed above what the process held before, per format and kind, with the costliest JPEG
// accepted. Beside them, the cost of
// refusing a progressive JPEG whose last scan repeats, at the size such files were seen.
#include "BenchMemory.h"

#include "foundation/QEVPictureHeader.h"
#include "foundation/Utils.h"
#include "support/DamagedPictures.h"
#include "ui/QEVImageLoader.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

namespace pictures = falen::test::pictures;

constexpr QSize kCameraSize{6000, 4000};

//! A photo-like picture: soft gradients under a few shapes, quick to make at any size.
QImage cameraPicture()
{
    QImage image(kCameraSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, kCameraSize.width(), kCameraSize.height());
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(230, 180, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(i * 9 % 360, 160, 220));
        painter.drawEllipse(QPoint(150 * i, 97 * i % kCameraSize.height()), 300, 200);
    }
    return image;
}

void decodeEach(benchmark::State& state, const QByteArray& bytes)
{
    falen::bench::releaseFreedMemory();
    falen::bench::resetPeakResident();
    const double before = falen::bench::residentMiB();
    QSize read;
    for (auto _ : state) {
        const std::optional<QImage> image =
            Utils::imageWithData(bytes, QEVImageLoader::kMaxDecodedSide);
        read = image ? image->size() : QSize();
        benchmark::DoNotOptimize(image);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["read_width"] = read.width();
    state.counters["peak_above_MiB"] = falen::bench::peakResidentMiB() - before;
}

const bool registered = [] {
    // Made once, before any benchmark runs, so their memory is not counted as a decode's.
    static const QImage photo = cameraPicture();
    QImage flat(kCameraSize, QImage::Format_RGB32);
    flat.fill(QColor(200, 40, 90));
    static const QList<pictures::Case> cases = {
        {"jpeg", pictures::encoded(photo, "JPEG")},
        {"progressive-jpeg", [] {
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             QImageWriter writer(&buffer, "JPEG");
             writer.setProgressiveScanWrite(true);
             writer.write(photo);
             return bytes;
         }()},
        {"webp", *Utils::dataInWebPWithImage(photo)},
        {"lossless-webp-one-colour", pictures::losslessWebP(flat)},
        {"png", pictures::encoded(photo, "PNG")},
        // A few kilobytes each: the toolkit's reader made them 96 MB of pixels.
        {"gif-one-colour", pictures::gifOf(flat)},
        {"interlaced-gif-one-colour", pictures::gifOf(flat, true)},
    };
    for (const pictures::Case& c : cases)
        benchmark::RegisterBenchmark((std::string("BM_CameraPictureForTheSide/") + c.name).c_str(),
                                     decodeEach, c.bytes)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    // The costliest JPEG the client accepts at this size: progressive, its last scan (the
    // refinement of the brightness over the whole picture) repeated up to the most scans taken.
    // Its scans beyond the refinement budget are left unread.
    static const QByteArray mostScans =
        pictures::withScans(cases.at(1).bytes, QEVPictureHeader::kMaxJpegScans);
    benchmark::RegisterBenchmark("BM_CameraPictureForTheSide/progressive-jpeg-most-scans",
                                 decodeEach, mostScans)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    // As the files that held up the decoders: about 1.4 MB, the last scan repeated.
    static const QByteArray bomb = [] {
        const QByteArray progressive = pictures::progressiveJpeg({1200, 900});
        const QByteArray once =
            pictures::withScans(progressive, pictures::jpegScans(progressive) + 1);
        const qsizetype scanBytes = once.size() - progressive.size();
        return pictures::withScans(progressive, int(1'400'000 / std::max<qsizetype>(scanBytes, 1)));
    }();
    benchmark::RegisterBenchmark("BM_ScanBombRefused/1.4MB", decodeEach, bomb)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
