#pragma once

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class FLAudioCache;
class QThreadPool;

//! Hears the answer to one cache lookup, on the main thread.
class FLAudioCacheDelegate {
public:
    virtual ~FLAudioCacheDelegate() = default;
    virtual void audioCacheDidFindAudio(FLAudioCache* cache, const QByteArray& audio,
                                        const QString& key, const QVariant& userInfo) { }
    //! `key` is empty when none was asked for.
    virtual void audioCacheDidNotFindAudio(FLAudioCache* cache, const QString& key,
                                           const QVariant& userInfo) { }
};

//! The voice files by address: the most recently used in memory (bounded by bytes, since the
//! desktop sends no memory warning) and every one in the media folder. Disk reads and writes run
//! off the main thread, one at a time each.
class FLAudioCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMemoryLimitBytes = 16 * 1024 * 1024;

    static FLAudioCache* sharedAudioCache();
    //! Test-only: a new, empty cache (the files stay).
    static void resetForTesting();
    ~FLAudioCache() override;

    //! Answers `delegate` with the bytes of `key`: during the call from memory, otherwise on a
    //! later turn after reading the disk. Nothing without a delegate.
    void queryDiskCacheForKey(const QString& key, FLAudioCacheDelegate* delegate,
                              const QVariant& userInfo);
    //! Keeps the bytes in memory and, when asked, writes them whole to the key's file;
    //! `written` runs on the main thread once the file is there (or the write failed).
    void storeAudio(const QByteArray& audio, const QString& key, bool toDisk,
                    std::function<void()> written = {});
    //! The key's file in the media folder (Utils::cachePathForVoice). A voice kept under the
    //! last part of its address, as files were once named, is moved there when first asked for.
    static QString cachePathForKey(const QString& key);
    //! The memory side only, when memory runs short.
    void clearMemory();
    //! Bytes held in memory.
    qint64 memoryBytes() const { return m_memCache.totalCost(); }
    //! The bytes in memory for `key`, or null.
    QByteArray memoryAudio(const QString& key) const;
    //! Test-only: waits for every queued read and write.
    void waitForQueuesForTesting();

private:
    FLAudioCache();
    void remember(const QString& key, const QByteArray& audio);

    QCache<QString, QByteArray> m_memCache;
    std::unique_ptr<QThreadPool> m_cacheInQueue;
    std::unique_ptr<QThreadPool> m_cacheOutQueue;
};
