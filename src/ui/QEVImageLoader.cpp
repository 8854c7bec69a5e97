#include "ui/QEVImageLoader.h"

#include "foundation/Utils.h"
#include "network/QEVHttpEngine.h"
#include "ui/QEVImageView.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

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

int costKB(const QImage& image)
{
    return std::max(1, int(image.sizeInBytes() / 1024));
}

} // namespace

QEVImageLoader::QEVImageLoader(QObject* parent)
    : QObject(parent)
{
    m_memory.setMaxCost(kMemoryCacheKB);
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
    const std::unique_ptr<QEVImageLoader> dropped(instance().data());
}

QString QEVImageLoader::cacheFilePath(const QUrl& url)
{
    const QByteArray digest =
        QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
    return Utils::cachePathForMedia(QStringLiteral("img-") + QString::fromLatin1(digest));
}

void QEVImageLoader::setImage(QEVImageView* view, const QUrl& url, const QPixmap& placeholder)
{
    QPointer<QEVImageView> target = view;
    load(view, url, placeholder, [target](const QPixmap& picture) {
        if (target)
            target->setImage(picture);
    });
}

void QEVImageLoader::setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder)
{
    QPointer<QLabel> target = view;
    load(view, url, placeholder, [target](const QPixmap& picture) {
        if (target)
            target->setPixmap(picture);
    });
}

void QEVImageLoader::load(QObject* owner, const QUrl& url, const QPixmap& placeholder,
                          Apply apply)
{
    if (!owner || !apply)
        return;
    const QString key = isWebAddress(url) ? QString::fromLatin1(url.toEncoded()) : QString();
    if (const auto it = m_waiters.find(owner); it != m_waiters.end() && it->key == key) {
        // The same picture again (a row filled anew): the fetch under way serves it.
        it->apply = std::move(apply);
        it->apply(placeholder);
        return;
    }
    cancel(owner);
    apply(placeholder);
    if (key.isEmpty())
        return;
    if (const auto failed = m_failedAt.find(key);
        failed != m_failedAt.end() && failed->isValid() && failed->elapsed() < kRetryAfterMsec)
        return;
    if (const QImage* cached = m_memory.object(key)) {
        apply(QPixmap::fromImage(*cached));
        return;
    }
    if (const std::optional<QImage> stored = fromDisk(url)) {
        m_memory.insert(key, new QImage(*stored), costKB(*stored));
        apply(QPixmap::fromImage(*stored));
        return;
    }
    Waiter waiter;
    waiter.key = key;
    waiter.apply = std::move(apply);
    waiter.destroyed = connect(owner, &QObject::destroyed, this,
                               [this, owner]() { cancel(owner); });
    m_waiters.insert(owner, std::move(waiter));
    if (!m_fetches.value(key))
        fetch(key, url);
}

void QEVImageLoader::cancel(QObject* owner)
{
    const auto it = m_waiters.find(owner);
    if (it == m_waiters.end())
        return;
    disconnect(it->destroyed);
    m_waiters.erase(it);
    // A fetch under way goes on: a reused row most often asks for the same picture again.
}

std::optional<QImage> QEVImageLoader::fromDisk(const QUrl& url)
{
    QFile file(cacheFilePath(url));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBodyBytes)
        return std::nullopt;
    std::optional<QImage> image = Utils::imageWithData(file.readAll());
    if (!image) {
        file.close();
        file.remove(); // a damaged copy would hide the picture for ever
    }
    return image;
}

void QEVImageLoader::fetch(const QString& key, const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = QEVHttpEngine::client()->get(request);
    ++m_fetchCount;
    m_fetches.insert(key, reply);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxBodyBytes || total > kMaxBodyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply]() { finished(key, reply); });
}

void QEVImageLoader::finished(const QString& key, QNetworkReply* reply)
{
    reply->deleteLater();
    if (m_fetches.value(key) == reply)
        m_fetches.remove(key);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<QImage> image;
    QByteArray body;
    if (reply->error() == QNetworkReply::NoError && status < 400) {
        body = reply->read(kMaxBodyBytes + 1);
        if (body.size() <= kMaxBodyBytes)
            image = Utils::imageWithData(body);
    }
    if (!image) {
        // Whoever waited keeps the placeholder; the address is not asked again for a while.
        m_failedAt[key].start();
        for (auto it = m_waiters.begin(); it != m_waiters.end();) {
            if (it->key == key) {
                disconnect(it->destroyed);
                it = m_waiters.erase(it);
            } else {
                ++it;
            }
        }
        return;
    }
    QSaveFile file(cacheFilePath(QUrl::fromEncoded(key.toLatin1())));
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
        file.commit();
    m_failedAt.remove(key);
    m_memory.insert(key, new QImage(*image), costKB(*image));
    deliver(key, *image);
}

void QEVImageLoader::deliver(const QString& key, const QImage& image)
{
    const QPixmap picture = QPixmap::fromImage(image);
    QList<Apply> toApply;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->key == key) {
            disconnect(it->destroyed);
            toApply.append(std::move(it->apply));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (const Apply& apply : toApply)
        apply(picture);
}
