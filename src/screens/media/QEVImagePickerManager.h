#pragma once

#include "screens/media/QEVImagePickerAlbum.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QThreadPool;
template <class Key, class T> class QCache;

//! The picker's one link to the photo library and the camera permission: it checks access and
//! explains a refusal, lists the albums and keeps them until the library changes, reads
//! thumbnails and screen-sized pictures of a picture file, scales picked pictures into bounds
//! and copies a recorded video into the media cache. Reading and scaling run on a thread pool;
//! every completion runs on the main thread and is dropped when its context has gone.
class QEVImagePickerManager : public QObject {
    Q_OBJECT
public:
    using ImageCompletion = std::function<void(const QImage& image)>;
    using ImagesCompletion = std::function<void(const QList<QImage>& images)>;
    //! (file path, size in KB, thumbnail, duration in whole seconds); ("", -1, null, 0) on failure.
    using VideoCompletion =
        std::function<void(const QString& path, qint64 sizeKB, const QImage& thumbnail, int duration)>;

    static constexpr int kPosterSide = 55;
    //! Memory kept for grid thumbnails (a few screens of a 4-column grid).
    static constexpr qint64 kThumbnailCacheBytes = 16 * 1024 * 1024;

    ~QEVImagePickerManager() override;

    static QEVImagePickerManager* defaultManager();
    //! Test-only: drops the shared instance with its caches.
    static void resetForTesting();

    //! Calls `available` on the main thread when the pictures may be read (access authorized or
    //! not determined yet); otherwise shows the album refusal alert and never calls it.
    void albumAuthorizationWithAvailableCompletion(std::function<void()> available);
    //! The same for the camera.
    void cameraAuthorizationWithAvailableCompletion(std::function<void()> available);
    bool isAlbumAuthorized() const;
    void showAlbumUnAuthorizedAlert();
    void showCameraUnAuthorizedAlert();
    static QString albumUnAuthorizedMessage();
    static QString cameraUnAuthorizedMessage();

    //! The cached album list; empty while not loaded.
    const QList<QEVImagePickerAlbum>& albums() const { return m_albums; }
    //! Loads the albums in the background when none are cached and access is granted.
    void prepareAlbums();
    //! Lists the albums on the pool, caches them and then calls `done` (main thread, while
    //! `context` lives). A change of the library while they are listed lists them again: `done`
    //! sees a list read after it.
    void fetchAlbumsWithCompletion(QObject* context, std::function<void()> done);
    //! Forgets the albums (the library changed).
    void dropAlbums();

    //! A thumbnail covering `targetSize` (points). A later request of the same context replaces
    //! the earlier one, whose picture is then never delivered.
    void fetchThumbnailForAsset(const QString& asset, const QSizeF& targetSize, QObject* context,
        ImageCompletion done);
    //! The picture fitted into the screen, with the same replacement rule per context.
    void fetchImageForAsset(const QString& asset, QObject* context, ImageCompletion done);
    //! Forgets the context's waiting request.
    void cancelRequest(QObject* context);
    //! Each asset read at screen size and scaled by the size rule (or by `scale` when not 0), in
    //! input order; unreadable ones are left out.
    void scaleImagesForAssets(const QStringList& assets, const QSizeF& minSize,
        const QSizeF& maxSize, qreal scale, QObject* context, ImagesCompletion done);
    //! One picture by the same rule; `done` runs before this returns.
    void scaleImage(const QImage& image, const QSizeF& minSize, const QSizeF& maxSize, qreal scale,
        const ImageCompletion& done);
    //! Copies the video into the cache folder as "<seconds since 1970>.mp4" (no transcoder
    //! here) and reports it with its size; no thumbnail and no duration can be read.
    void encodeVideoWithURL(const QString& path, QObject* context, VideoCompletion done);
    //! Size in KB (bytes / 1024), -1 when there is no such file.
    static qint64 fileSizeAtPath(const QString& path);

    //! Folder of exported videos: documents/"Cache", created on first read.
    QString defaultCachePath();
    void setDefaultCachePath(const QString& path) { m_defaultCachePath = path; }

    //! Bytes the thumbnail cache holds now (at most kThumbnailCacheBytes).
    qint64 thumbnailCacheBytes() const;

    // Pure reading rules, also for the benchmarks.
    //! The picture of a file, decoded straight at the size that fits `bounds` (aspect fit, never
    //! enlarged); a null image when unreadable.
    static QImage readImageFitting(const QString& path, const QSizeF& bounds);
    //! The same, covering `bounds` (aspect fill, never enlarged).
    static QImage readImageCovering(const QString& path, const QSizeF& bounds);
    //! The rule of the picker: scale 0 → between the bounds, else that factor.
    static QImage scaledImage(const QImage& image, const QSizeF& minSize, const QSizeF& maxSize,
        qreal scale);

Q_SIGNALS:
    //! The cached list was loaded or dropped.
    void albumsChanged();

private:
    QEVImagePickerManager();
    struct Request {
        QString key;
        std::shared_ptr<std::atomic_bool> cancelled;
        QMetaObject::Connection destroyed;
    };
    void startRequest(const QString& key, QObject* context, std::function<QImage()> work,
        ImageCompletion done, bool cacheResult);
    void finishRequest(QObject* context, const QString& key, const QImage& image,
        const ImageCompletion& done);
    void watch(const QList<QEVImagePickerAlbum>& albums);
    //! Lists the albums on the pool for those who wait.
    void listAlbums();

    QList<QEVImagePickerAlbum> m_albums;
    QString m_defaultCachePath;
    std::unique_ptr<QThreadPool> m_pool;
    std::unique_ptr<QCache<QString, QImage>> m_thumbnails;
    QHash<QObject*, Request> m_requests;
    QFileSystemWatcher* m_watcher;
    quint64 m_albumGeneration = 0;
    bool m_loadingAlbums = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_albumWaiters;
};
