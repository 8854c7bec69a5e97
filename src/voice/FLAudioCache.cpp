/*
 * Looks voices up in memory first and on disk second, and can store them in both. Disk work runs
 * on two single-thread pools, one for reads and one for writes; results return to the cache's
 * thread as queued calls, so the tasks never touch m_memCache and it needs no lock. A voice found
 * on disk is put in memory, so that a repeated lookup can be answered at once.
 */
#include "voice/FLAudioCache.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "voice/FLSharedInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {

using Shared = FLSharedInstance<FLAudioCache>;

// One thread keeps tasks in the order they were queued, so of two writes to one file the later
// wins.
std::unique_ptr<QThreadPool> serialQueue()
{
    auto queue = std::make_unique<QThreadPool>();
    queue->setMaxThreadCount(1);
    return queue;
}

} // namespace

FLAudioCache::FLAudioCache()
    : m_memCache(kMemoryLimitBytes)
    , m_cacheInQueue(serialQueue())
    , m_cacheOutQueue(serialQueue())
{
}

FLAudioCache::~FLAudioCache()
{
    // Tasks post back to the cache, so both pools must run dry while it still exists; queued
    // writes are finished on the way.
    m_cacheInQueue->waitForDone();
    m_cacheOutQueue->waitForDone();
}

FLAudioCache* FLAudioCache::sharedAudioCache()
{
    return Shared::get([] { return new FLAudioCache(); });
}

void FLAudioCache::resetForTesting()
{
    Shared::replace(new FLAudioCache());
}

QString FLAudioCache::cachePathForKey(const QString& key)
{
    return Utils::cachePathForVoice(key);
}

// The delegate travels as a bare pointer and must live until it is answered; only the cache itself
// is guarded.
void FLAudioCache::queryDiskCacheForKey(const QString& key, FLAudioCacheDelegate* delegate,
                                        const QVariant& userInfo)
{
    if (!delegate)
        return;
    if (key.isEmpty()) {
        delegate->audioCacheDidNotFindAudio(this, QString(), userInfo);
        return;
    }
    if (const QByteArray* audio = m_memCache.object(key)) {
        delegate->audioCacheDidFindAudio(this, *audio, key, userInfo);
        return;
    }
    const QString path = cachePathForKey(key);
    // Where the voice was kept before files were named by their whole address: the last part.
    const QString formerPath = Utils::cachePathForMedia(key);
    QPointer<FLAudioCache> self = this;
    m_cacheOutQueue->start([self, path, formerPath, key, delegate, userInfo] {
        if (formerPath != path && !QFileInfo::exists(path) && QFileInfo(formerPath).isFile()) {
            // Taken over once by the first address that asks for it; later downloads of a
            // namesake from another host get files of their own.
            if (QFile::rename(formerPath, path))
                QEVEnvironment::makePrivateFile(path);
        }
        QByteArray audio;
        bool found = false;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            audio = file.readAll();
            // An empty or half-read file counts as not found.
            found = file.error() == QFileDevice::NoError && !audio.isEmpty();
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, delegate, userInfo, audio, found] {
                if (!self)
                    return;
                if (!found) {
                    delegate->audioCacheDidNotFindAudio(self, key, userInfo);
                    return;
                }
                self->remember(key, audio);
                delegate->audioCacheDidFindAudio(self, audio, key, userInfo);
            },
            Qt::QueuedConnection);
    });
}

// An empty key returns without calling `written`; when there is nothing to write to disk,
// `written` runs before this returns.
void FLAudioCache::storeAudio(const QByteArray& audio, const QString& key, bool toDisk,
                              std::function<void()> written)
{
    if (key.isEmpty())
        return;
    remember(key, audio);
    if (!toDisk || audio.isEmpty()) {
        if (written)
            written();
        return;
    }
    const QString path = cachePathForKey(key);
    QPointer<FLAudioCache> self = this;
    m_cacheInQueue->start([self, path, audio, written] {
        Utils::writePrivateFile(path, audio);
        if (!written)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, written] {
                if (self)
                    written();
            },
            Qt::QueuedConnection);
    });
}

// The cost of an entry is its byte count: two voices of 9 MiB exceed the 16 MiB limit, so adding
// the second evicts the first.
void FLAudioCache::remember(const QString& key, const QByteArray& audio)
{
    if (audio.isEmpty()) {
        m_memCache.remove(key);
        return;
    }
    // Too large for memory: only the disk keeps it.
    m_memCache.insert(key, new QByteArray(audio), audio.size());
}

QByteArray FLAudioCache::memoryAudio(const QString& key) const
{
    const QByteArray* audio = m_memCache.object(key);
    return audio ? *audio : QByteArray();
}

void FLAudioCache::clearMemory()
{
    // Writes still queued go ahead: the clients of their downloads wait for them.
    m_memCache.clear();
}

// Covers the disk work only: the queued answers still need a turn of the event loop.
void FLAudioCache::waitForQueuesForTesting()
{
    m_cacheInQueue->waitForDone();
    m_cacheOutQueue->waitForDone();
}
