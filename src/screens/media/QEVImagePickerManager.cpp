/*
 * Bridges the photo library, the camera permission and the picker screens, with file work on a
 * thread pool and results posted back through the manager's event loop. Single-picture requests go
 * through one table with at most one entry per context: startRequest replaces the old entry,
 * cancelRequest drops it, and finishRequest removes it before delivering. Albums follow a cycle of
 * listing, watching their folders and being dropped on a change, with a generation number exposing
 * a listing the change has overtaken. Batches and video copies stay outside the table and only
 * check that their context still lives.
 */
#include "screens/media/QEVImagePickerManager.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVImageScale.h"
#include "foundation/platform/QEVCamera.h"
#include "foundation/platform/QEVPlatform.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVWindow.h"

#include <QCache>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QThreadPool>

#include <cmath>

namespace {

// Returns a reference to the holder itself, so that defaultManager can fill it and resetForTesting
// can empty it.
std::unique_ptr<QEVImagePickerManager>& sharedManager()
{
    static std::unique_ptr<QEVImagePickerManager> manager;
    return manager;
}

bool mayRead(QEVAuthorizationStatus status)
{
    return status == QEVAuthorizationStatus::NotDetermined
        || status == QEVAuthorizationStatus::Authorized;
}

// Not simply the opposite of mayRead: a status in neither group would run no block and show no
// alert.
bool refused(QEVAuthorizationStatus status)
{
    return status == QEVAuthorizationStatus::Restricted || status == QEVAuthorizationStatus::Denied;
}

QString displayName()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

void showRefusal(const QString& message)
{
    auto* alert = new QEVAlertView(QStringLiteral("提示"), message, QStringLiteral("确定"));
    alert->show();
}

//! The size `source` takes to fit into (or, covering, to cover) `bounds`, never larger than it.
QSize readSize(const QSize& source, const QSizeF& bounds, bool covering)
{
    // Written as a negated comparison so that a NaN bound is caught together with zero and
    // negative ones; the source size then stays as it is.
    if (source.isEmpty() || !(bounds.width() > 0) || !(bounds.height() > 0))
        return source;
    const qreal fx = bounds.width() / source.width();
    const qreal fy = bounds.height() / source.height();
    // For a 4000x3000 picture and 400x400 bounds the factors are 0.1 and 0.133: fitting takes 0.1
    // and gives 400x300, covering takes 0.133 and gives 533x400. Covering does not crop the
    // overhang.
    const qreal f = covering ? qMax(fx, fy) : qMin(fx, fy);
    if (f >= 1.0)
        return source;
    // A very long strip keeps at least one pixel per side: 10000x10 into 100x100 has factor 0.01,
    // and its height would otherwise round to 0.
    return QSize(qMax(1, qRound(source.width() * f)), qMax(1, qRound(source.height() * f)));
}

// Lets the decoder scale while it reads, so a large photo need not be held in memory at full size
// first. An unreadable file gives a null image.
QImage readImage(const QString& path, const QSizeF& bounds, bool covering)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // A picture of few colours would be scaled in its palette while it is read, which dithers a
    // plain colour into noise: it is read whole and scaled in full colour instead.
    const QImage::Format format = reader.imageFormat();
    const bool paletted = format == QImage::Format_Mono || format == QImage::Format_MonoLSB
        || format == QImage::Format_Indexed8;
    // A turned picture is read in its stored orientation and turned afterwards.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (size.isValid() && !paletted) {
        // The scaled size applies before the turn, so the bounds are swapped to match. A picture
        // stored as 4000x3000 with a quarter turn, fitted to 390x844, is measured against 844x390,
        // read as 520x390 and comes out as 390x520.
        const QSizeF target = turned ? bounds.transposed() : bounds;
        const QSize scaled = readSize(size, target, covering);
        if (scaled != size)
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (paletted && !image.isNull()) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
        // Here the picture has already been turned by read(), so the bounds are used unswapped.
        const QSize scaled = readSize(image.size(), bounds, covering);
        if (scaled != image.size())
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

// The size is part of the key, so one picture shown at two sizes has two cache entries, such as
// "a.jpg|80x80" and "a.jpg|120x120".
QString thumbnailKey(const QString& asset, const QSizeF& size)
{
    return QStringLiteral("%1|%2x%3").arg(asset).arg(size.width()).arg(size.height());
}

} // namespace

QEVImagePickerManager::QEVImagePickerManager()
    : m_pool(std::make_unique<QThreadPool>())
    , m_thumbnails(std::make_unique<QCache<QString, QImage>>(kThumbnailCacheBytes))
    , m_watcher(new QFileSystemWatcher(this))
{
    // At least two threads, so that on a single core one long task, such as listing the albums,
    // does not hold up every thumbnail.
    m_pool->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
    // The watcher reports on the main thread, where the list is read, so dropping it is safe.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { dropAlbums(); });
    // Under a plain QCoreApplication the cast gives null and there is no application state to
    // follow.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Access may have been granted in the system settings while the app was in the background;
        // on return prepareAlbums checks again and loads the list if it is still empty.
        connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    prepareAlbums();
            });
    }
}

// Flags are raised first so that running picture requests end after their current decode, then
// waiting tasks are discarded and running ones awaited. The wait is what lets encodeVideoWithURL
// use a bare `this` in its task. Calls still queued for this object are dropped by Qt.
QEVImagePickerManager::~QEVImagePickerManager()
{
    for (Request& request : m_requests) {
        request.cancelled->store(true);
        disconnect(request.destroyed);
    }
    m_pool->clear();
    m_pool->waitForDone();
}

// The manager belongs to the thread that first calls this, and its queued completions arrive
// there, so the first call has to come from the main thread.
QEVImagePickerManager* QEVImagePickerManager::defaultManager()
{
    auto& manager = sharedManager();
    if (!manager)
        manager.reset(new QEVImagePickerManager());
    return manager.get();
}

// Blocks until running tasks have ended, and leaves pointers from earlier defaultManager calls
// dangling.
void QEVImagePickerManager::resetForTesting()
{
    sharedManager().reset();
}

// Access ----------------------------------------------------------------------------------------

QString QEVImagePickerManager::albumUnAuthorizedMessage()
{
    return QStringLiteral("请在iPhone的\"设置-稳私-照片\"选项中，允许%1访问你的手机相册。")
        .arg(displayName());
}

QString QEVImagePickerManager::cameraUnAuthorizedMessage()
{
    return QStringLiteral("请在iPhone的\"设置-稳私-相机\"选项中，允许%1访问你的相机。")
        .arg(displayName());
}

void QEVImagePickerManager::showAlbumUnAuthorizedAlert()
{
    showRefusal(albumUnAuthorizedMessage());
}

void QEVImagePickerManager::showCameraUnAuthorizedAlert()
{
    showRefusal(cameraUnAuthorizedMessage());
}

bool QEVImagePickerManager::isAlbumAuthorized() const
{
    return QEVPlatform::photoLibrary()->authorizationStatus() == QEVAuthorizationStatus::Authorized;
}

void QEVImagePickerManager::albumAuthorizationWithAvailableCompletion(
    std::function<void()> available)
{
    QPointer<QEVImagePickerManager> self = this;
    QEVPlatform::photoLibrary()->requestAuthorization(
        [self, available](QEVAuthorizationStatus status) {
            if (!self)
                return;
            // Posted to the manager's thread whichever thread the answer comes on, so `available`
            // and the alert run there, from the event loop.
            QMetaObject::invokeMethod(
                self,
                [self, available, status] {
                    if (mayRead(status)) {
                        if (available)
                            available();
                    } else if (refused(status)) {
                        self->showAlbumUnAuthorizedAlert();
                    }
                },
                Qt::QueuedConnection);
        });
}

void QEVImagePickerManager::cameraAuthorizationWithAvailableCompletion(
    std::function<void()> available)
{
    // The status is only read, no permission is requested: while it is undetermined, `available`
    // runs all the same.
    const QEVAuthorizationStatus status = QEVPlatform::camera()->authorizationStatus();
    // Queued although the answer is already known, so that `available` runs after the caller has
    // returned, as in the album variant.
    QMetaObject::invokeMethod(
        this,
        [this, available, status] {
            if (mayRead(status)) {
                if (available)
                    available();
            } else if (refused(status)) {
                showCameraUnAuthorizedAlert();
            }
        },
        Qt::QueuedConnection);
}

// Albums ----------------------------------------------------------------------------------------

void QEVImagePickerManager::prepareAlbums()
{
    // An empty list counts as not loaded, so a library without pictures is listed again at each
    // call. The empty completion passed on is skipped when the waiters are called.
    if (m_albums.isEmpty() && !m_loadingAlbums && isAlbumAuthorized())
        fetchAlbumsWithCompletion(this, {});
}

void QEVImagePickerManager::dropAlbums()
{
    // Raised before anything else, so a listing under way is recognised as outdated when it
    // reports back.
    ++m_albumGeneration;
    const QStringList watched = m_watcher->directories();
    // Qt warns about an empty path list, hence the check. The next completed listing sets up its
    // own watches.
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    const bool had = !m_albums.isEmpty();
    m_albums.clear();
    if (had)
        Q_EMIT albumsChanged();
}

// Lists afresh even when albums are cached. Callers that arrive during a listing join its waiters
// instead of starting a second one.
void QEVImagePickerManager::fetchAlbumsWithCompletion(QObject* context, std::function<void()> done)
{
    m_albumWaiters.append({QPointer<QObject>(context), std::move(done)});
    if (!m_loadingAlbums)
        listAlbums();
}

void QEVImagePickerManager::listAlbums()
{
    m_loadingAlbums = true;
    const std::shared_ptr<QEVPhotoLibrary> library = QEVPlatform::photoLibrary();
    QPointer<QEVImagePickerManager> self = this;
    // Compared when the result arrives: if listing starts at 3 and dropAlbums makes it 4
    // meanwhile, the result is discarded.
    const quint64 generation = m_albumGeneration;
    m_pool->start([self, library, generation] {
        QList<QEVImagePickerAlbum> albums;
        for (const QEVPhotoAlbum& album : library->albums()) {
            // Empty albums are left out, which also guarantees a first picture for the poster
            // below.
            if (album.imagePaths.isEmpty())
                continue;
            const QSizeF poster(kPosterSide, kPosterSide);
            albums.append({album.title, readImageFitting(album.imagePaths.first(), poster),
                album.imagePaths});
        }
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, albums, generation] {
                if (!self)
                    return;
                // Cleared before the waiters run, so that a completion asking for the albums again
                // starts a new listing.
                self->m_loadingAlbums = false;
                // A change while listing leaves the list unknown: whoever waits for it gets one
                // listed after the change.
                if (generation != self->m_albumGeneration) {
                    if (!self->m_albumWaiters.isEmpty())
                        self->listAlbums();
                    return;
                }
                self->m_albums = albums;
                self->watch(albums);
                Q_EMIT self->albumsChanged();
                // The waiters are taken out first: a completion may call
                // fetchAlbumsWithCompletion, which appends to the member list and must not alter
                // the one being walked.
                const auto waiters = std::exchange(self->m_albumWaiters, {});
                for (const auto& [context, done] : waiters) {
                    if (context && done)
                        done();
                }
            },
            Qt::QueuedConnection);
    });
}

// A directory watch does not reach into subfolders, so each album's folder is added beside the
// root. The folder is taken from the album's first picture alone.
void QEVImagePickerManager::watch(const QList<QEVImagePickerAlbum>& albums)
{
    QStringList folders{QEVPlatform::photoLibrary()->rootPath()};
    for (const QEVImagePickerAlbum& album : albums) {
        if (!album.assets.isEmpty())
            folders << QFileInfo(album.assets.first()).absolutePath();
    }
    folders.removeDuplicates();
    // Paths that are not existing folders cannot be watched and are removed; the list may end up
    // empty, which Qt would warn about.
    folders.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    if (!folders.isEmpty())
        m_watcher->addPaths(folders);
}

// Pictures --------------------------------------------------------------------------------------

QImage QEVImagePickerManager::readImageFitting(const QString& path, const QSizeF& bounds)
{
    return readImage(path, bounds, false);
}

QImage QEVImagePickerManager::readImageCovering(const QString& path, const QSizeF& bounds)
{
    return readImage(path, bounds, true);
}

QImage QEVImagePickerManager::scaledImage(const QImage& image, const QSizeF& minSize,
    const QSizeF& maxSize, qreal scale)
{
    if (image.isNull())
        return {};
    // Exactly 0 selects the rule with the two bounds; any other value is used as the factor and
    // the bounds are ignored.
    return scale == 0 ? qev_imageScaleFromMinSize(image, minSize, maxSize)
                      : qev_imageWithScale(image, scale);
}

qint64 QEVImagePickerManager::thumbnailCacheBytes() const
{
    return m_thumbnails->totalCost();
}

// Uses the context only as a key and never dereferences it, so it can run from the destroyed
// signal. Without the disconnect, a long-lived context would gather one connection per request. A
// context without a request is left alone.
void QEVImagePickerManager::cancelRequest(QObject* context)
{
    auto it = m_requests.find(context);
    if (it == m_requests.end())
        return;
    it->cancelled->store(true);
    disconnect(it->destroyed);
    m_requests.erase(it);
}

void QEVImagePickerManager::startRequest(const QString& key, QObject* context,
    std::function<QImage()> work, ImageCompletion done, bool cacheResult)
{
    // Comes before the checks, so even a call without a completion ends the context's earlier
    // request.
    cancelRequest(context);
    if (!context || !done)
        return;
    // Shared between the table entry and the task, so the task can still read it after the entry
    // has been erased.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    Request request{key, cancelled, {}};
    request.destroyed = connect(context, &QObject::destroyed, this,
        [this, context] { cancelRequest(context); });
    m_requests.insert(context, request);
    QPointer<QEVImagePickerManager> self = this;
    QPointer<QObject> target = context;
    m_pool->start([self, target, key, cancelled, work, done, cacheResult] {
        // A cell scrolled past before its turn came costs no decoding.
        if (cancelled->load())
            return;
        const QImage image = work();
        if (cancelled->load() || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, target, key, cancelled, image, done, cacheResult] {
                if (!self)
                    return;
                // Stored before the cancel check, so a picture decoded for a request cancelled at
                // the last moment still serves the next one. The cache owns the copy and counts
                // its bytes as cost, evicting the least recently used entries when full.
                if (cacheResult && !image.isNull())
                    self->m_thumbnails->insert(key, new QImage(image), int(image.sizeInBytes()));
                // Checked again because the context may have cancelled or gone between the posting
                // and this call.
                if (cancelled->load() || !target)
                    return;
                self->finishRequest(target, key, image, done);
            },
            Qt::QueuedConnection);
    });
}

void QEVImagePickerManager::finishRequest(QObject* context, const QString& key,
    const QImage& image, const ImageCompletion& done)
{
    // The entry must still be there and carry the same key; otherwise the context has moved on and
    // the picture is not delivered.
    auto it = m_requests.find(context);
    if (it == m_requests.end() || it->key != key)
        return;
    disconnect(it->destroyed);
    // Erased before `done` runs, so that a new request started from inside it is not the one
    // removed.
    m_requests.erase(it);
    done(image);
}

void QEVImagePickerManager::fetchThumbnailForAsset(const QString& asset, const QSizeF& targetSize,
    QObject* context, ImageCompletion done)
{
    if (!done)
        return;
    const QString key = thumbnailKey(asset, targetSize);
    // A hit calls `done` before returning. The older request is cancelled first, or its picture
    // would arrive later and replace this one.
    if (const QImage* cached = m_thumbnails->object(key)) {
        cancelRequest(context);
        done(*cached);
        return;
    }
    startRequest(key, context, [asset, targetSize] {
        return readImageCovering(asset, targetSize);
    }, std::move(done), true);
}

// Uses the same table as the thumbnails, so either kind of request replaces the other for one
// context. Nothing is cached: each call decodes the file again.
void QEVImagePickerManager::fetchImageForAsset(const QString& asset, QObject* context,
    ImageCompletion done)
{
    if (!done)
        return;
    const QSizeF screen = QEVWindow::screenSize();
    startRequest(asset, context, [asset, screen] { return readImageFitting(asset, screen); },
        std::move(done), false);
}

// Not entered in the request table: cancelRequest does not stop a batch, and several batches of
// one context can run side by side.
void QEVImagePickerManager::scaleImagesForAssets(const QStringList& assets, const QSizeF& minSize,
    const QSizeF& maxSize, qreal scale, QObject* context, ImagesCompletion done)
{
    if (!done)
        return;
    struct Batch {
        QList<QImage> images;
        std::atomic_int remaining;
    };
    auto batch = std::make_shared<Batch>();
    // All slots exist before the first task starts, so the tasks write to separate elements and
    // the list never grows under them.
    batch->images.resize(assets.size());
    batch->remaining = int(assets.size());
    QPointer<QEVImagePickerManager> self = this;
    QPointer<QObject> target = context;
    auto deliver = [self, target, batch, done] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [target, batch, done] {
                if (!target)
                    return;
                QList<QImage> images;
                for (const QImage& image : std::as_const(batch->images)) {
                    // Leaving out unreadable pictures closes the gaps: of three assets with the
                    // second unreadable, `done` gets two images, and positions no longer match the
                    // input.
                    if (!image.isNull())
                        images << image;
                }
                done(images);
            },
            Qt::QueuedConnection);
    };
    // Without assets no task would count down to the delivery, so the empty list is posted
    // directly.
    if (assets.isEmpty()) {
        deliver();
        return;
    }
    const QSizeF screen = QEVWindow::screenSize();
    // One task per picture, so a batch of nine decodes side by side; each writes its own slot
    // and the last one to end delivers them in the order ticked.
    for (int i = 0; i < assets.size(); ++i) {
        const QString asset = assets.at(i);
        m_pool->start([batch, i, asset, screen, minSize, maxSize, scale, deliver] {
            batch->images[i] = scaledImage(readImageFitting(asset, screen), minSize, maxSize, scale);
            // fetch_sub returns the value before the subtraction: three tasks see 3, 2 and 1, and
            // only the one that sees 1 delivers, after every slot has been written.
            if (batch->remaining.fetch_sub(1) == 1)
                deliver();
        });
    }
}

void QEVImagePickerManager::scaleImage(const QImage& image, const QSizeF& minSize,
    const QSizeF& maxSize, qreal scale, const ImageCompletion& done)
{
    if (done)
        done(scaledImage(image, minSize, maxSize, scale));
}

// Video -----------------------------------------------------------------------------------------

qint64 QEVImagePickerManager::fileSizeAtPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return -1;
    // Whole division: 1536 bytes give 1 and 1023 give 0, so 0 means a small file and only -1 a
    // missing one.
    return info.size() / 1024;
}

// The folder is created only when the path is worked out here; a path given to setDefaultCachePath
// is returned as it is.
QString QEVImagePickerManager::defaultCachePath()
{
    if (m_defaultCachePath.isEmpty()) {
        m_defaultCachePath = QEVEnvironment::cacheDirectory();
        QDir().mkpath(m_defaultCachePath);
    }
    return m_defaultCachePath;
}

void QEVImagePickerManager::encodeVideoWithURL(const QString& path, QObject* context,
    VideoCompletion done)
{
    if (!done)
        return;
    // Resolved before the task starts, because defaultCachePath may write the member and the pool
    // threads should not touch it.
    const QString folder = defaultCachePath();
    QPointer<QObject> target = context;
    m_pool->start([this, path, folder, target, done] {
        // Milliseconds are divided into seconds and printed with six decimals: 1234500 gives
        // "1234.500000.mp4".
        const QString name = QString::asprintf("%f.mp4", QDateTime::currentMSecsSinceEpoch() / 1000.0);
        const QString output = QDir(folder).filePath(name);
        // QFile::copy does not overwrite, so a name already taken is reported as a failure, like a
        // missing source.
        const bool copied = QFileInfo(path).isFile() && QFile::copy(path, output);
        const qint64 size = copied ? fileSizeAtPath(output) : -1;
        QMetaObject::invokeMethod(
            this,
            [target, done, output, size, copied] {
                if (!target)
                    return;
                if (copied && size >= 0)
                    done(output, size, QImage(), 0);
                else
                    done(QString(), -1, QImage(), 0);
            },
            Qt::QueuedConnection);
    });
}
