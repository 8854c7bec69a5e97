#include "ui/QEVImageLoader.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVThreadCpuDeadline.h"
#include "foundation/Utils.h"
#include "ui/QEVImageView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {

QPointer<QEVImageLoader>& instance()
{
    static QPointer<QEVImageLoader> loader;
    return loader;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isLocalFile(const QUrl& url)
{
    return url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty();
}

// Addresses come from the server: of local files only the client's own, in its media folder,
// are read (a picture it sent, before the server has its address).
bool isOwnFile(const QUrl& url)
{
    return isLocalFile(url) && Utils::isMediaCacheFile(url.toLocalFile());
}

qint64 costOf(const QPixmap& picture)
{
    return std::max<qint64>(1, qint64(picture.width()) * picture.height() * picture.depth() / 8);
}

// A regular file only: a device or a pipe named by an address would block a worker for ever.
QByteArray readPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > QEVImageLoader::kMaxBodyBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(info.size());
}

// In the pixel format a pixmap keeps, so making the pixmap on the main thread copies nothing.
QImage displayReady(QImage image)
{
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

} // namespace

//! Receives pictures' bodies on the loader's network thread and hands each back whole.
class QEVImageFetcher : public QObject {
public:
    using Progress = std::function<void(const QString& key, quint64 id, qint64 received,
                                        qint64 expected)>;
    //! `unreachable`: the fetch failed for want of a connection.
    using Done = std::function<void(const QString& key, quint64 id, const QByteArray& body,
                                    bool ok, bool unreachable)>;

    QEVImageFetcher(Progress progress, Done done)
        : m_progress(std::move(progress))
        , m_done(std::move(done))
    {
    }

    //! On the network thread.
    void start(const QString& key, quint64 id, const QUrl& url, bool lowPriority,
               int timeoutMsec)
    {
        if (!m_network)
            m_network = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // A server that stops sending fails the picture instead of leaving it loading for ever.
        request.setTransferTimeout(timeoutMsec);
        if (lowPriority)
            request.setPriority(QNetworkRequest::LowPriority);
        QNetworkReply* reply = m_network->get(request);
        m_bodies.insert(reply, {});
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, key, id, reply]() {
            const auto body = m_bodies.find(reply);
            if (body == m_bodies.end())
                return;
            const qint64 expected =
                reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (expected > 0 && expected <= QEVImageLoader::kMaxBodyBytes)
                body->reserve(expected);
            m_progress(key, id, 0, std::max<qint64>(0, expected));
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply]() {
            const auto body = m_bodies.find(reply);
            if (body == m_bodies.end())
                return;
            if (body->size() + reply->bytesAvailable() > QEVImageLoader::kMaxBodyBytes)
                return tooLarge(reply);
            body->append(reply->readAll());
        });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, key, id, reply](qint64 received, qint64 total) {
                    if (received > QEVImageLoader::kMaxBodyBytes
                        || total > QEVImageLoader::kMaxBodyBytes)
                        return tooLarge(reply);
                    m_progress(key, id, received, std::max<qint64>(0, total));
                });
        connect(reply, &QNetworkReply::finished, this, [this, key, id, reply]() {
            reply->deleteLater();
            QByteArray body = m_bodies.take(reply);
            if (reply->property(kTooLarge).toBool())
                return m_done(key, id, {}, false, false);
            body.append(reply->readAll());
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool ok = reply->error() == QNetworkReply::NoError && status < 400
                && body.size() <= QEVImageLoader::kMaxBodyBytes;
            // No server answered (refused, unknown host, cut, no network), or a gateway said
            // the service behind it is down.
            const bool unreachable = !ok
                && ((status == 0 && reply->error() != QNetworkReply::NoError) || status == 502
                    || status == 503 || status == 504);
            m_done(key, id, ok ? body : QByteArray(), ok, unreachable);
        });
    }

    //! On the network thread, before it stops: nothing more is received.
    void shutdown()
    {
        for (auto it = m_bodies.cbegin(); it != m_bodies.cend(); ++it) {
            disconnect(it.key(), nullptr, this, nullptr);
            it.key()->abort();
        }
        m_bodies.clear();
        m_network.reset();
    }

private:
    static constexpr char kTooLarge[] = "falenTooLarge";
    void tooLarge(QNetworkReply* reply)
    {
        reply->setProperty(kTooLarge, true);
        reply->abort(); // finished comes at once and drops the body
    }

    Progress m_progress;
    Done m_done;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<QNetworkReply*, QByteArray> m_bodies;
};

struct QEVImageLoader::Decoded {
    QString key;
    quint64 id = 0;
    Source source = Source::Network;
    QImage image;
    qint64 usec = 0;
    bool offGuiThread = false;
};

QEVImageLoader::QEVImageLoader(QObject* parent)
    : QObject(parent)
    , m_decodeQueue(std::make_unique<QThreadPool>())
{
    m_memory.setMaxCost(kMemoryCacheBytes);
    // The picture on screen and its two neighbours at the most; more threads would only take
    // processors from the main thread.
    m_decodeQueue->setMaxThreadCount(2);
}

QEVImageLoader::~QEVImageLoader()
{
    // Fetches and decodes under way hand their results to this object: it stays until they
    // are over.
    if (m_networkThread) {
        QEVImageFetcher* fetcher = m_fetcher;
        QMetaObject::invokeMethod(
            fetcher,
            [fetcher]() {
                fetcher->shutdown();
                fetcher->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        m_networkThread->quit();
        m_networkThread->wait();
    }
    m_decodeQueue->waitForDone();
}

QEVImageLoader* QEVImageLoader::shared()
{
    // Owned by the application, so it goes before the application does.
    QPointer<QEVImageLoader>& loader = instance();
    if (!loader)
        loader = new QEVImageLoader(QCoreApplication::instance());
    return loader;
}

void QEVImageLoader::resetForTesting()
{
    delete instance().data();
}

QString QEVImageLoader::cacheFilePath(const QUrl& url)
{
    return Utils::cachePathForAddress(QStringLiteral("img"), url.toEncoded());
}

bool QEVImageLoader::isLoadable(const QUrl& url)
{
    return isWebAddress(url) || isOwnFile(url);
}

namespace {

// Shows a picture on the view for as long as the view lives.
template <typename View>
QEVImageLoader::Apply showOn(View* view, void (View::*show)(const QPixmap&))
{
    QPointer<View> target = view;
    return [target, show](const QPixmap& picture) {
        if (target)
            (target.data()->*show)(picture);
    };
}

} // namespace

void QEVImageLoader::setImage(QEVImageView* view, const QUrl& url, const QPixmap& placeholder,
                              Request request)
{
    load(view, url, placeholder, showOn(view, &QEVImageView::setImage), std::move(request));
}

void QEVImageLoader::setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder,
                              Request request)
{
    load(view, url, placeholder, showOn(view, &QLabel::setPixmap), std::move(request));
}

QPixmap QEVImageLoader::cachedPicture(const QUrl& url)
{
    const QPixmap* cached = m_memory.object(keyOf(url));
    return cached ? *cached : QPixmap();
}

void QEVImageLoader::load(QObject* owner, const QUrl& url, const QPixmap& placeholder,
                          Apply apply, Request request)
{
    if (!owner || !apply)
        return;
    const QString key = keyOf(url);
    cancel(owner);
    apply(placeholder);
    const auto failNow = [&request]() {
        if (request.completed)
            request.completed(QPixmap());
    };
    if (!isLoadable(url))
        return failNow();
    if (const QPixmap* cached = m_memory.object(key)) {
        const QPixmap picture = *cached;
        apply(picture);
        if (request.completed)
            request.completed(picture);
        return;
    }
    if (failedLately(key) && !request.options.testFlag(RetryFailed))
        return failNow();
    const Options options = request.options;
    Waiter waiter;
    waiter.key = key;
    waiter.apply = std::move(apply);
    waiter.request = std::move(request);
    waiter.destroyed = connect(owner, &QObject::destroyed, this,
                               [this, owner]() { cancel(owner); });
    m_waiters.insert(owner, std::move(waiter));
    if (!m_jobs.contains(key))
        start(key, url, options);
}

void QEVImageLoader::prefetch(const QUrl& url, Options options)
{
    if (!isLoadable(url))
        return;
    const QString key = keyOf(url);
    if (m_memory.contains(key) || m_jobs.contains(key)
        || (failedLately(key) && !options.testFlag(RetryFailed)))
        return;
    start(key, url, options);
}

void QEVImageLoader::cancel(QObject* owner)
{
    const auto it = m_waiters.find(owner);
    if (it == m_waiters.end())
        return;
    disconnect(it->destroyed);
    m_waiters.erase(it);
    // A fetch under way goes on into the caches: a reused row most often asks for it again.
}

bool QEVImageLoader::failedLately(const QString& key) const
{
    const auto failed = m_failedAt.find(key);
    return failed != m_failedAt.end() && failed->isValid() && failed->elapsed() < kRetryAfterMsec;
}

void QEVImageLoader::start(const QString& key, const QUrl& url, Options options)
{
    Job job;
    job.url = url;
    job.id = ++m_nextJobId;
    job.options = options;
    m_jobs.insert(key, job);
    if (isLocalFile(url))
        decode(key, Source::File, {});
    else if (QFileInfo::exists(cacheFilePath(url)))
        decode(key, Source::Disk, {});
    else
        fetch(key);
}

void QEVImageLoader::fetch(const QString& key)
{
    if (!m_networkThread) {
        // Bodies are received and kept on a thread of their own: copying a camera's picture out
        // of the network buffers would hold up the main thread for tens of milliseconds.
        m_networkThread = std::make_unique<QThread>();
        m_networkThread->setObjectName(QStringLiteral("image.loader.network"));
        QPointer<QEVImageLoader> self = this;
        m_fetcher = new QEVImageFetcher(
            [self](const QString& key, quint64 id, qint64 received, qint64 expected) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, key, id, received, expected]() {
                        if (self && self->isCurrent(key, id))
                            self->reportProgress(key, received, expected);
                    },
                    Qt::QueuedConnection);
            },
            [self](const QString& key, quint64 id, const QByteArray& body, bool ok,
                   bool unreachable) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, key, id, body, ok, unreachable]() {
                        if (self)
                            self->fetched(key, id, body, ok, unreachable);
                    },
                    Qt::QueuedConnection);
            });
        m_fetcher->moveToThread(m_networkThread.get());
        m_networkThread->start();
    }
    const Job& job = m_jobs[key];
    ++m_fetchCount;
    QEVImageFetcher* fetcher = m_fetcher;
    QMetaObject::invokeMethod(
        fetcher,
        [fetcher, key, id = job.id, url = job.url, low = job.options.testFlag(LowPriority),
         timeout = m_transferTimeoutMsec]() { fetcher->start(key, id, url, low, timeout); },
        Qt::QueuedConnection);
}

bool QEVImageLoader::isCurrent(const QString& key, quint64 id) const
{
    const auto job = m_jobs.find(key);
    return job != m_jobs.end() && job->id == id;
}

void QEVImageLoader::fetched(const QString& key, quint64 id, const QByteArray& body, bool ok,
                             bool unreachable)
{
    if (!isCurrent(key, id))
        return;
    if (!ok)
        return finish(key, QPixmap(), unreachable);
    decode(key, Source::Network, body);
}

void QEVImageLoader::decode(const QString& key, Source source, const QByteArray& body)
{
    const Job& job = m_jobs[key];
    const QString path = source == Source::File ? job.url.toLocalFile() : cacheFilePath(job.url);
    const int priority = job.options.testFlag(LowPriority) ? 0 : 1;
    QPointer<QEVImageLoader> self = this;
    const QThread* guiThread = thread();
    Decoded result;
    result.key = key;
    result.id = job.id;
    result.source = source;
    // Whoever comes first, the end of the decode or the end of its budget, decides its fate.
    const auto fate = std::make_shared<std::atomic<int>>(DecodeRunning);
    QThreadPool* queue = m_decodeQueue.get();
    const int budget = m_decodeBudgetMsec;
    m_decodeQueue->start(
        [self, result, path, body, guiThread, fate, queue, budget]() mutable {
            // The budget counts from the start of the decode, not from its place in the queue.
            const QEVThreadCpuDeadline deadline =
                QEVThreadCpuDeadline::forCurrentThread(std::chrono::milliseconds(budget));
            QMetaObject::invokeMethod(
                self.data(),
                [self, key = result.key, id = result.id, fate, deadline]() {
                    if (self)
                        self->watchDecode(key, id, fate, deadline);
                },
                Qt::QueuedConnection);
            QElapsedTimer timer;
            timer.start();
            const QByteArray bytes = result.source == Source::Network ? body : readPicture(path);
            std::optional<QImage> image = Utils::imageWithData(bytes, kMaxDecodedSide, deadline);
            if (fate->exchange(DecodeEnded) == DecodeAbandoned) {
                queue->reserveThread(); // the place it was given back while it ran
                return;
            }
            if (image)
                result.image = displayReady(std::move(*image));
            result.usec = timer.nsecsElapsed() / 1000;
            result.offGuiThread = QThread::currentThread() != guiThread;
            if (result.source == Source::Network && !result.image.isNull()) {
                Utils::writePrivateFile(path, bytes);
            } else if (result.source == Source::Disk && result.image.isNull()) {
                QFile::remove(path); // a damaged copy would hide the picture for ever
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, result = std::move(result)]() mutable {
                    if (self)
                        self->decoded(std::move(result));
                },
                Qt::QueuedConnection);
        },
        priority);
}

void QEVImageLoader::watchDecode(const QString& key, quint64 id,
                                 const std::shared_ptr<std::atomic<int>>& fate,
                                 const QEVThreadCpuDeadline& deadline)
{
    QThreadPool* queue = m_decodeQueue.get();
    // The thread cannot run more than the time that passes: its decode is looked at again once
    // what is left of its budget has passed, until the decode ends or the budget is spent.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.remaining());
    QTimer::singleShot(std::max(left, std::chrono::milliseconds(1)), this,
                       [this, key, id, fate, queue, deadline]() {
        if (fate->load() != DecodeRunning)
            return;
        if (!deadline.hasExpired())
            return watchDecode(key, id, fate, deadline);
        int running = DecodeRunning;
        if (!fate->compare_exchange_strong(running, DecodeAbandoned))
            return;
        // Its worker is given back to the queue now and taken again when the decode ends, so
        // the pictures behind it go on.
        queue->releaseThread();
        qCWarning(lcFalen) << "a picture's decode ran past its budget; abandoned";
        if (isCurrent(key, id))
            finish(key, QPixmap());
    });
}

void QEVImageLoader::decoded(Decoded result)
{
    const auto job = m_jobs.find(result.key);
    const bool current = job != m_jobs.end() && job->id == result.id;
    if (!result.image.isNull() || current) {
        Q_EMIT pictureDecoded(current ? job->url : QUrl::fromEncoded(result.key.toLatin1()),
                              result.usec, result.offGuiThread);
    }
    QPixmap picture;
    if (!result.image.isNull()) {
        picture = QPixmap::fromImage(std::move(result.image));
        m_memory.insert(result.key, new QPixmap(picture), costOf(picture));
    }
    if (!current)
        return; // cancelled meanwhile; the picture stays for later
    if (picture.isNull() && result.source == Source::Disk)
        return fetch(result.key);
    finish(result.key, picture);
}

void QEVImageLoader::reportProgress(const QString& key, qint64 received, qint64 expected)
{
    QList<Progress> reports;
    for (const Waiter& waiter : std::as_const(m_waiters)) {
        if (waiter.key == key && waiter.request.progress)
            reports.append(waiter.request.progress);
    }
    for (const Progress& report : std::as_const(reports))
        report(received, expected);
}

void QEVImageLoader::finish(const QString& key, const QPixmap& picture, bool unreachable)
{
    const auto job = m_jobs.find(key);
    // Rows are filled often: an address that gave nothing waits a while before it is asked again.
    if (picture.isNull() && job != m_jobs.end() && !isLocalFile(job->url))
        m_failedAt[key].start();
    else
        m_failedAt.remove(key);
    if (picture.isNull() && unreachable)
        m_unreachable.insert(key);
    else
        m_unreachable.remove(key);
    m_jobs.remove(key);
    QList<Waiter> done;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->key == key) {
            disconnect(it->destroyed);
            done.append(std::move(*it));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (const Waiter& waiter : std::as_const(done)) {
        if (!picture.isNull())
            waiter.apply(picture);
        if (waiter.request.completed)
            waiter.request.completed(picture);
    }
}
