#pragma once

#include "voice/FLAudioCache.h"
#include "voice/FLAudioDownloader.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

class FLAudioManager;
struct FLAudioError;

//! Hears once, on the main thread, how its request for a voice file ended. A client that goes
//! away is cancelled.
class FLAudioManagerDelegate {
public:
    virtual ~FLAudioManagerDelegate();
    virtual void audioManagerDidFinishWithAudio(FLAudioManager* manager, const QByteArray& audio) { }
    //! `error` is null when the download ended without bytes.
    virtual void audioManagerDidFailWithError(FLAudioManager* manager, const FLAudioError* error) { }
};

//! The one coordinator of voice files by address: answers from the cache (from memory during the
//! call) or downloads the file once however many clients wait for it, and tells them, the last to
//! ask first, once the file is stored in the media folder.
class FLAudioManager : public QObject,
                       private FLAudioCacheDelegate,
                       private FLAudioDownloaderDelegate {
    Q_OBJECT
public:
    static FLAudioManager* sharedManager();
    //! Test-only: a new manager and a new cache; downloads under way are dropped.
    static void resetForTesting();
    ~FLAudioManager() override;

    void downloadWithURL(const QUrl& url, FLAudioManagerDelegate* delegate);
    void downloadWithURL(const QString& url, FLAudioManagerDelegate* delegate);
    //! Forgets every request of the client; a download nobody else waits for is stopped.
    void cancelForDelegate(FLAudioManagerDelegate* delegate);

    static QString cacheKeyForURL(const QUrl& url);
    //! Downloads under way.
    int downloadCount() const { return int(m_downloaderForURL.size()); }

private:
    friend class FLAudioManagerDelegate;
    struct CacheWait {
        quint64 request = 0;
        FLAudioManagerDelegate* client = nullptr;
        QUrl url;
    };
    struct DownloadWait {
        quint64 request = 0;
        FLAudioManagerDelegate* client = nullptr;
        std::shared_ptr<FLAudioDownloader> downloader;
    };

    FLAudioManager() = default;
    void audioCacheDidFindAudio(FLAudioCache* cache, const QByteArray& audio, const QString& key,
                                const QVariant& userInfo) override;
    void audioCacheDidNotFindAudio(FLAudioCache* cache, const QString& key,
                                   const QVariant& userInfo) override;
    void audioDownloaderDidFinish(FLAudioDownloader* downloader) override;
    void audioDownloaderDidFailWithError(FLAudioDownloader* downloader,
                                         const FLAudioError* error) override;
    //! Removes the cache wait of `request`; false when it was cancelled.
    bool takeCacheWait(quint64 request, CacheWait* wait);
    //! Tells every client of the downloader, the last to ask first.
    void answerDownload(const FLAudioDownloader* downloader, const QByteArray& audio,
                        const FLAudioError* error);
    void forgetDownloader(const FLAudioDownloader* downloader);
    static void forgetDelegate(FLAudioManagerDelegate* delegate);

    std::vector<CacheWait> m_cacheWaits;
    std::vector<DownloadWait> m_downloads;
    QHash<QString, std::shared_ptr<FLAudioDownloader>> m_downloaderForURL;
    quint64 m_lastRequest = 0;
};
