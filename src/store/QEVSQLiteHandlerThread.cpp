// The store's own thread: its connection to the user database, the syncs of the log that tell
// when commits are on disk, the copy of the log back into the file, and the writes too large for
// the window's thread.
#include "store/QEVSQLiteHandler.h"

#include "foundation/QEVLog.h"
#include "store/QEVSQLiteDatabase.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <utility>

// Waits for the disk are numbered on the main thread as they are made; a sync on the store's
// thread reads the number before it syncs, so it covers every wait numbered up to that.
struct QEVSQLiteHandler::DiskWaits {
    struct Wait {
        quint64 ticket = 0;
        QPointer<QObject> context;
        std::function<void()> then;
    };
    // Both threads.
    std::atomic<quint64> ticket{0};
    //! The user database (by generation) whose sync is queued and has not begun; 0 when none.
    std::atomic<quint64> queuedSync{0};
    // The store's thread only: its one connection to the user database of `threadGeneration`,
    // for its syncs and large writes, closed once that database is.
    std::unique_ptr<QEVSQLiteDatabase> threadDb;
    quint64 threadGeneration = 0;
    // Main thread only.
    QList<Wait> waits;
    //! Every wait numbered up to this is on disk.
    quint64 synced = 0;
    //! Commits made while they did not wait for the disk are on disk once `synced` reaches this.
    quint64 needed = 0;
    //! Commits wait for no disk now.
    bool deferred = false;
};

// The store is made with the waits its thread shares, and ends after that thread is done.
QEVSQLiteHandler::QEVSQLiteHandler()
    : m_diskWaits(std::make_shared<DiskWaits>())
{
}

QEVSQLiteHandler::~QEVSQLiteHandler()
{
    // A sync under way has its own connection; it ends before the store does.
    if (m_syncQueue)
        m_syncQueue->waitForDone();
}

QEVSQLiteDatabase* QEVSQLiteHandler::threadConnection(DiskWaits& waits, const QString& path,
                                                      quint64 generation)
{
    if (waits.threadGeneration != generation || !waits.threadDb) {
        waits.threadDb.reset();
        waits.threadDb = QEVSQLiteDatabase::openExisting(path);
        waits.threadGeneration = generation;
        // It writes one row at a time and syncs: a small cache, which may spill into the log.
        if (waits.threadDb)
            waits.threadDb->execute("PRAGMA cache_size=-2048");
    }
    return waits.threadDb.get();
}

void QEVSQLiteHandler::forgetDiskWaits()
{
    // What waited on the closed file is dropped: its owners were told nothing, and a server
    // hands out again what it was not told was kept.
    DiskWaits& d = *m_diskWaits;
    d.waits.clear();
    d.deferred = false;
    d.synced = d.needed = d.ticket.load();
}

void QEVSQLiteHandler::closeThreadConnection()
{
    // The store's thread closes its own connection after what it still does for this database.
    if (m_syncQueue)
        m_syncQueue->start([waits = m_diskWaits] { waits->threadDb.reset(); });
}

namespace {

constexpr int kSyncRetryMs = 500;

// On the store's thread, with a connection of its own: its view of the log is the file the main
// connection writes, and syncing it makes every commit written into it so far durable, however
// they were committed and whoever reads the store meanwhile.
bool syncLog(QEVSQLiteDatabase& db)
{
    sqlite3_file* log = nullptr;
    // The log was opened when the connection first read the file (its open pragmas did).
    if (sqlite3_file_control(db.raw().getHandle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &log)
            != SQLITE_OK
        || !log || !log->pMethods) {
        qCWarning(lcFalen) << "store: the log of" << db.path() << "is not open";
        return false;
    }
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    // Tried again every moment while it fails: said once per change.
    static int lastRc = SQLITE_OK;
    if (rc != std::exchange(lastRc, rc)) {
        if (rc != SQLITE_OK)
            qCWarning(lcFalen) << "store: cannot sync the log of" << db.path() << rc;
        else
            qCInfo(lcFalen) << "store: the log of" << db.path() << "syncs again";
    }
    return rc == SQLITE_OK;
}

enum class LogCopy { Done, HeldBack, Failed };

// Then the log is copied back into the file, so it does not grow while commits do not copy it
// themselves. A reader of the main connection may hold back the end of the log for a moment; the
// copy is tried again for a while. A copy that fails (a full disk, a failing device) is not
// tried again now. Nothing depends on it but the log's size.
LogCopy copyLogBack(QEVSQLiteDatabase& db)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int busy = 1;
        qint64 logFrames = -1;
        qint64 copied = -1;
        const bool ran =
            db.select("PRAGMA wal_checkpoint(PASSIVE)", [&](const QEVSQLiteDatabase::Row& row) {
                busy = row.int32(0);
                logFrames = row.int64(1);
                copied = row.int64(2);
            });
        if (!ran)
            return LogCopy::Failed;
        if (busy == 0 && logFrames >= 0 && copied == logFrames)
            return LogCopy::Done;
        QThread::msleep(20);
    }
    return LogCopy::HeldBack;
}

// Says how the copies go once per change, not at every sync (the store's thread only).
void noteLogCopy(const QEVSQLiteDatabase& db, LogCopy copy)
{
    static LogCopy last = LogCopy::Done;
    if (copy == std::exchange(last, copy))
        return;
    switch (copy) {
    case LogCopy::Done:
        qCInfo(lcFalen) << "store: the log of" << db.path() << "is copied back again";
        break;
    case LogCopy::HeldBack:
        qCWarning(lcFalen) << "store: a reader holds back the end of the log of" << db.path()
                           << "from being copied";
        break;
    case LogCopy::Failed:
        // The failure itself is in the line before.
        qCWarning(lcFalen) << "store: the log of" << db.path() << "cannot be copied back";
        break;
    }
}

} // namespace

void QEVSQLiteHandler::deferDiskWaits()
{
    if (!m_db || m_db->inTransaction() || m_diskWaits->deferred)
        return;
    m_db->execute("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;");
    m_diskWaits->deferred = true;
}

void QEVSQLiteHandler::whenDurable(QObject* context, std::function<void()> then)
{
    DiskWaits& d = *m_diskWaits;
    if (!m_db) {
        // Nothing is kept without a store: nobody may be told that anything is.
        qCWarning(lcFalen)
            << "store: no user database is open; what waited for the disk is dropped";
        return;
    }
    if (!d.deferred && d.synced >= d.needed && d.waits.isEmpty()) {
        then();
        return;
    }
    d.waits.append({++d.ticket, QPointer<QObject>(context), std::move(then)});
    syncSoon();
}

QThreadPool& QEVSQLiteHandler::backgroundQueue()
{
    if (!m_syncQueue) {
        m_syncQueue = std::make_unique<QThreadPool>();
        m_syncQueue->setMaxThreadCount(1);
        m_syncQueue->setObjectName(QStringLiteral("store.background"));
    }
    return *m_syncQueue;
}

template <typename F>
void QEVSQLiteHandler::backOnMainThread(const std::weak_ptr<DiskWaits>& asker, quint64 generation,
                                        F f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [asker, generation, f = std::move(f)]() mutable {
            QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
            if (!asker.expired() && generation == store.m_userDBGeneration && store.m_db)
                f(store);
        },
        Qt::QueuedConnection);
}

void QEVSQLiteHandler::syncSoon()
{
    if (!m_db)
        return;
    const quint64 generation = m_userDBGeneration;
    if (m_diskWaits->queuedSync.exchange(generation) == generation)
        return; // the queued one begins later and covers this wait too
    backgroundQueue().start([waits = m_diskWaits, path = m_db->path(), generation] {
        quint64 queued = generation;
        waits->queuedSync.compare_exchange_strong(queued, 0);
        // Every wait numbered so far was made after its commit: the sync below covers them all.
        const quint64 covered = waits->ticket.load();
        QEVSQLiteDatabase* db = threadConnection(*waits, path, generation);
        const bool synced = db && syncLog(*db);
        const std::weak_ptr<DiskWaits> asker = waits;
        backOnMainThread(asker, generation, [generation, covered, synced](QEVSQLiteHandler& s) {
            s.diskSynced(generation, covered, synced);
        });
        if (!synced) {
            waits->threadDb.reset(); // opened afresh for the next try
            return;
        }
        noteLogCopy(*db, copyLogBack(*db));
        db->releaseMemory();
        backOnMainThread(asker, generation,
                         [generation](QEVSQLiteHandler& s) { s.logCopied(generation); });
    });
}

void QEVSQLiteHandler::diskSynced(quint64 generation, quint64 covered, bool synced)
{
    if (generation != m_userDBGeneration || !m_db)
        return;
    DiskWaits& d = *m_diskWaits;
    if (!synced) {
        // Nothing is told before it is on disk: the sync is tried again.
        const std::weak_ptr<DiskWaits> asker = m_diskWaits;
        QTimer::singleShot(kSyncRetryMs, QCoreApplication::instance(), [asker, generation] {
            backOnMainThread(asker, generation, [](QEVSQLiteHandler& store) { store.syncSoon(); });
        });
        return;
    }
    d.synced = std::max(d.synced, covered);
    while (!d.waits.isEmpty() && d.waits.first().ticket <= d.synced) {
        const DiskWaits::Wait wait = d.waits.takeFirst();
        if (wait.context)
            wait.then();
        if (generation != m_userDBGeneration)
            return; // it closed the store
    }
    if (!d.waits.isEmpty())
        syncSoon();
}

void QEVSQLiteHandler::logCopied(quint64 generation)
{
    DiskWaits& d = *m_diskWaits;
    if (generation != m_userDBGeneration || !m_db || !d.deferred || !d.waits.isEmpty())
        return;
    m_db->execute("PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=1000;");
    d.deferred = false;
    // What was committed since that sync began waited for no disk either: one more sync.
    d.needed = ++d.ticket;
    syncSoon();
}

void QEVSQLiteHandler::insertMessageInBackground(
    const QEVMessagePtr& message, QObject* context,
    std::function<void(std::optional<qint64> id, bool held)> done)
{
    if (!m_db || !message)
        return;
    const quint64 generation = m_userDBGeneration;
    QPointer<QObject> guard(context);
    const std::shared_ptr<DiskWaits> waits = m_diskWaits;
    backgroundQueue().start([path = m_db->path(), generation, waits, guard, message, done] {
        std::optional<qint64> id;
        bool held = false;
        // Its connection commits waiting for the disk (the open pragmas' full sync).
        if (QEVSQLiteDatabase* db = threadConnection(*waits, path, generation)) {
            db->begin(true);
            id = insertMessageRow(*db, *message, &held);
            if (!db->end(id.has_value() || held)) {
                id.reset();
                held = false;
                waits->threadDb.reset(); // opened afresh for the next write
            } else {
                db->releaseMemory();
            }
        }
        backOnMainThread(waits, generation, [guard, done, id, held](QEVSQLiteHandler&) {
            if (guard)
                done(id, held);
        });
    });
}
