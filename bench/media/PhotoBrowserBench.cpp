// The photo browser paging one by one through 50 camera-sized pictures (4000 × 3000 JPEG) that
// the local service serves over HTTP: page views alive, decode times and threads, the longest
// stall of the main thread, the memory cache against its limit. And one memory-cache hit.
#include "BenchClock.h"
#include "foundation/Utils.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/media/QEVPhotoView.h"
#include "support/TestSupport.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVViewController.h"
#include "ui/QEVWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

// Draws synthetic camera pictures into a temporary folder, serves them from a local HTTP server,
// and measures three things on them: a photo browser walking through the whole set, one decode
// from bytes in memory, and one repeated request for a picture the loader already holds. Folder
// and server are built on first use and shared by the benchmarks, each of which asks for them
// before its timed loop. Waits run the main thread's event loop instead of sleeping, so timers,
// repaints and queued deliveries go on meanwhile. The paging and cache benchmarks reset the shared
// loader before and after their work, so neither leaves it filled for the next.
constexpr int kPictures = 50;
constexpr int kDistinct = 5; // drawn once each, copied under the other names

// Something like a photograph for the encoder: smooth light, shapes, and grain.
QImage cameraPicture(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient light(0, 0, 4000, 3000);
    light.setColorAt(0, QColor::fromHsv((seed * 70) % 360, 120, 230));
    light.setColorAt(1, QColor::fromHsv((seed * 70 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), light);
    // Seeded from the picture's number, so a rerun of the same build draws the same shapes and
    // grain, while each seed gives a different picture.
    QRandomGenerator random(quint32(seed) + 1);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 150, 200, 180));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(4000), random.bounded(3000)),
                            random.bounded(40, 400), random.bounded(40, 400));
    }
    // Painting must be finished before the rows are written directly; the painter would otherwise
    // still be active on the image whose pixels change below.
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(17) gives 0 to 16, so the grain runs from -8 to 8. The same value goes to
            // all three channels, which changes brightness but not hue, and the clamp stops
            // wrapping: 250 + 8 becomes 255, not 258.
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

// Polls the condition about once a millisecond. It is tested before the deadline, so one that
// already holds returns true without running any events; false means the time ran out. The
// deadline is looked at only between turns, so a slow event handler can overrun it.
bool waitUntil(const std::function<bool()>& done, int timeoutMsec = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMsec)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// How long the main thread stayed away from a 1 ms timer: the longest gap on the wall clock,
// and the longest stretch of the thread's own work between two ticks (the gap less the time a
// busy machine kept it waiting for a processor).
class StallWatch {
public:
    StallWatch()
    {
        // A coarse timer may be shifted by Qt to save wake-ups; the precise type keeps the normal
        // gap near 1 ms, so that a long one stands for a stall.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        // The lambda uses this without a context object. That holds because the connection ends
        // with m_timer, a member, so no tick can arrive after the watch is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = falen::bench::threadCpuNs();
            // Ticks at 3 ms and 45 ms give a gap of 42 ms; if the thread used 30 ms of processor
            // time between them, the work recorded is 30 ms.
            m_longestGapNsec = std::max(m_longestGapNsec, now - m_last);
            m_longestWorkNsec = std::max(m_longestWorkNsec, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    // m_last is 0 because the clock restarts here, and the processor time needs its own baseline,
    // or the first tick would count all the thread had used before. The two maxima are not
    // cleared, so they span every start of the same object.
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = falen::bench::threadCpuNs();
        m_timer.start();
    }
    // A gap is recorded by the tick that ends it, so time since the last tick is left out once the
    // timer stops.
    void stop() { m_timer.stop(); }
    double longestGapMsec() const { return double(m_longestGapNsec) / 1e6; }
    double longestWorkMsec() const { return double(m_longestWorkNsec) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestGapNsec = 0;
    qint64 m_longestWorkNsec = 0;
};

// Linux gives ru_maxrss in KiB, hence the division. It is the high-water mark of the whole process
// and does not fall, so drawing the served pictures counts too.
double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

struct Served {
    // Declared before the server, so the folder exists when its path is passed on and is removed
    // only after the server object has been destroyed.
    QTemporaryDir folder;
    std::unique_ptr<falen::test::DevServer> server;
    Served()
    {
        for (int i = 0; i < kDistinct; ++i)
            cameraPicture(i).save(folder.filePath(QStringLiteral("d%1.jpg").arg(i)), "JPEG", 85);
        for (int i = 0; i < kPictures; ++i) {
            // p7.jpg, for example, is a copy of d2.jpg. Fifty addresses thus need only five slow
            // drawings and encodings.
            QFile::copy(folder.filePath(QStringLiteral("d%1.jpg").arg(i % kDistinct)),
                        folder.filePath(QStringLiteral("p%1.jpg").arg(i)));
        }
        server = std::make_unique<falen::test::DevServer>(
            QStringList{QStringLiteral("--pictures"), folder.path()});
    }
    // Only 0 to kPictures - 1 name files that were made.
    QUrl url(int i) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/pictures/p%2.jpg")
                        .arg(server->httpPort())
                        .arg(i));
    }
    qint64 pictureBytes() const { return QFileInfo(folder.filePath(QStringLiteral("p0.jpg"))).size(); }
};

Served& served()
{
    static Served instance;
    return instance;
}

void BM_PhotoBrowserPagingFiftyCameraPictures(benchmark::State& state)
{
    Served& pictures = served();
    if (!pictures.server->isRunning()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QEVImageLoader::resetForTesting();
        // The whole directory around one cached file goes, so pictures kept on disk by an earlier
        // run cannot replace the download.
        QDir(QFileInfo(QEVImageLoader::cacheFilePath(pictures.url(0))).path()).removeRecursively();
        QEVImageLoader* loader = QEVImageLoader::shared();
        double longestDecodeMsec = 0;
        int decodes = 0;
        int decodesOnMainThread = 0;
        // The handler writes to locals of this iteration, so it must not fire once the iteration
        // has ended.
        QObject::connect(loader, &QEVImageLoader::pictureDecoded, loader,
                         [&](const QUrl&, qint64 usec, bool offGuiThread) {
                             ++decodes;
                             decodesOnMainThread += offGuiThread ? 0 : 1;
                             longestDecodeMsec = std::max(longestDecodeMsec, usec / 1000.0);
                         });
        auto window = std::make_unique<QEVWindow>();
        window->makeKeyAndVisible();
        auto* root = new QEVViewController();
        window->setRootViewController(root);
        // The screen below has its Chinese texts on show, as in the running client, so the
        // browser's overlay texts find their font loaded.
        auto* title = new QLabel(QStringLiteral("班级圈 加载中..."), root);
        title->setFont(QEVAppStyle::boldSystemFont(14));
        title->setGeometry(0, 20, 375, 30);
        title->show();
        // Renders the window at once, which puts the label's font loading into the paused part.
        window->grab();
        QList<std::shared_ptr<QEVPhoto>> photos;
        for (int i = 0; i < kPictures; ++i) {
            auto* thumbnail = new QEVImageView(root);
            // Five thumbnails to a row: number 7 is in column 2 of row 1, at x = 154 and y = 128.
            thumbnail->setGeometry(10 + (i % 5) * 72, 70 + (i / 5) * 58, 64, 48);
            auto photo = std::make_shared<QEVPhoto>();
            photo->imageURL = pictures.url(i);
            photo->fromImageView = thumbnail;
            photos << photo;
        }
        state.ResumeTiming();

        auto* browser = new QEVPhotoBrowserController();
        browser->setPhotos(photos);
        browser->show();
        QEVPagingScrollView* pager = nullptr;
        StallWatch stalls;
        qint64 largestCache = 0;
        int mostPageViews = 0;
        // A page without a view yet counts as not shown. The picture alone is not enough either:
        // the page's hud must be gone as well.
        const auto shown = [&](int i) {
            QEVPhotoView* page = browser->photoViewAt(i);
            return page && !page->photo()->image.isNull() && page->hud() == nullptr;
        };
        // Paging starts once the first picture is there.
        bool ok = waitUntil([&] { return shown(0); });
        pager = browser->scrollView();
        // Started after the first picture, so opening the browser is in the timed part but not in
        // the stall figures.
        stalls.start();
        for (int i = 0; ok && i < kPictures; ++i) {
            ok = waitUntil([&] { return shown(i); });
            largestCache = std::max(largestCache, loader->memoryCacheBytes());
            // Sampled once per page after its picture is shown; the search is recursive and finds
            // page views at any depth under the pager.
            mostPageViews = std::max(mostPageViews, int(pager->findChildren<QEVPhotoView*>().size()));
            if (i + 1 < kPictures) {
                // With a width of 375, leaving page 2 aims at 1,125. Whole numbers of this size
                // are exact in a qreal, so the wait can compare with == once the animation lands.
                const qreal target = (i + 1) * pager->width();
                pager->setContentOffset(QPointF(target, 0), true); // a swipe settling
                ok = ok && waitUntil([&] { return pager->contentOffset().x() == target; });
            }
        }
        stalls.stop();

        state.PauseTiming();
        if (!ok)
            state.SkipWithError("a picture did not arrive");
        state.counters["pictures"] = kPictures;
        state.counters["pictureMB"] = double(pictures.pictureBytes()) / (1024 * 1024);
        state.counters["mostPageViews"] = mostPageViews;
        state.counters["decodes"] = decodes;
        state.counters["decodesOnMainThread"] = decodesOnMainThread;
        state.counters["longestDecodeMs"] = longestDecodeMsec;
        state.counters["longestMainThreadGapMs"] = stalls.longestGapMsec();
        state.counters["longestMainThreadWorkMs"] = stalls.longestWorkMsec();
        state.counters["largestMemoryCacheMB"] = double(largestCache) / (1024 * 1024);
        state.counters["memoryCacheLimitMB"] = double(QEVImageLoader::kMemoryCacheBytes) / (1024 * 1024);
        state.counters["peakMemoryMB"] = peakResidentMB();
        window.reset();
        QEVImageLoader::resetForTesting();
        state.ResumeTiming();
    }
}
// One iteration is one full walk from an emptied cache; left to itself the library would choose
// the count and repeat the setup with it.
BENCHMARK(BM_PhotoBrowserPagingFiftyCameraPictures)->Iterations(1)->Unit(benchmark::kMillisecond);

// The decode alone, as the loader's workers do it, in processor time.
void BM_DecodeCameraPicture(benchmark::State& state)
{
    QFile file(served().folder.filePath(QStringLiteral("d0.jpg")));
    file.open(QIODevice::ReadOnly);
    // Read before the loop, so no disk access is timed.
    const QByteArray bytes = file.readAll();
    QSize size;
    for (auto _ : state) {
        const std::optional<QImage> image =
            Utils::imageWithData(bytes, QEVImageLoader::kMaxDecodedSide);
        // QSize() is -1 × -1, so a failed decode shows as -1 in the counters.
        size = image ? image->size() : QSize();
    }
    state.counters["decodedWidth"] = size.width();
    state.counters["decodedHeight"] = size.height();
}
// Processor time of the whole process, so threads a decoder might start are included.
BENCHMARK(BM_DecodeCameraPicture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ImageLoaderMemoryCacheHit(benchmark::State& state)
{
    Served& pictures = served();
    QEVImageLoader::resetForTesting();
    QEVImageLoader* loader = QEVImageLoader::shared();
    QEVImageView view;
    loader->setImage(&view, pictures.url(0), QPixmap());
    // The first request only fills the memory cache. Without this wait the loop could time
    // requests for a picture still on its way.
    if (!waitUntil([&] { return !loader->cachedPicture(pictures.url(0)).isNull(); })) {
        state.SkipWithError("the picture did not arrive");
        return;
    }
    const QPixmap placeholder(4, 4);
    for (auto _ : state) {
        loader->setImage(&view, pictures.url(0), placeholder);
        benchmark::DoNotOptimize(view.image().cacheKey());
    }
    state.counters["pictureSide"] = view.image().width();
    QEVImageLoader::resetForTesting();
}
BENCHMARK(BM_ImageLoaderMemoryCacheHit)->Unit(benchmark::kMicrosecond);

} // namespace
