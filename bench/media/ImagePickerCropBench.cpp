// The landscape camera's crop on a 4,032 × 3,024 photo: the upright step, four quarter turns,
// a 2,000 × 1,000 cut, the final turn and the fit to a 375 × 667 screen at scale 2, once as the
// bare picture steps and once through the crop screen (which also keeps a display copy turned
// along and cuts its initial rectangle, 2,016 × 3,024). Peak resident memory is reported with
// each (run this file's benchmarks alone: --benchmark_filter=Crop).
#include "BenchMemory.h"

#include "screens/media/QEVImagePickerCropMath.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"

#include <QElapsedTimer>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QSize kPhoto(4032, 3024);
const QRectF kCut(1000, 1000, 2000, 1000);
const QSizeF kScreen(375, 667);
constexpr qreal kScreenScale = 2;

// A camera still as a 24-bit bitmap.
const QImage& cameraStill()
{
    static const QImage still = [] {
        QImage image(kPhoto, QImage::Format_RGB888);
        QPainter painter(&image);
        QLinearGradient light(0, 0, kPhoto.width(), kPhoto.height());
        light.setColorAt(0, QColor(240, 236, 220));
        light.setColorAt(1, QColor(120, 110, 90));
        painter.fillRect(image.rect(), light);
        painter.setPen(QPen(QColor(30, 30, 30), 8));
        for (int y = 200; y < kPhoto.height(); y += 120)
            painter.drawLine(300, y, kPhoto.width() - 300, y + 20);
        return image;
    }();
    return still;
}

void reportMemory(benchmark::State& state)
{
    state.counters["peak_MiB"] = falen::bench::peakResidentMiB();
    state.counters["photo_MiB"] = kPhoto.width() * kPhoto.height() * 4 / (1024.0 * 1024.0);
}

void BM_CropPipeline(benchmark::State& state)
{
    using namespace QEVImagePickerCrop;
    const QImage& still = cameraStill();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TurnedPicture picture(uprightImage(still));
        for (int i = 0; i < 4; ++i)
            picture.turnClockwise();
        const QImage finished = finishedCrop(picture, kCut, kScreen, kScreenScale, CropSource::LandscapeShot);
        picture = TurnedPicture();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // 2,000 × 1,000 turned to 1,000 × 2,000, fitted into 750 × 1,334 pixels.
        if (finished.size() != QSize(667, 1334))
            state.SkipWithError("unexpected size");
    }
    reportMemory(state);
}
BENCHMARK(BM_CropPipeline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CropScreenPipeline(benchmark::State& state)
{
    const QImage& still = cameraStill();
    for (auto _ : state) {
        QImage delivered;
        QElapsedTimer timer;
        timer.start();
        {
            QEVImagePickerCropPreviewViewController screen(
                still, QEVImagePickerCropPreviewViewController::CropSource::LandscapeShot);
            screen.resize(kScreen.toSize());
            screen.loadViewIfNeeded();
            for (int i = 0; i < 4; ++i)
                screen.rotateImage();
            screen.cropFinishBlock = [&delivered](const QImage& image) { delivered = image; };
            // Not presented, so the delivery runs at once.
            screen.finishCrop();
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (delivered.isNull())
            state.SkipWithError("nothing delivered");
    }
    reportMemory(state);
}
BENCHMARK(BM_CropScreenPipeline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
