/*
 * Drives the shared picture loader end to end: a view gets a placeholder, asks for an address, and
 * is looked at again once the loader no longer waits for it. One-colour pictures, served by a
 * local HTTP server or written to the media folder, let one pixel tell the outcome: gray means the
 * placeholder stayed. Request counts on the server and the loader's own counters separate a cached
 * picture from a fetched one. The loader is shared by the whole process, so the fixture resets it
 * around each test. Waiting runs the event loop, without which no answer would arrive.
 */
#include "LocalHttpServer.h"
#include "UiTestSupport.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVPictureHeader.h"
#include "foundation/Utils.h"
#include "support/DamagedPictures.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVPaintedView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

#include <sched.h>

using falen::test::LocalHttpServer;

namespace {

// PNG is lossless and RGB32 has no transparency, so the colour put in comes back exactly and tests
// can compare with equality.
QByteArray png(const QColor& colour, QSize size = {6, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return falen::test::pngBytes(image);
}

// One corner pixel is enough because the pictures compared this way are filled with a single
// colour.
QColor colourOf(const QEVImageView& view)
{
    return view.image().toImage().pixelColor(0, 0);
}

class QEVImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Also done here, not just in TearDown, so a test starts from an empty loader even if code
        // outside this fixture used the shared one before.
        QEVImageLoader::resetForTesting();
        placeholder.fill(Qt::gray);
    }
    // Runs before the fixture's members are destroyed, so the loader is reset while the server it
    // was fetching from still exists.
    void TearDown() override { QEVImageLoader::resetForTesting(); }
    QEVImageLoader* loader() { return QEVImageLoader::shared(); }
    // The wait ends on failure as well as on success, so a true result says nothing about the
    // picture; callers check the colour or the callback afterwards. False means Qt's default
    // timeout of five seconds passed.
    bool waitFor(QEVImageView& view) // until nothing is waiting for the view
    {
        return QTest::qWaitFor([&]() { return !loader()->isWaiting(&view); });
    }

    LocalHttpServer server;
    QPixmap placeholder{4, 4};
};

TEST_F(QEVImageLoaderTest, PlaceholderAtOnceThenThePictureFromNetworkMemoryAndMediaFolder)
{
    server.setBody(QStringLiteral("/a.png"), png(Qt::red));
    QEVImageView view;
    loader()->setImage(&view, server.url(QStringLiteral("/a.png")), placeholder);
    // Checked before any event is processed, so the placeholder has to be set inside setImage
    // itself.
    EXPECT_EQ(colourOf(view), QColor(Qt::gray));
    ASSERT_TRUE(waitFor(view));
    EXPECT_EQ(colourOf(view), QColor(Qt::red));
    const QString kept = QEVImageLoader::cacheFilePath(server.url(QStringLiteral("/a.png")));
    EXPECT_TRUE(QFile::exists(kept));
    // The mask 0x7077 keeps the owner, group and other bits and leaves out Qt's separate "user"
    // bits (0x0700), which describe the current user and would repeat the owner's. What remains
    // must be exactly owner read and write: no execute bit, nothing for group or others.
    EXPECT_EQ(QFile::permissions(kept) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Again from memory at once, then (a new loader) from the media folder: no second fetch.
    QEVImageView second;
    loader()->setImage(&second, server.url(QStringLiteral("/a.png")), placeholder);
    EXPECT_EQ(colourOf(second), QColor(Qt::red));
    // Drops the pictures in memory but leaves the file on disk, so the third view can only be
    // served from that file. The loader is looked up anew through loader() after this, never
    // through a kept pointer.
    QEVImageLoader::resetForTesting();
    QEVImageView third;
    loader()->setImage(&third, server.url(QStringLiteral("/a.png")), placeholder);
    ASSERT_TRUE(waitFor(third));
    EXPECT_EQ(colourOf(third), QColor(Qt::red));
    EXPECT_EQ(server.requestCount(QStringLiteral("/a.png")), 1);
}

TEST_F(QEVImageLoaderTest, WhatIsNotAPictureKeepsThePlaceholder)
{
    QTemporaryDir dir;
    server.setBody(QStringLiteral("/text.png"), "not a picture");
    // The body is a valid red picture, so a gray view proves that the status 500 decides and the
    // body is ignored.
    server.setAnswer(QStringLiteral("/gone.png"), {500, png(Qt::red), "image/png"});
    // Larger than the loader takes, though it starts like a picture.
    server.setBody(QStringLiteral("/huge.png"),
                   png(Qt::red) + QByteArray(int(QEVImageLoader::kMaxBodyBytes), '\0'));
    // The first five cases must end without any web request; the last four reach the server and
    // fail there or on what it sends.
    const QUrl cases[] = {
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent.png"))),
        QUrl::fromLocalFile(dir.path()), // a folder
        QUrl::fromLocalFile(QStringLiteral("/dev/zero")), // no regular file: never read
        QUrl(QStringLiteral("ftp://127.0.0.1/a.png")),
        QUrl(),
        server.url(QStringLiteral("/text.png")),
        server.url(QStringLiteral("/gone.png")),
        server.url(QStringLiteral("/missing.png")),
        server.url(QStringLiteral("/huge.png")),
    };
    for (const QUrl& url : cases) {
        QEVImageView view;
        bool failed = false;
        QEVImageLoader::Request request;
        // A failure is reported as a null picture. As the flag starts false, a callback that is
        // never called fails the test too.
        request.completed = [&failed](const QPixmap& picture) { failed = picture.isNull(); };
        loader()->setImage(&view, url, placeholder, request);
        ASSERT_TRUE(waitFor(view)) << url.toString().toStdString();
        EXPECT_EQ(colourOf(view), QColor(Qt::gray)) << url.toString().toStdString();
        EXPECT_TRUE(failed) << url.toString().toStdString();
    }
    // The four are /text.png, /gone.png, /missing.png and /huge.png; the three file addresses, the
    // ftp one and the empty one add nothing.
    EXPECT_EQ(loader()->fetchCount(), 4); // only the web addresses were asked for
    // An address that gave nothing is not asked again right away (rows are filled often).
    QEVImageView again;
    loader()->setImage(&again, server.url(QStringLiteral("/missing.png")), placeholder);
    // Already settled when setImage returns: the remembered failure answers without a fetch, which
    // the unchanged count of 1 on the server confirms.
    EXPECT_FALSE(loader()->isWaiting(&again));
    EXPECT_EQ(server.requestCount(QStringLiteral("/missing.png")), 1);
}

TEST_F(QEVImageLoaderTest, FormatIsToldByTheBytesAndWebPIsRead)
{
    QImage green(5, 5, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Name and content type both claim JPEG while the bytes are WebP, so the picture loads only if
    // the loader goes by the bytes.
    server.setAnswer(QStringLiteral("/photo.jpg"), {200, *Utils::dataInWebPWithImage(green),
                                                    "image/jpeg"});
    QEVImageView view;
    loader()->setImage(&view, server.url(QStringLiteral("/photo.jpg")), placeholder);
    ASSERT_TRUE(waitFor(view));
    const QColor shown = colourOf(view);
    // Pure green is (0, 255, 0); the margins allow for the small colour shifts of lossy coding but
    // would still reject the gray placeholder.
    EXPECT_LT(shown.red(), 30); // lossy, but green
    EXPECT_GT(shown.green(), 220);
}

TEST_F(QEVImageLoaderTest, AReusedViewShowsOnlyItsLastPicture)
{
    server.setBody(QStringLiteral("/first.png"), png(Qt::red));
    server.setBody(QStringLiteral("/second.png"), png(Qt::blue));
    QEVImageView view;
    loader()->setImage(&view, server.url(QStringLiteral("/first.png")), placeholder);
    // Asked before the event loop has run, so the first request is still open and has to give way
    // to this one.
    loader()->setImage(&view, server.url(QStringLiteral("/second.png")), placeholder);
    ASSERT_TRUE(waitFor(view));
    EXPECT_EQ(colourOf(view), QColor(Qt::blue));
    // The wait gives a late first answer time to arrive; without it the check below could pass
    // just because red had not come yet.
    QTest::qWait(50); // the first fetch was dropped and paints nothing later
    EXPECT_EQ(colourOf(view), QColor(Qt::blue));

    // Cancelled, or gone: the picture arrives for nobody, but is kept for the next asker.
    server.setBody(QStringLiteral("/third.png"), png(Qt::green));
    QEVImageView cancelled;
    loader()->setImage(&cancelled, server.url(QStringLiteral("/third.png")), placeholder);
    loader()->cancel(&cancelled);
    EXPECT_FALSE(loader()->isWaiting(&cancelled));
    // Destroyed while its request is open, so the loader must not touch the view when the picture
    // arrives.
    auto gone = std::make_unique<QEVImageView>();
    loader()->setImage(gone.get(), server.url(QStringLiteral("/third.png")), placeholder);
    gone.reset();
    // No view is left to wait for, so the count of open fetches is watched instead.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return loader()->pendingCount() == 0; }));
    EXPECT_EQ(colourOf(cancelled), QColor(Qt::gray));
    QEVImageView later;
    loader()->setImage(&later, server.url(QStringLiteral("/third.png")), placeholder);
    // Shown with no wait, hence from memory. The server's count of 1 covers all three askers: the
    // cancelled view, the destroyed one and this one.
    EXPECT_EQ(colourOf(later), QColor(Qt::green));
    EXPECT_EQ(server.requestCount(QStringLiteral("/third.png")), 1);
}

// Addresses come from the server: a file address is read only for the client's own files.
TEST_F(QEVImageLoaderTest, OnlyFilesOfTheMediaFolderAreReadFromDisk)
{
    QTemporaryDir elsewhere;
    // Both places get the same valid red picture, so a gray view below means the address was
    // refused and not that the file was unreadable. The file is closed when the lambda returns,
    // before the loader looks at it.
    const auto write = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::red));
    };
    const QString own = Utils::cachePathForMedia(QStringLiteral("1700000000.000000.webp"));
    const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
    const QString link = Utils::cachePathForMedia(QStringLiteral("link.png"));
    write(own);
    write(outside);
    ASSERT_TRUE(QFile::link(outside, link));
    // Begins with the cache folder's path yet leads out of it, so comparing the text of the path
    // alone would accept it. If the documents root is /d and the cache folder is /d/c, the file
    // /t/s.png becomes /d/c/../../t/s.png, which is /t/s.png again.
    const QString escaping = QEVEnvironment::cacheDirectory() + QStringLiteral("/../")
        + QDir(QEVEnvironment::documentsRoot()).relativeFilePath(outside);
    const struct {
        QUrl url;
        bool read;
    } cases[] = {
        {QUrl::fromLocalFile(own), true},
        {QUrl::fromLocalFile(outside), false},
        {QUrl::fromLocalFile(link), false}, // a link in the folder to a file elsewhere
        {QUrl::fromLocalFile(escaping), false},
        {QUrl(QStringLiteral("file://") + outside), false},
    };
    for (const auto& c : cases) {
        QEVImageView view;
        loader()->setImage(&view, c.url, placeholder);
        ASSERT_TRUE(waitFor(view)) << c.url.toString().toStdString();
        EXPECT_EQ(colourOf(view), c.read ? QColor(Qt::red) : QColor(Qt::gray))
            << c.url.toString().toStdString();
    }
    // A refused file address must not be handed on to the network either.
    EXPECT_EQ(loader()->fetchCount(), 0);
}

// A painted row takes two pictures at once: one request stands for the row, one for its canvas,
// so neither replaces the other.
TEST_F(QEVImageLoaderTest, APaintedViewTakesEachPictureIntoItsOwnPlace)
{
    const auto write = [&](const QString& name, const QColor& colour) {
        QFile file(Utils::cachePathForMedia(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(colour));
        return QUrl::fromLocalFile(file.fileName());
    };
    QWidget row;
    // The row owns the canvas and deletes it; the painter function is empty because only the
    // loading matters here.
    auto* canvas = new QEVPaintedView([](QPainter&) {}, &row);
    QPixmap avatar;
    QPixmap photo;
    // The third argument makes the row the one waiting for this picture. The next call leaves it
    // out and the canvas itself waits, which is why the condition below asks about both. With a
    // single waiter the second request would replace the first and the avatar would stay null.
    canvas->loadPicture(write(QStringLiteral("avatar.png"), Qt::red), &avatar, &row);
    canvas->loadPicture(write(QStringLiteral("photo.png"), Qt::green), &photo);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !loader()->isWaiting(&row) && !loader()->isWaiting(canvas); }));
    EXPECT_EQ(avatar.toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(photo.toImage().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(QEVImageLoaderTest, ProgressThenCompletionAndOneFetchForARepeatedRequest)
{
    // Large enough that its size, 300 by 200, cannot be confused with the 4 by 4 placeholder when
    // the delivered picture is checked.
    const QByteArray body = png(Qt::red, {300, 200});
    server.setBody(QStringLiteral("/p.png"), body);
    QEVImageView view;
    QList<QPair<qint64, qint64>> reports;
    int completions = 0;
    QPixmap delivered;
    QEVImageLoader::Request request;
    request.progress = [&](qint64 received, qint64 expected) { reports.append({received, expected}); };
    request.completed = [&](const QPixmap& picture) { ++completions, delivered = picture; };
    const QUrl url = server.url(QStringLiteral("/p.png"));
    // The view asks again while the first is under way: the second takes over the same fetch.
    loader()->setImage(&view, url, placeholder);
    // Only this second request carries callbacks, so one completion and a server count of 1
    // together show that it joined the running fetch and was neither ignored nor sent again.
    loader()->setImage(&view, url, placeholder, request);
    ASSERT_TRUE(waitFor(view));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(delivered.size(), QSize(300, 200));
    EXPECT_EQ(colourOf(view), QColor(Qt::red));
    ASSERT_FALSE(reports.isEmpty());
    // The first report comes before any byte and already knows the full length; the last one has
    // received equal to expected.
    EXPECT_EQ(reports.first(), qMakePair(qint64(0), qint64(body.size())));
    EXPECT_EQ(reports.last(), qMakePair(qint64(body.size()), qint64(body.size())));
    EXPECT_EQ(server.requestCount(QStringLiteral("/p.png")), 1);
}

TEST_F(QEVImageLoaderTest, AFailedAddressIsAskedAgainOnlyWhenARequestSaysSo)
{
    const QUrl missing = server.url(QStringLiteral("/missing.png"));
    // Uses a fresh view each time, so what carries over between calls is the loader's memory of
    // the address and not the state of a view. EXPECT is used inside because ASSERT returns
    // without a value and would not compile in a lambda that returns one.
    const auto loadOnce = [&](QEVImageLoader::Options options) {
        QEVImageView view;
        bool failed = false;
        loader()->setImage(&view, missing, placeholder,
                           {options, {}, [&failed](const QPixmap& p) { failed = p.isNull(); }});
        EXPECT_TRUE(waitFor(view));
        return failed;
    };
    EXPECT_TRUE(loadOnce({}));
    EXPECT_TRUE(loader()->hasFailed(missing));
    // Still reported as failed to the caller, though the server is not asked; RetryFailed below is
    // what raises the count to 2.
    EXPECT_TRUE(loadOnce({}));
    EXPECT_EQ(server.requestCount(QStringLiteral("/missing.png")), 1);
    EXPECT_TRUE(loadOnce(QEVImageLoader::RetryFailed));
    EXPECT_EQ(server.requestCount(QStringLiteral("/missing.png")), 2);
}

// Only an address no server answered for (or a gateway said was down) failed for want of a
// connection; it stays so until a fetch of it gives the picture.
TEST_F(QEVImageLoaderTest, AFailureForWantOfAConnectionIsToldFromAMissingPicture)
{
    QTcpServer gone;
    // Port 0 lets the system choose a free port. Closing the server afterwards leaves an address
    // where nothing listens, so a connection is refused. The port has to be read before the close,
    // after which the server no longer reports it.
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/p.png").arg(gone.serverPort()));
    gone.close();
    server.setAnswer(QStringLiteral("/down.png"), {503, "down", "text/plain"});
    server.setAnswer(QStringLiteral("/broken.png"), {500, "broken", "text/plain"});
    server.setBody(QStringLiteral("/text.png"), "not a picture");
    // A 503 counts as unreachable although a server answered. A 500, an unknown path and a body
    // that is no picture do not: the server was reached and the picture itself is at fault.
    const struct {
        QUrl url;
        bool unreachable;
    } cases[] = {
        {refused, true},
        {server.url(QStringLiteral("/down.png")), true},
        {server.url(QStringLiteral("/broken.png")), false},
        {server.url(QStringLiteral("/missing.png")), false},
        {server.url(QStringLiteral("/text.png")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        QEVImageView view;
        loader()->setImage(&view, c.url, placeholder);
        ASSERT_TRUE(waitFor(view));
        EXPECT_TRUE(loader()->hasFailed(c.url));
        EXPECT_EQ(loader()->hasFailedForWantOfConnection(c.url), c.unreachable);
    }
    // The service is back: asked again, the picture comes and the address is no longer marked.
    server.setBody(QStringLiteral("/down.png"), png(Qt::red));
    QEVImageView view;
    // The address is marked as failed by the loop above, so without RetryFailed this would keep
    // the placeholder and send nothing.
    loader()->setImage(&view, server.url(QStringLiteral("/down.png")), placeholder,
                       {QEVImageLoader::RetryFailed, {}, {}});
    ASSERT_TRUE(waitFor(view));
    EXPECT_EQ(colourOf(view), QColor(Qt::red));
    EXPECT_FALSE(loader()->hasFailedForWantOfConnection(server.url(QStringLiteral("/down.png"))));
}

TEST_F(QEVImageLoaderTest, APrefetchFillsTheCachesOnce)
{
    server.setBody(QStringLiteral("/next.png"), png(Qt::blue));
    const QUrl url = server.url(QStringLiteral("/next.png"));
    loader()->prefetch(url);
    // Comes while the first prefetch is still open; the one after the wait comes when the picture
    // is already in memory. Neither may add a request, so the server's count stays at 1.
    loader()->prefetch(url);
    // A prefetch has no view to wait for, so the wait is for the picture to turn up in the memory
    // cache.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !loader()->cachedPicture(url).isNull(); }));
    loader()->prefetch(url);
    QEVImageView view;
    loader()->setImage(&view, url, placeholder);
    EXPECT_EQ(colourOf(view), QColor(Qt::blue)); // at once, from memory
    EXPECT_EQ(server.requestCount(QStringLiteral("/next.png")), 1);
    EXPECT_EQ(loader()->pendingCount(), 0);
}

TEST_F(QEVImageLoaderTest, AServerThatFallsSilentFailsThePicture)
{
    // Answers with the headers and half the picture, then sends nothing more.
    const QByteArray body = png(Qt::red, {300, 200});
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&]() {
        while (QTcpSocket* socket = silent.nextPendingConnection()) {
            // The header promises the whole length but only half the bytes follow and the
            // connection stays open. The client therefore sees neither an end nor an error, and
            // only its own timeout can finish the request.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body]() {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n"
                              + body.left(body.size() / 2));
            });
        }
    });
    // Far below the ten seconds allowed for the wait below, so the loader's timeout ends the
    // request and not the test's.
    loader()->setTransferTimeoutForTesting(300);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/stalls.png").arg(silent.serverPort()));
    QEVImageView view;
    qint64 received = 0;
    bool completed = false;
    QPixmap delivered;
    QEVImageLoader::Request request;
    request.progress = [&received](qint64 bytes, qint64) { received = bytes; };
    request.completed = [&](const QPixmap& picture) { completed = true, delivered = picture; };
    loader()->setImage(&view, url, placeholder, request);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return completed; }, 10000));
    EXPECT_GT(received, 0); // it had begun
    EXPECT_TRUE(delivered.isNull());
    EXPECT_EQ(colourOf(view), QColor(Qt::gray));
    EXPECT_TRUE(loader()->hasFailed(url));
    EXPECT_EQ(loader()->pendingCount(), 0);
    // Half a picture must not be kept on disk, where a later request would take it for the whole
    // one.
    EXPECT_FALSE(QFile::exists(QEVImageLoader::cacheFilePath(url)));
}

TEST_F(QEVImageLoaderTest, PicturesAreDecodedOffTheMainThreadToFitAndMemoryStaysBounded)
{
    QList<bool> offGuiThread;
    // With the loader as context the lambda runs in the loader's thread, so the list is not
    // written from a decoding thread.
    QObject::connect(loader(), &QEVImageLoader::pictureDecoded, loader(),
                     [&](const QUrl&, qint64, bool off) { offGuiThread << off; });
    const int side = QEVImageLoader::kMaxDecodedSide;
    const int count = 5; // more than the memory holds
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/big%1.png").arg(i);
        // Half as wide again as the limit allows: scaling by 2/3 brings the width from side * 3 /
        // 2 down to side and the height from side to side * 2 / 3, the size expected below.
        server.setBody(path, png(QColor(i * 40, 0, 0), {side * 3 / 2, side}));
        QEVImageView view;
        loader()->setImage(&view, server.url(path), placeholder);
        ASSERT_TRUE(waitFor(view));
        EXPECT_EQ(view.image().size(), QSize(side, side * 2 / 3));
        EXPECT_LE(loader()->memoryCacheBytes(), QEVImageLoader::kMemoryCacheBytes);
    }
    // Comparing the whole list checks two things: each of the five pictures was decoded once, and
    // none of them on the main thread.
    EXPECT_EQ(offGuiThread, QList<bool>(count, true));
    // The oldest picture has been pushed out to make room, while the newest is still held.
    EXPECT_TRUE(loader()->cachedPicture(server.url(QStringLiteral("/big0.png"))).isNull());
    EXPECT_FALSE(loader()->cachedPicture(server.url(QStringLiteral("/big4.png"))).isNull());
}

// A picture decoded while the processor is busy with other work takes longer on the clock than
// its budget, yet it loads: the budget counts what its decode runs, not what it waits for.
TEST_F(QEVImageLoaderTest, APictureWithinItsBudgetLoadsOnABusyProcessor)
{
    // A busy pattern compresses badly, which gives the decoders enough work for their running time
    // to be measured.
    QImage noise(1000, 750, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            row[x] = qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256);
    }
    QList<QPair<QString, QByteArray>> pictures;
    for (const char* format : {"jpg", "png"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, format));
        pictures.append({QStringLiteral("/busy.") + QLatin1String(format), bytes});
    }
    // This clock advances only while the calling thread runs, so waiting for a processor is not
    // counted.
    const auto runNsec = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    // The loader's threads share one processor with sixteen that never stop: a decode has a
    // seventeenth of it, so it takes many times what it runs. They are started while this thread
    // runs there too, and keep to it; this thread then goes back to every processor.
    cpu_set_t every;
    ASSERT_EQ(sched_getaffinity(0, sizeof every, &every), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Affinity belongs to a thread and is inherited by the threads it starts, so both the spinners
    // and the loader's threads started from here stay on this processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> busy = true;
    std::vector<std::thread> spinners;
    for (int i = 0; i < 16; ++i)
        spinners.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    // Runs on an early return from a failed ASSERT too. The flag is cleared before the joins, or
    // they would never return, and a thread still joinable when the vector is destroyed would end
    // the process.
    const auto done = qScopeGuard([&] {
        busy = false;
        for (std::thread& spinner : spinners)
            spinner.join();
        sched_setaffinity(0, sizeof every, &every);
    });
    server.setBody(QStringLiteral("/first.png"), png(Qt::red));
    {
        // This small picture gets the loader's threads started while the pinning holds. The minute
        // allowed replaces the usual five seconds because everything here shares one processor.
        QEVImageView first;
        loader()->setImage(&first, server.url(QStringLiteral("/first.png")), placeholder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loader()->isWaiting(&first); }, 60000));
        ASSERT_EQ(colourOf(first), QColor(Qt::red));
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof every, &every), 0);
    for (const auto& [path, bytes] : std::as_const(pictures)) {
        SCOPED_TRACE(path.toStdString());
        // What the decode runs here, with a wide margin, is its budget.
        const qint64 start = runNsec();
        ASSERT_TRUE(Utils::imageWithData(bytes, QEVImageLoader::kMaxDecodedSide));
        const qint64 runMsec = (runNsec() - start) / 1'000'000;
        // A decode that runs 20 ms gets 6 * 20 + 150 = 270 ms. With a seventeenth of the processor
        // it takes about 340 ms on the clock, so a budget measured by the clock would refuse it.
        loader()->setDecodeBudgetForTesting(int(6 * runMsec + 150));
        server.setBody(path, bytes);
        QEVImageView view;
        loader()->setImage(&view, server.url(path), placeholder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loader()->isWaiting(&view); }, 60000));
        EXPECT_EQ(view.image().size(), noise.size());
        EXPECT_FALSE(loader()->hasFailed(server.url(path)));
    }
}

// No picture holds up the others. Two pictures whose scans repeat thousands of times, queued
// ahead of a small one, are refused while it loads; two that decode for longer than their budget
// are abandoned, and the pictures behind them load.
TEST_F(QEVImageLoaderTest, NoPictureHoldsUpTheOthers)
{
    namespace pictures = falen::test::pictures;
    // Within the limits, the slow one takes a few hundred milliseconds to decode.
    const QByteArray slow = pictures::withScans(pictures::progressiveJpeg({4000, 3000}),
                                                QEVPictureHeader::kMaxJpegScans);
    const struct {
        const char* name;
        QByteArray slow;
        int budgetMsec;
    } cases[] = {
        {"bomb", pictures::withScans(pictures::progressiveJpeg(), 3000),
         QEVImageLoader::kDecodeBudgetMsec},
        {"slow", slow, 50},
    };
    // Keeps the addresses of the two cases apart; a repeated one would be answered from the
    // failures or pictures remembered from the first round.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        loader()->setDecodeBudgetForTesting(c.budgetMsec);
        const QString first = QStringLiteral("/slow%1a.jpg").arg(round);
        const QString second = QStringLiteral("/slow%1b.jpg").arg(round);
        const QString small = QStringLiteral("/small%1.png").arg(round);
        server.setBody(first, c.slow);
        server.setBody(second, c.slow);
        server.setBody(small, png(Qt::red));
        QEVImageView firstView;
        QEVImageView secondView;
        QEVImageView smallView;
        loader()->setImage(&firstView, server.url(first), placeholder);
        loader()->setImage(&secondView, server.url(second), placeholder);
        loader()->setImage(&smallView, server.url(small), placeholder);
        // Waited for first, with both slow pictures requested ahead of it, so it times out if they
        // block the queue.
        ASSERT_TRUE(waitFor(smallView));
        EXPECT_EQ(colourOf(smallView), QColor(Qt::red));
        ASSERT_TRUE(waitFor(firstView) && waitFor(secondView));
        EXPECT_EQ(colourOf(firstView), QColor(Qt::gray));
        EXPECT_EQ(colourOf(secondView), QColor(Qt::gray));
        EXPECT_TRUE(loader()->hasFailed(server.url(first)));
    }
    // The queue has all its workers again.
    loader()->setDecodeBudgetForTesting(QEVImageLoader::kDecodeBudgetMsec);
    // One after another under the normal budget: a worker still stuck on an abandoned picture
    // would show up here as a view that never finishes.
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/after%1.png").arg(i);
        server.setBody(path, png(Qt::blue));
        QEVImageView view;
        loader()->setImage(&view, server.url(path), placeholder);
        ASSERT_TRUE(waitFor(view));
        EXPECT_EQ(colourOf(view), QColor(Qt::blue));
    }
}

} // namespace
