// The image picker at the sizes of a full phone library: listing 20 albums of 500 photos cold and
// from the cache, the first screen of a grid of 1,000 camera photos (4,000 × 3,000), a fling
// through that grid, and confirming nine of those photos.
#include "BenchClock.h"
#include "foundation/FalenConfig.h"
#include "screens/media/QEVImagePickerAlbumsController.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerThumbCell.h"
#include "screens/media/QEVImagePickerThumbController.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVCollectionView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

constexpr int kDistinctPictures = 8;

QColor pictureColour(int i)
{
    return QColor::fromHsv((i * 45) % 360, 200, 220);
}

// A camera-sized photo of one colour with some detail, so the JPEG is not trivially small.
QByteArray cameraJpeg(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(colour.darker(130), 6));
    for (int x = 0; x < size.width(); x += 97)
        painter.drawLine(x, 0, size.width() - x, size.height());
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

//! Folders of photos that are a few real files hard-linked under many names.
struct Library {
    QTemporaryDir root;
    QStringList originals;
    //! The original each listed name is a link of.
    QHash<QString, int> originalOf;

    Library(QSize size)
    {
        for (int i = 0; i < kDistinctPictures; ++i) {
            const QString path = root.filePath(QStringLiteral(".original%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(cameraJpeg(size, pictureColour(i)));
            originals << path;
        }
    }
    void fill(const QString& folder, int count)
    {
        const QString dir = root.filePath(folder);
        QDir().mkpath(dir);
        for (int i = 0; i < count; ++i) {
            const QString name = QDir(dir).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QChar('0')));
            ::link(QFile::encodeName(originals.at(i % kDistinctPictures)).constData(),
                QFile::encodeName(name).constData());
            originalOf.insert(QFileInfo(name).absoluteFilePath(), i % kDistinctPictures);
        }
    }
    void use() const
    {
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), root.path());
        // The originals are hidden files the library does not list; the root has no album.
    }
};

bool waitUntil(const std::function<bool()>& ready, int msec = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > msec)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

Library& albumLibrary()
{
    static Library library = [] {
        Library lib({64, 48});
        for (int f = 0; f < 20; ++f)
            lib.fill(QStringLiteral("album%1").arg(f, 2, 10, QChar('0')), 500);
        return lib;
    }();
    return library;
}

Library& cameraLibrary()
{
    static Library library = [] {
        Library lib({4000, 3000});
        lib.fill(QStringLiteral("camera"), 1000);
        return lib;
    }();
    return library;
}

void BM_AlbumListCold(benchmark::State& state)
{
    albumLibrary().use();
    for (auto _ : state) {
        QEVImagePickerManager::resetForTesting();
        QEVImagePickerManager* manager = QEVImagePickerManager::defaultManager();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        manager->fetchAlbumsWithCompletion(manager, [&done] { done = true; });
        if (!waitUntil([&done] { return done; }))
            state.SkipWithError("listing did not end");
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (manager->albums().size() != 20)
            state.SkipWithError("expected 20 albums");
    }
    state.counters["photos"] = 20 * 500;
}
BENCHMARK(BM_AlbumListCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Lists the albums once, then times `open` on a window, each iteration: `open` shows a screen
// from the cached list and says whether it showed what it should.
void timeOpeningFromCache(benchmark::State& state, const std::function<bool(QEVWindow&)>& open)
{
    albumLibrary().use();
    QEVImagePickerManager::resetForTesting();
    QEVImagePickerManager* manager = QEVImagePickerManager::defaultManager();
    bool loaded = false;
    manager->fetchAlbumsWithCompletion(manager, [&loaded] { loaded = true; });
    waitUntil([&loaded] { return loaded; });
    QEVWindow window;
    window.makeKeyAndVisible();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool shown = open(window);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!shown)
            state.SkipWithError("the cached list was not shown");
        window.setRootViewController(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The album list opened again: the screen takes the cached list and its table shows the 20
// albums. Opened on its own, so it pushes no grid (the grid's first screen is measured below).
void BM_AlbumListFromCache(benchmark::State& state)
{
    timeOpeningFromCache(state, [](QEVWindow& window) {
        auto* albums = new QEVImagePickerAlbumsController();
        window.setRootViewController(albums);
        return !albums->table()->visibleCells().isEmpty() && albums->albums().size() == 20;
    });
}
BENCHMARK(BM_AlbumListFromCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// For comparison: the same in the picker's navigation stack, which also opens the grid of the
// largest album (500 photos) straight away.
void BM_AlbumListAndGridFromCache(benchmark::State& state)
{
    timeOpeningFromCache(state, [](QEVWindow& window) {
        auto* stack = new QEVNavigationViewController(new QEVImagePickerAlbumsController());
        window.setRootViewController(stack);
        return stack->viewControllers().size() == 2;
    });
}
BENCHMARK(BM_AlbumListAndGridFromCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

struct GridFixture {
    QEVWindow window;
    QEVImagePickerThumbController* grid = nullptr;

    GridFixture()
    {
        cameraLibrary().use();
        QEVImagePickerManager::resetForTesting();
        QEVImagePickerManager* manager = QEVImagePickerManager::defaultManager();
        bool loaded = false;
        manager->fetchAlbumsWithCompletion(manager, [&loaded] { loaded = true; });
        waitUntil([&loaded] { return loaded; });
        window.makeKeyAndVisible();
    }
    //! Opens the grid of the camera album and returns once its screen is shown.
    void open()
    {
        auto* albums = new QEVImagePickerAlbumsController();
        auto* stack = new QEVNavigationViewController(albums);
        window.setRootViewController(stack);
        grid = qobject_cast<QEVImagePickerThumbController*>(stack->topViewController());
    }
    QList<QEVImagePickerThumbCell*> cells() const
    {
        QList<QEVImagePickerThumbCell*> list;
        for (QEVCollectionViewCell* cell : grid->collectionView()->visibleCells())
            list << static_cast<QEVImagePickerThumbCell*>(cell);
        return list;
    }
    bool screenFilled() const
    {
        if (!grid->collectionView()->isVisible())
            return false;
        const auto visible = cells();
        return !visible.isEmpty() && std::all_of(visible.begin(), visible.end(), [](auto* cell) {
            return !cell->imageView()->image().isNull();
        });
    }
    //! Cells that show another item than the one at their place, or whose picture is not the
    //! one of the photo they show. Links of one original share its time, so the album lists them
    //! grouped by original: the photo is found by its name, not by its place.
    int staleCells() const
    {
        const Library& library = cameraLibrary();
        int stale = 0;
        for (QEVImagePickerThumbCell* cell : cells()) {
            const int index = cell->tag() - QEVImagePickerThumbCell::kTagOffset;
            if (index < 0 || index >= grid->assets().size() || grid->assets().at(index) != cell->asset()) {
                ++stale;
                continue;
            }
            const QImage image = cell->imageView()->image().toImage();
            if (image.isNull())
                continue;
            const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
            const QColor expected = pictureColour(library.originalOf.value(cell->asset(), -1));
            // Hues go round: 359 and 1 are two degrees apart.
            const int apart = std::abs(centre.hue() - expected.hue()) % 360;
            if (std::min(apart, 360 - apart) > 12)
                ++stale;
        }
        return stale;
    }
};

void BM_GridFirstScreen(benchmark::State& state)
{
    for (auto _ : state) {
        // A new manager each time: nothing in the thumbnail cache.
        GridFixture fresh;
        QElapsedTimer timer;
        timer.start();
        fresh.open();
        if (!fresh.grid || !waitUntil([&fresh] {
                QEVAnimator::runPendingForTesting();
                return fresh.screenFilled();
            }))
            state.SkipWithError("the first screen did not fill");
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_GridFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A fling from the newest row to the oldest at 60 frames a second, 400 points a frame; then the
// grid settles. Reported: the longest frame on the GUI thread, stale cells seen on any frame, and
// the thumbnail cache against its limit.
void BM_GridFling(benchmark::State& state)
{
    GridFixture fixture;
    fixture.open();
    waitUntil([&fixture] { return fixture.screenFilled(); });
    qint64 longestFrameNs = 0;
    // The GUI thread's own time in its longest frame: on a shared machine the wall time also
    // holds the time the thread waited for a core.
    qint64 longestFrameCpuNs = 0;
    int stale = 0;
    for (auto _ : state) {
        QEVCollectionView* view = fixture.grid->collectionView();
        view->setContentOffset(QPointF(0, view->maxOffsetY()));
        QElapsedTimer total;
        total.start();
        for (qreal y = view->maxOffsetY(); y > 0; y -= 400) {
            QElapsedTimer frame;
            frame.start();
            const qint64 cpuStart = falen::bench::threadCpuNs();
            view->setContentOffset(QPointF(0, qMax<qreal>(0, y - 400)));
            // The frame: the scroll's events, the delivered thumbnails and the repaint of what
            // moved, as the window system would ask for it.
            QCoreApplication::processEvents();
            fixture.window.repaint();
            longestFrameNs = qMax(longestFrameNs, frame.nsecsElapsed());
            longestFrameCpuNs = qMax(longestFrameCpuNs, falen::bench::threadCpuNs() - cpuStart);
            stale += fixture.staleCells();
            QThread::msleep(qMax<qint64>(0, 16 - frame.elapsed()));
        }
        waitUntil([&fixture] { return fixture.screenFilled(); });
        stale += fixture.staleCells();
        state.SetIterationTime(total.nsecsElapsed() / 1e9);
    }
    state.counters["longest_frame_ms"] = longestFrameNs / 1e6;
    state.counters["longest_frame_cpu_ms"] = longestFrameCpuNs / 1e6;
    state.counters["stale_cells"] = stale;
    state.counters["cache_MB"] = QEVImagePickerManager::defaultManager()->thumbnailCacheBytes() / 1048576.0;
    state.counters["cache_limit_MB"] = QEVImagePickerManager::kThumbnailCacheBytes / 1048576.0;
}
BENCHMARK(BM_GridFling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ConfirmNinePhotos(benchmark::State& state)
{
    const Library& library = cameraLibrary();
    QStringList nine;
    for (int i = 0; i < 9; ++i)
        nine << QDir(library.root.filePath(QStringLiteral("camera")))
                    .filePath(QStringLiteral("IMG_%1.jpg").arg(i * 7, 4, 10, QChar('0')));
    QEVImagePickerManager* manager = QEVImagePickerManager::defaultManager();
    QObject context;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QList<QImage> result;
        bool done = false;
        manager->scaleImagesForAssets(nine, {160, 160}, {750, 1334}, 0, &context,
            [&](const QList<QImage>& images) {
                result = images;
                done = true;
            });
        waitUntil([&done] { return done; });
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (result.size() != 9)
            state.SkipWithError("expected 9 pictures");
    }
}
BENCHMARK(BM_ConfirmNinePhotos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
