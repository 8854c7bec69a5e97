/*
 * Checks how voices are fetched by address and kept, in memory and as files, against HTTP servers
 * that count their requests. A client asks the shared manager, which answers from memory during
 * the call, or later from the disk or the network. The clients of a test write their names to one
 * log, so the order of the answers can be compared as well as their contents. The manager, the
 * cache and the documents root are shared by the whole process, so the fixture resets them around
 * each test and gives it an empty folder.
 */
#include "voice/FLAudioManager.h"

#include "VoiceHttpServer.h"
#include "foundation/QEVEnvironment.h"
#include "network/QEVHttpEngine.h"
#include "support/QueuedCalls.h"
#include "voice/FLAudioCache.h"
#include "voice/FLAudioError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using falen::test::VoiceHttpServer;

namespace {

// One client of the manager: what it was told, and whether the file was there by then.
struct Fetcher : FLAudioManagerDelegate {
    // The log is borrowed: it must not be null and has to outlive the client, because both
    // callbacks write to it.
    Fetcher(QString clientName, QStringList* sharedLog) : name(std::move(clientName)), log(sharedLog)
    {
    }
    void audioManagerDidFinishWithAudio(FLAudioManager*, const QByteArray& bytes) override
    {
        audio = bytes;
        answered = true;
        // Looked up inside the callback, because a file written after the answer would go
        // unnoticed in a later check.
        fileThere = !key.isEmpty() && QFile::exists(FLAudioCache::cachePathForKey(key));
        *log << name;
    }
    // `failure` may be null, as for an empty body; `error` then stays without a value although
    // `failed` is set.
    void audioManagerDidFailWithError(FLAudioManager*, const FLAudioError* failure) override
    {
        answered = true;
        failed = true;
        if (failure)
            error = *failure;
        *log << name;
    }
    void fetch(const QUrl& url)
    {
        // Set before the request: a memory hit calls back before downloadWithURL returns, and the
        // callback needs the key.
        key = FLAudioManager::cacheKeyForURL(url);
        FLAudioManager::sharedManager()->downloadWithURL(url, this);
    }

    QString name;
    QStringList* log;
    QString key;
    QByteArray audio;
    // Set by success and failure alike; a second answer would show in the log, not here.
    bool answered = false;
    bool failed = false;
    bool fileThere = false;
    std::optional<FLAudioError> error;
};

class FLAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_documents.isValid());
        m_previousRoot = QEVEnvironment::documentsRoot();
        // The root changes before the manager is reset, so what the test then creates works in the
        // temporary folder.
        QEVEnvironment::setDocumentsRoot(m_documents.path());
        FLAudioManager::resetForTesting();
    }
    void TearDown() override
    {
        // The manager goes while the root still names the test's folder; the old root comes back
        // last.
        FLAudioManager::resetForTesting();
        // The time-out is set for the whole process, so the one
        // ATimeOutFailsAndTheNextRequestDownloadsAgain chooses must not reach later tests.
        FLAudioDownloader::setTimeoutForTesting(0);
        QEVHttpEngine::resetForTesting();
        QEVEnvironment::setDocumentsRoot(m_previousRoot);
    }

    static bool waitFor(const Fetcher& client)
    {
        // Returns at once if the answer is already there, and is true for a failure too, so
        // callers check `failed` or `error` themselves.
        return QTest::qWaitFor([&] { return client.answered; }, 10000);
    }

    QStringList cachedFiles() const
    {
        // Lists plain files in name order; subfolders and hidden files are left out.
        return QDir(QEVEnvironment::cacheDirectory()).entryList(QDir::Files);
    }

    QTemporaryDir m_documents;
    QString m_previousRoot;
    VoiceHttpServer m_server;
    QStringList m_log;
};

} // namespace

TEST_F(FLAudioManagerTest, ClientsOfOneAddressShareOneDownloadAndHearLastFirst)
{
    // With the answer held back, the second request arrives while the first download is still
    // open.
    m_server.hold = true;
    const QUrl url = m_server.url(QStringLiteral("/voice/1.amr"));
    Fetcher first(QStringLiteral("first"), &m_log);
    Fetcher second(QStringLiteral("second"), &m_log);
    first.fetch(url);
    second.fetch(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.heldCount() == 1; }, 10000));
    // Both clients have been turned away by the disk before the answer comes.
    FLAudioCache::sharedAudioCache()->waitForQueuesForTesting();
    // The order matters: the cache's queues are emptied first, then the calls queued to the
    // manager get their turn. Releasing the server earlier could let the answer overtake a client
    // that has not joined the download yet.
    ASSERT_TRUE(falen::test::queuedCallsRan(FLAudioManager::sharedManager()));
    m_server.release();
    // Waiting for the first client is enough, as it is told last.
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(m_server.totalRequests(), 1);
    for (const Fetcher* client : {&first, &second}) {
        EXPECT_EQ(client->audio, m_server.body);
        EXPECT_TRUE(client->fileThere) << "told before the file was written";
    }
    // A finished download must leave the manager's list, or a later request could join one that
    // never answers.
    EXPECT_EQ(FLAudioManager::sharedManager()->downloadCount(), 0);
}

TEST_F(FLAudioManagerTest, RepeatedRequestsComeFromMemoryThenFromDisk)
{
    const QUrl url = m_server.url(QStringLiteral("/voice/2.amr"));
    Fetcher downloaded(QStringLiteral("downloaded"), &m_log);
    downloaded.fetch(url);
    ASSERT_TRUE(waitFor(downloaded));

    Fetcher fromMemory(QStringLiteral("memory"), &m_log);
    fromMemory.fetch(url);
    EXPECT_TRUE(fromMemory.answered) << "a memory hit is answered during the call";

    // The file was written before the client was told, so with the memory empty the next request
    // has to find it on the disk.
    FLAudioCache::sharedAudioCache()->clearMemory();
    Fetcher fromDisk(QStringLiteral("disk"), &m_log);
    fromDisk.fetch(url);
    EXPECT_FALSE(fromDisk.answered);
    ASSERT_TRUE(waitFor(fromDisk));
    EXPECT_EQ(fromDisk.audio, m_server.body);
    // One request for three fetches: neither the memory nor the disk went back to the server.
    EXPECT_EQ(m_server.totalRequests(), 1);
}

TEST_F(FLAudioManagerTest, FailuresReachEveryClientAndStoreNothing)
{
    struct Case {
        const char* path;
        FLAudioError::Domain domain;
        int code;
    };
    // An HTTP failure carries the status as its code, while a refusal by the client itself carries
    // 0.
    const Case cases[] = {
        {VoiceHttpServer::kMissing, FLAudioError::Domain::Http, 404},
        {VoiceHttpServer::kHuge, FLAudioError::Domain::Refused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Fetcher a(QStringLiteral("a"), &m_log);
        Fetcher b(QStringLiteral("b"), &m_log);
        a.fetch(m_server.url(QLatin1String(c.path)));
        b.fetch(m_server.url(QLatin1String(c.path)));
        ASSERT_TRUE(waitFor(a) && waitFor(b));
        for (const Fetcher* client : {&a, &b}) {
            EXPECT_TRUE(client->failed);
            ASSERT_TRUE(client->error.has_value());
            EXPECT_EQ(client->error->domain, c.domain);
            EXPECT_EQ(client->error->code, c.code);
        }
    }
    // A body of nothing fails without an error.
    Fetcher empty(QStringLiteral("empty"), &m_log);
    empty.fetch(m_server.url(QLatin1String(VoiceHttpServer::kEmpty)));
    ASSERT_TRUE(waitFor(empty));
    EXPECT_TRUE(empty.failed);
    EXPECT_FALSE(empty.error.has_value());
    // A write still waiting in the cache's queues would be missed if the folder were listed right
    // away.
    FLAudioCache::sharedAudioCache()->waitForQueuesForTesting();
    EXPECT_EQ(cachedFiles(), QStringList());
    EXPECT_EQ(FLAudioCache::sharedAudioCache()->memoryBytes(), 0);
}

TEST_F(FLAudioManagerTest, ATimeOutFailsAndTheNextRequestDownloadsAgain)
{
    // Has to be set before the fetch, so that the download starts with it.
    FLAudioDownloader::setTimeoutForTesting(200);
    const QUrl url = m_server.url(QLatin1String(VoiceHttpServer::kSilent));
    Fetcher waited(QStringLiteral("waited"), &m_log);
    waited.fetch(url);
    ASSERT_TRUE(waitFor(waited));
    EXPECT_TRUE(waited.failed);
    ASSERT_TRUE(waited.error.has_value());
    EXPECT_EQ(waited.error->domain, FLAudioError::Domain::Transport);

    Fetcher again(QStringLiteral("again"), &m_log);
    again.fetch(url);
    ASSERT_TRUE(waitFor(again));
    // Two requests show that the failure was not remembered and that the second fetch did not join
    // the dead download.
    EXPECT_EQ(m_server.requests(QLatin1String(VoiceHttpServer::kSilent)), 2);
}

TEST_F(FLAudioManagerTest, OnlyWebAddressesAreFetched)
{
    for (const QString& address :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.amr"),
          QString(), QStringLiteral("not an address")}) {
        SCOPED_TRACE(address.toStdString());
        Fetcher client(QStringLiteral("client"), &m_log);
        // These requests bypass fetch(), so the key is filled in by hand.
        client.key = address;
        FLAudioManager::sharedManager()->downloadWithURL(address, &client);
        // Unlike a memory hit, a refusal is not given inside the call; the client hears it once
        // the event loop runs.
        EXPECT_FALSE(client.answered);
        ASSERT_TRUE(waitFor(client));
        ASSERT_TRUE(client.error.has_value());
        EXPECT_EQ(client.error->domain, FLAudioError::Domain::Refused);
    }
    EXPECT_EQ(m_server.totalRequests(), 0);
}

TEST_F(FLAudioManagerTest, FilesStayInTheMediaFolder)
{
    const QString media = QEVEnvironment::cacheDirectory();
    // Dots, an empty last part, escaped slashes and backslashes must all end up as a plain file
    // name directly in the folder.
    for (const QString& key :
         {QStringLiteral("http://h/voice/.."), QStringLiteral("http://h/voice/."),
          QStringLiteral("http://h/voice/"), QStringLiteral(".."),
          QStringLiteral("http://h/a%2F..%2F..%2Fescape.amr"), QStringLiteral("http://h/a\\..\\b")})
        EXPECT_EQ(QFileInfo(FLAudioCache::cachePathForKey(key)).absolutePath(), media) << key.toStdString();

    // Downloaded under such a name, the file still lands in the folder.
    Fetcher client(QStringLiteral("client"), &m_log);
    // Joined as text so that the address really ends in "..".
    client.fetch(QUrl(m_server.url(QStringLiteral("/voice/")).toString() + QStringLiteral("..")));
    ASSERT_TRUE(waitFor(client));
    ASSERT_FALSE(client.failed);
    EXPECT_TRUE(client.fileThere);
    EXPECT_EQ(cachedFiles().size(), 1);
    // The documents folder itself must have gained no file.
    EXPECT_EQ(QDir(m_documents.path()).entryList(QDir::Files), QStringList());
}

TEST_F(FLAudioManagerTest, CancellingStopsADownloadNobodyWaitsFor)
{
    m_server.hold = true;
    const QUrl url = m_server.url(QStringLiteral("/voice/3.amr"));
    Fetcher a(QStringLiteral("a"), &m_log);
    // On the heap, so that it can be destroyed in the middle of the test.
    auto b = std::make_unique<Fetcher>(QStringLiteral("b"), &m_log);
    a.fetch(url);
    b->fetch(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.heldCount() == 1; }, 10000));
    FLAudioCache::sharedAudioCache()->waitForQueuesForTesting();
    // Both clients have to be waiting on the download before one cancels; otherwise the count
    // would not show that `b` keeps it alive.
    ASSERT_TRUE(falen::test::queuedCallsRan(FLAudioManager::sharedManager()));
    FLAudioManager* manager = FLAudioManager::sharedManager();
    manager->cancelForDelegate(&a);
    EXPECT_EQ(manager->downloadCount(), 1) << "b still waits";
    // A client that goes away cancels its requests.
    b.reset();
    EXPECT_EQ(manager->downloadCount(), 0);
    m_server.release();
    // Nothing should arrive, so there is no event to wait for; the pause gives a stray answer time
    // to show itself.
    QTest::qWait(100);
    EXPECT_FALSE(a.answered);
    EXPECT_EQ(m_log, QStringList());
}

TEST_F(FLAudioManagerTest, MemoryKeepsTheMostRecentlyUsedWithinItsLimit)
{
    FLAudioCache* cache = FLAudioCache::sharedAudioCache();
    // Four of these fill the limit exactly, and a fifth forces one out.
    const QByteArray quarter(FLAudioCache::kMemoryLimitBytes / 4, 'v');
    for (int i = 0; i < 4; ++i)
        cache->storeAudio(quarter, QStringLiteral("k%1").arg(i), false);
    // This read is part of the set-up: it makes k0 the most recently used. The order from oldest
    // is then k1, k2, k3, k0, so storing k4 drops k1.
    EXPECT_FALSE(cache->memoryAudio(QStringLiteral("k0")).isNull());
    cache->storeAudio(quarter, QStringLiteral("k4"), false);
    EXPECT_LE(cache->memoryBytes(), FLAudioCache::kMemoryLimitBytes);
    EXPECT_FALSE(cache->memoryAudio(QStringLiteral("k0")).isNull()) << "used most recently";
    EXPECT_TRUE(cache->memoryAudio(QStringLiteral("k1")).isNull());
    EXPECT_FALSE(cache->memoryAudio(QStringLiteral("k4")).isNull());
}

TEST_F(FLAudioManagerTest, NamesakesFromTwoHostsKeepTheirOwnPrivateFiles)
{
    VoiceHttpServer other;
    other.body = QByteArray("#!AMR\n") + QByteArray(32, '\x24');
    // With equal bodies the test could not tell a mixed-up file from the right one.
    ASSERT_NE(other.body, m_server.body);
    Fetcher here(QStringLiteral("here"), &m_log);
    Fetcher there(QStringLiteral("there"), &m_log);
    here.fetch(m_server.url(QStringLiteral("/voice/1.amr")));
    there.fetch(other.url(QStringLiteral("/voice/1.amr")));
    ASSERT_TRUE(waitFor(here) && waitFor(there));
    EXPECT_EQ(here.audio, m_server.body);
    EXPECT_EQ(there.audio, other.body);
    // What the player reads: each address's own file, the user's alone.
    for (const Fetcher* client : {&here, &there}) {
        QFile file(FLAudioCache::cachePathForKey(client->key));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << client->key.toStdString();
        EXPECT_EQ(file.readAll(), client->audio);
        // The mask drops the 0x0700 bits, which Qt reports for the current user, and keeps owner,
        // group and others. A file with mode 0600 reads as 0x6600 and leaves 0x6000, owner read
        // and write.
        EXPECT_EQ(file.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_EQ(cachedFiles().size(), 2);
}

TEST_F(FLAudioManagerTest, AVoiceKeptUnderItsFormerNameIsTakenOverOnce)
{
    // Voices were once kept under the last part of their address.
    const QByteArray kept = QByteArray("#!AMR\n") + QByteArray(8, '\x0C');
    // The former name holds no host, so the file alone cannot tell which server it came from.
    QFile former(QDir(QEVEnvironment::cacheDirectory()).filePath(QStringLiteral("7.amr")));
    ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    former.write(kept);
    former.close();

    Fetcher first(QStringLiteral("first"), &m_log);
    first.fetch(m_server.url(QStringLiteral("/voice/7.amr")));
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(first.audio, kept);
    EXPECT_TRUE(first.fileThere);
    // The kept bytes were given out without asking the server, and they now lie under the new
    // name.
    EXPECT_EQ(m_server.totalRequests(), 0);
    // Taking the file over removes the old name, so no other address ending in 7.amr can claim it.
    EXPECT_FALSE(former.exists());

    // A namesake from another host is no longer given that file.
    VoiceHttpServer other;
    Fetcher second(QStringLiteral("second"), &m_log);
    second.fetch(other.url(QStringLiteral("/voice/7.amr")));
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(second.audio, other.body);
    // The second host had to be asked, although its address ends in the same name.
    EXPECT_EQ(other.totalRequests(), 1);
}
