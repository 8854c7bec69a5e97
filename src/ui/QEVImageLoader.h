#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QEVImageFetcher;
class QEVImageView;
class QEVThreadCpuDeadline;
class QImage;
class QLabel;
class QThread;
class QThreadPool;

//! The one loader of pictures for every screen. A view shows its placeholder at once and the
//! picture when it arrives: from memory, from the media folder, or fetched over http(s). A file
//! address is read only when it names a file of the media folder, the client's own; any other
//! address (a file elsewhere among them) keeps the placeholder and fails. Asking again for the
//! same view, or cancel(), drops the earlier request, so a reused page never shows its previous
//! picture; a fetch under way still ends in the caches (a reused row most often asks for it
//! again). Pictures are decoded on worker threads and handed back to the main thread, where every
//! callback runs. Bodies beyond kMaxBodyBytes are cut off; a picture's format is told by its
//! bytes, and a damaged or oversized one is refused before it is decoded. An address that gave
//! no picture is not asked again for kRetryAfterMsec unless a request says RetryFailed.
class QEVImageLoader : public QObject {
    Q_OBJECT
public:
    enum Option {
        RetryFailed = 0x1, //!< fetch an address again though it failed before
        LowPriority = 0x2, //!< behind other fetches and decodes (prefetches)
    };
    Q_DECLARE_FLAGS(Options, Option)

    using Apply = std::function<void(const QPixmap& picture)>;
    //! Bytes received so far and the size the server announced (0 while unknown). The first
    //! report comes with 0 received once the server answered.
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    //! The end of a request: the picture, or a null one when there is none.
    using Completed = std::function<void(const QPixmap& picture)>;
    struct Request {
        Options options;
        Progress progress;
        Completed completed;
    };

    static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;
    //! Memory kept for decoded pictures.
    static constexpr qint64 kMemoryCacheBytes = 48 * 1024 * 1024;
    //! Pictures are decoded to fit this side: enough for a phone screen at the deepest zoom,
    //! and a camera's full picture would not fit the memory cache more than once.
    static constexpr int kMaxDecodedSide = 2000;
    static constexpr int kRetryAfterMsec = 60 * 1000;
    //! What one decode may run on the processor. One still under way then is abandoned: its
    //! picture fails (a JPEG's decode stops at once), and the queue goes on without waiting for
    //! it. Time the decode only waited for the processor (a machine busy with other programs)
    //! does not count.
    static constexpr int kDecodeBudgetMsec = 2000;
    //! A fetch that receives nothing for this long fails, so a page does not load for ever.
    static constexpr int kTransferTimeoutMsec = 30 * 1000;

    ~QEVImageLoader() override;

    static QEVImageLoader* shared();
    //! Test-only: drops the loader with its memory cache and requests.
    static void resetForTesting();
    //! Test-only: the silence after which a fetch fails, for fetches started from now on.
    void setTransferTimeoutForTesting(int msec) { m_transferTimeoutMsec = msec; }
    //! Test-only: the budget of decodes started from now on.
    void setDecodeBudgetForTesting(int msec) { m_decodeBudgetMsec = msec; }

    void setImage(QEVImageView* view, const QUrl& url, const QPixmap& placeholder,
                  Request request = {});
    void setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder,
                  Request request = {});
    //! The general form: `owner` stands for the view (its destruction cancels the request),
    //! `apply` shows a picture on it and is called with the placeholder first. A new request of
    //! the owner for the address it already waits for goes on with the fetch under way.
    void load(QObject* owner, const QUrl& url, const QPixmap& placeholder, Apply apply,
              Request request = {});
    //! Loads the picture into the caches for a later request; nothing when it is there already.
    void prefetch(const QUrl& url, Options options = LowPriority);
    //! Drops the owner's waiting request; its picture, should it arrive, is kept for later.
    void cancel(QObject* owner);
    bool isWaiting(QObject* owner) const { return m_waiters.contains(owner); }

    //! The picture memory holds for the address, or a null one.
    QPixmap cachedPicture(const QUrl& url);
    //! Bytes of the pictures memory holds now (at most kMemoryCacheBytes).
    qint64 memoryCacheBytes() const { return m_memory.totalCost(); }
    //! Whether the address failed lately and is not asked for again without RetryFailed.
    bool hasFailed(const QUrl& url) const { return failedLately(keyOf(url)); }
    //! Whether the address's last fetch failed for want of a connection: no server answered, or
    //! a gateway said the service was down. Asked again once the connection is back, it may
    //! well give the picture.
    bool hasFailedForWantOfConnection(const QUrl& url) const
    {
        return m_unreachable.contains(keyOf(url));
    }
    //! Fetches started over the network so far.
    int fetchCount() const { return m_fetchCount; }
    //! Fetches and decodes under way.
    int pendingCount() const { return int(m_jobs.size()); }

    //! The media-folder file that keeps the picture of an address.
    static QString cacheFilePath(const QUrl& url);
    //! Addresses the loader reads: http(s) with a host, or a file of the media folder.
    static bool isLoadable(const QUrl& url);

Q_SIGNALS:
    //! A picture was decoded, `usec` long, on a worker thread unless `offGuiThread` is false.
    void pictureDecoded(const QUrl& url, qint64 usec, bool offGuiThread);

private:
    explicit QEVImageLoader(QObject* parent);

    enum class Source { File, Disk, Network };
    struct Waiter {
        QString key;
        Apply apply;
        Request request;
        QMetaObject::Connection destroyed;
    };
    struct Job {
        QUrl url;
        quint64 id = 0;
        Options options;
    };
    struct Decoded;

    static QString keyOf(const QUrl& url) { return QString::fromLatin1(url.toEncoded()); }
    void start(const QString& key, const QUrl& url, Options options);
    void fetch(const QString& key);
    bool isCurrent(const QString& key, quint64 id) const;
    void fetched(const QString& key, quint64 id, const QByteArray& body, bool ok,
                 bool unreachable);
    void decode(const QString& key, Source source, const QByteArray& bytes);
    //! What became of a decode: whichever of its end and its budget's comes first decides.
    enum DecodeFate : int { DecodeRunning, DecodeEnded, DecodeAbandoned };
    //! A decode has started: when its thread runs past `deadline` it is abandoned.
    void watchDecode(const QString& key, quint64 id,
                     const std::shared_ptr<std::atomic<int>>& fate,
                     const QEVThreadCpuDeadline& deadline);
    void decoded(Decoded result);
    void reportProgress(const QString& key, qint64 received, qint64 expected);
    void finish(const QString& key, const QPixmap& picture, bool unreachable = false);
    bool failedLately(const QString& key) const;

    QHash<QObject*, Waiter> m_waiters;
    QHash<QString, Job> m_jobs;
    QHash<QString, QElapsedTimer> m_failedAt;
    //! Addresses whose last fetch failed for want of a connection.
    QSet<QString> m_unreachable;
    QCache<QString, QPixmap> m_memory;
    std::unique_ptr<QThreadPool> m_decodeQueue;
    std::unique_ptr<QThread> m_networkThread;
    QEVImageFetcher* m_fetcher = nullptr; // lives on m_networkThread
    quint64 m_nextJobId = 0;
    int m_fetchCount = 0;
    int m_transferTimeoutMsec = kTransferTimeoutMsec;
    int m_decodeBudgetMsec = kDecodeBudgetMsec;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QEVImageLoader::Options)
