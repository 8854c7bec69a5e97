/*
 * Answers requests for voice files from the cache and, on a miss, from a download shared by the
 * clients that want the same address. A request waits in m_cacheWaits under a number that travels
 * through the cache as userInfo, then moves to m_downloads beside its downloader.
 * m_downloaderForURL lets later requests join a transfer that is still running. An entry leaves
 * its list before its client is called, so a client may ask or cancel from inside its answer.
 */
#include "voice/FLAudioManager.h"

#include "voice/FLAudioError.h"
#include "voice/FLSharedInstance.h"


#include <algorithm>

namespace {

using Shared = FLSharedInstance<FLAudioManager>;

} // namespace

// The client's derived part is already gone here; the manager only compares the address and calls
// nothing on it.
FLAudioManagerDelegate::~FLAudioManagerDelegate()
{
    FLAudioManager::forgetDelegate(this);
}

FLAudioManager::~FLAudioManager() = default;

FLAudioManager* FLAudioManager::sharedManager()
{
    return Shared::get([] { return new FLAudioManager(); });
}

void FLAudioManager::resetForTesting()
{
    Shared::release();
    FLAudioCache::resetForTesting();
    Shared::replace(new FLAudioManager());
}

// The cache and m_downloaderForURL both use this string, so anything that looks up or stores a
// file by address has to build its key here.
QString FLAudioManager::cacheKeyForURL(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

void FLAudioManager::downloadWithURL(const QString& url, FLAudioManagerDelegate* delegate)
{
    downloadWithURL(QUrl(url), delegate);
}

void FLAudioManager::downloadWithURL(const QUrl& url, FLAudioManagerDelegate* delegate)
{
    if (!delegate)
        return;
    const quint64 request = ++m_lastRequest;
    // Recorded before the query, because a hit in memory is answered during that call and must
    // find its wait.
    m_cacheWaits.push_back({request, delegate, url});
    FLAudioCache::sharedAudioCache()->queryDiskCacheForKey(cacheKeyForURL(url), this,
                                                           QVariant::fromValue(request));
}

// Waits are told apart by number and not by client, so a client that asks twice has two waits,
// each answered by its own query.
bool FLAudioManager::takeCacheWait(quint64 request, CacheWait* wait)
{
    const auto it = std::find_if(m_cacheWaits.begin(), m_cacheWaits.end(),
                                 [request](const CacheWait& w) { return w.request == request; });
    if (it == m_cacheWaits.end())
        return false;
    *wait = *it;
    m_cacheWaits.erase(it);
    return true;
}

void FLAudioManager::audioCacheDidFindAudio(FLAudioCache*, const QByteArray& audio,
                                            const QString&, const QVariant& userInfo)
{
    CacheWait wait;
    if (takeCacheWait(userInfo.toULongLong(), &wait))
        wait.client->audioManagerDidFinishWithAudio(this, audio);
}

void FLAudioManager::audioCacheDidNotFindAudio(FLAudioCache* cache, const QString& key,
                                               const QVariant& userInfo)
{
    CacheWait wait;
    if (!takeCacheWait(userInfo.toULongLong(), &wait))
        return;
    // A download may have finished while the disk was being read.
    const QByteArray audio = cache->memoryAudio(key);
    if (!audio.isNull()) {
        wait.client->audioManagerDidFinishWithAudio(this, audio);
        return;
    }
    const QString urlKey = cacheKeyForURL(wait.url);
    // The first miss starts the transfer and later ones join it: two clients asking for one
    // address give two entries in m_downloads, one downloader and one entry in the map.
    std::shared_ptr<FLAudioDownloader> downloader = m_downloaderForURL.value(urlKey);
    if (!downloader) {
        downloader = FLAudioDownloader::downloaderWithURL(wait.url, this, userInfo);
        m_downloaderForURL.insert(urlKey, downloader);
    }
    // Even a refused address is reported on a later turn of the event loop, so this entry is in
    // place before the answer looks for it.
    m_downloads.push_back({wait.request, wait.client, downloader});
}

// The map may hold the last reference. The downloader's deleter puts off the deletion, so callers
// can go on using the pointer in the same turn.
void FLAudioManager::forgetDownloader(const FLAudioDownloader* downloader)
{
    for (auto it = m_downloaderForURL.begin(); it != m_downloaderForURL.end();) {
        if (it.value().get() == downloader)
            it = m_downloaderForURL.erase(it);
        else
            ++it;
    }
}

void FLAudioManager::audioDownloaderDidFinish(FLAudioDownloader* downloader)
{
    // Out of the map first, so that a request made from now on cannot join a transfer that has
    // ended.
    forgetDownloader(downloader);
    const QByteArray audio = downloader->audioData();
    if (audio.isEmpty()) {
        answerDownload(downloader, {}, nullptr);
        return;
    }
    const QString key = cacheKeyForURL(downloader->url());
    // The callback below owns this reference. Clients are found by the downloader's address, and
    // keeping the object alive stops a new downloader from getting the same address while the file
    // is being stored.
    std::shared_ptr<FLAudioDownloader> kept;
    for (const DownloadWait& wait : m_downloads) {
        if (wait.downloader.get() == downloader)
            kept = wait.downloader;
    }
    // Nobody is left to answer, but the bytes are still stored for a later request.
    if (!kept) {
        FLAudioCache::sharedAudioCache()->storeAudio(audio, key, true);
        return;
    }
    // The clients hear of the file once it is in the media folder, where the player reads it.
    FLAudioCache::sharedAudioCache()->storeAudio(
        audio, key, true, [this, kept, audio] { answerDownload(kept.get(), audio, nullptr); });
}

void FLAudioManager::audioDownloaderDidFailWithError(FLAudioDownloader* downloader,
                                                     const FLAudioError* error)
{
    forgetDownloader(downloader);
    // `error` points at the downloader's own object, so a client has to copy what it wants to keep
    // beyond this call.
    answerDownload(downloader, {}, error);
}

void FLAudioManager::answerDownload(const FLAudioDownloader* downloader, const QByteArray& audio,
                                    const FLAudioError* error)
{
    // One at a time, looking afresh: a client may cancel others from inside its answer.
    for (;;) {
        // Searching from the back tells the last to ask first: requests 1, 2 and 3 on one
        // downloader are answered 3, 2, 1.
        const auto it = std::find_if(m_downloads.rbegin(), m_downloads.rend(),
                                     [downloader](const DownloadWait& w) {
                                         return w.downloader.get() == downloader;
                                     });
        if (it == m_downloads.rend())
            return;
        FLAudioManagerDelegate* client = it->client;
        // A reverse iterator's base() is one element further on. For a match at index 1, it.base()
        // is index 2 and std::next(it).base() is index 1, the one to erase. The erase invalidates
        // `it`, so the client is copied out before it.
        m_downloads.erase(std::next(it).base());
        if (!audio.isEmpty())
            client->audioManagerDidFinishWithAudio(this, audio);
        else
            client->audioManagerDidFailWithError(this, error);
    }
}

void FLAudioManager::cancelForDelegate(FLAudioManagerDelegate* delegate)
{
    // Both lists lose the client first, so the search below sees only the waits of others. A
    // transfer that has ended is no longer in the map, and the storing of its file goes on.
    std::erase_if(m_cacheWaits, [delegate](const CacheWait& w) { return w.client == delegate; });
    std::erase_if(m_downloads, [delegate](const DownloadWait& w) { return w.client == delegate; });
    for (auto it = m_downloaderForURL.begin(); it != m_downloaderForURL.end();) {
        const FLAudioDownloader* downloader = it.value().get();
        const bool waitedFor = std::any_of(m_downloads.begin(), m_downloads.end(),
                                           [downloader](const DownloadWait& w) {
                                               return w.downloader.get() == downloader;
                                           });
        if (waitedFor) {
            ++it;
            continue;
        }
        it.value()->cancel();
        it = m_downloaderForURL.erase(it);
    }
}

void FLAudioManager::forgetDelegate(FLAudioManagerDelegate* delegate)
{
    // A client may go away when there is no manager, and then there is nothing to cancel.
    if (FLAudioManager* manager = Shared::existing())
        manager->cancelForDelegate(delegate);
}
