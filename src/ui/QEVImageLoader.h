#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QEVImageView;
class QLabel;
class QNetworkReply;

//! The one loader of remote pictures for every screen. A view shows its placeholder at once and
//! the picture when it arrives: from memory, from the media folder, or fetched over http(s)
//! (other addresses keep the placeholder). Asking again for the same view, or cancel(), drops
//! the earlier request, so a reused row never shows its previous picture; a fetch under way
//! still ends in the caches. An address that gave no picture is not asked again for
//! kRetryAfterMsec. Bodies beyond kMaxBodyBytes are cut off; a picture's format is told by its
//! bytes. Main thread only.
class QEVImageLoader : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(const QPixmap& picture)>;
    static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;
    //! Memory kept for decoded pictures, in kilobytes.
    static constexpr int kMemoryCacheKB = 48 * 1024;
    static constexpr int kRetryAfterMsec = 60 * 1000;

    static QEVImageLoader* shared();
    //! Test-only: drops the loader with its memory cache and requests.
    static void resetForTesting();

    void setImage(QEVImageView* view, const QUrl& url, const QPixmap& placeholder);
    void setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder);
    //! The general form: `owner` stands for the view (its destruction cancels the request),
    //! `apply` shows a picture on it and is called with the placeholder first.
    void load(QObject* owner, const QUrl& url, const QPixmap& placeholder, Apply apply);
    //! Drops the owner's waiting request; its picture, should it arrive, is kept for later.
    void cancel(QObject* owner);
    bool isWaiting(QObject* owner) const { return m_waiters.contains(owner); }
    //! Fetches started over the network so far.
    int fetchCount() const { return m_fetchCount; }
    //! The media-folder file that keeps the picture of an address.
    static QString cacheFilePath(const QUrl& url);

private:
    explicit QEVImageLoader(QObject* parent);
    struct Waiter {
        QString key;
        Apply apply;
        QMetaObject::Connection destroyed;
    };
    void fetch(const QString& key, const QUrl& url);
    void finished(const QString& key, QNetworkReply* reply);
    void deliver(const QString& key, const QImage& image);
    std::optional<QImage> fromDisk(const QUrl& url);

    QHash<QObject*, Waiter> m_waiters;
    QHash<QString, QPointer<QNetworkReply>> m_fetches;
    QCache<QString, QImage> m_memory;
    QHash<QString, QElapsedTimer> m_failedAt;
    int m_fetchCount = 0;
};
