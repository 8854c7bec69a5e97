/*
 * Puts a file layer over SQLite's default VFS that forwards each call to it and, for write-ahead
 * logs, notes which writes a sync has covered. A write that succeeds gets the next number and is
 * searched for markers; a sync remembers the number reached before it began and publishes it once
 * it has succeeded. A marker is on disk when the number of its first write is not above the
 * published one. This state sits in one process-wide Record behind a mutex, so recorder objects
 * hold nothing themselves. Constructing one resets the state before making the layer the default,
 * and destroying it first releases waiting syncs, then gives the default back.
 */
#include "store/DiskSyncRecorder.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace falen::test {

namespace {

constexpr char kMarkerHead[] = "#M";
constexpr int kMarkerDigits = 8;
// Head, eight digits and the closing '#': 2 + 8 + 1 = 11 bytes, as in "#M00000042#".
constexpr int kMarkerLength = 2 + kMarkerDigits + 1;

// Shared by every connection opened through the layer; it outlives them all, so it is never
// freed (a connection may close after its recorder is gone).
struct Record {
    // Guards the members below except system, which is set once before the layer is registered and
    // is read without the lock.
    std::mutex lock;
    sqlite3_vfs* system = nullptr;
    // Writes to logs are numbered; a marker keeps the number of the first write that held it.
    quint64 writes = 0;
    // From a marker's number to the number of a write. A later write of the same marker leaves the
    // entry alone, so it cannot make a synced marker look unsynced again.
    QHash<qint64, quint64> firstWrite;
    // Every write numbered up to this is on disk.
    quint64 syncedUpTo = 0;
    int syncs = 0;
    bool held = false;
    // The thread that made the recorder. Held syncs let it through, so it can still commit while
    // it keeps the others waiting.
    std::thread::id owner;
    std::condition_variable released;
};

Record& record()
{
    static Record* r = new Record;
    return *r;
}

// What SQLite allocates for an open file. base has to stay the first member, because SQLite hands
// back a sqlite3_file pointer that is cast to File.
struct File {
    sqlite3_file base;
    bool isLog;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

// The caller holds the record's lock. A marker counts when it lies whole inside this one buffer.
void noteMarkers(const char* data, int size, quint64 write)
{
    Record& r = record();
    const char* end = data + size;
    for (const char* at = data; end - at >= kMarkerLength;) {
        at = static_cast<const char*>(memmem(at, size_t(end - at), kMarkerHead, 2));
        // With fewer than 11 bytes left from this head, no later one can fit either.
        if (!at || end - at < kMarkerLength)
            return;
        const char* digits = at + 2;
        const bool whole = std::all_of(digits, digits + kMarkerDigits,
                                       [](char c) { return c >= '0' && c <= '9'; })
            && digits[kMarkerDigits] == '#';
        if (whole) {
            const qint64 number = QByteArray(digits, kMarkerDigits).toLongLong();
            if (!r.firstWrite.contains(number))
                r.firstWrite.insert(number, write);
            at += kMarkerLength;
        } else {
            // Steps over the head alone, since a whole marker may start among the bytes just
            // rejected: in "#M12#M00000042#" the head at 0 fails and the one at 4 is found.
            at += 2;
        }
    }
}

int fileClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}
int fileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), out, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    const int rc = real(f)->pMethods->xWrite(real(f), data, amount, offset);
    if (rc == SQLITE_OK && reinterpret_cast<File*>(f)->isLog) {
        Record& r = record();
        const std::lock_guard<std::mutex> guard(r.lock);
        // Numbered after the system's write has returned, so a sync that sees this number starts
        // after the data was handed over.
        noteMarkers(static_cast<const char*>(data), amount, ++r.writes);
    }
    return rc;
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file* f, int flags)
{
    const bool isLog = reinterpret_cast<File*>(f)->isLog;
    Record& r = record();
    quint64 before = 0;
    if (isLog) {
        std::unique_lock<std::mutex> guard(r.lock);
        // The wait gives up the lock while it sleeps, so writes and queries go on during a hold.
        r.released.wait(guard, [&r] { return !r.held || std::this_thread::get_id() == r.owner; });
        // Taken before the sync starts: if it reads 5 and write 6 arrives while the sync runs,
        // only writes up to 5 are published.
        before = r.writes;
    }
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (isLog && rc == SQLITE_OK) {
        const std::lock_guard<std::mutex> guard(r.lock);
        // Two syncs may overlap: one that began at 5 and ends after one that began at 8 must not
        // take the mark back.
        r.syncedUpTo = std::max(r.syncedUpTo, before);
        ++r.syncs;
    }
    return rc;
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int fileUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// Version 3 of the table has the shared memory and the fetch methods. The forwarders call them
// unchecked, so the system's files must offer them too.
const sqlite3_io_methods kFileMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

sqlite3_vfs* systemVfs()
{
    return record().system;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* out, int flags, int* outFlags)
{
    File* f = reinterpret_cast<File*>(out);
    // The system's own file object lies right behind File, in the room that szOsFile asks for.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = systemVfs()->xOpen(systemVfs(), name, f->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so this has to
    // mirror what the system's open left.
    f->base.pMethods = f->real->pMethods ? &kFileMethods : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return systemVfs()->xDelete(systemVfs(), name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return systemVfs()->xAccess(systemVfs(), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return systemVfs()->xFullPathname(systemVfs(), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return systemVfs()->xDlOpen(systemVfs(), name);
}
void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    systemVfs()->xDlError(systemVfs(), size, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return systemVfs()->xDlSym(systemVfs(), handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle)
{
    systemVfs()->xDlClose(systemVfs(), handle);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return systemVfs()->xRandomness(systemVfs(), size, out);
}
int vfsSleep(sqlite3_vfs*, int micros)
{
    return systemVfs()->xSleep(systemVfs(), micros);
}
int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return systemVfs()->xCurrentTime(systemVfs(), out);
}
int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    return systemVfs()->xGetLastError(systemVfs(), size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return systemVfs()->xCurrentTimeInt64(systemVfs(), out);
}

sqlite3_vfs& layer()
{
    static sqlite3_vfs* vfs = [] {
        Record& r = record();
        // Has to run before the layer is first registered as the default, or it would find itself
        // and forward without end. The static initialiser runs it once.
        r.system = sqlite3_vfs_find(nullptr);
        auto* v = new sqlite3_vfs{};
        v->iVersion = 2;
        v->szOsFile = int(sizeof(File)) + r.system->szOsFile;
        v->mxPathname = r.system->mxPathname;
        v->zName = "falen-disk-sync-recorder";
        v->xOpen = vfsOpen;
        v->xDelete = vfsDelete;
        v->xAccess = vfsAccess;
        v->xFullPathname = vfsFullPathname;
        v->xDlOpen = vfsDlOpen;
        v->xDlError = vfsDlError;
        v->xDlSym = vfsDlSym;
        v->xDlClose = vfsDlClose;
        v->xRandomness = vfsRandomness;
        v->xSleep = vfsSleep;
        v->xCurrentTime = vfsCurrentTime;
        v->xGetLastError = vfsGetLastError;
        v->xCurrentTimeInt64 = vfsCurrentTimeInt64;
        return v;
    }();
    return *vfs;
}

} // namespace

DiskSyncRecorder::DiskSyncRecorder()
{
    sqlite3_vfs& vfs = layer();
    {
        Record& r = record();
        const std::lock_guard<std::mutex> guard(r.lock);
        r.firstWrite.clear();
        // Write numbers run on from one recorder to the next. If 40 were given, the next write is
        // 41 and counts as unsynced until a sync covers it.
        r.syncedUpTo = r.writes;
        r.syncs = 0;
        r.held = false;
        r.owner = std::this_thread::get_id();
    }
    sqlite3_vfs_register(&vfs, 1);
}

DiskSyncRecorder::~DiskSyncRecorder()
{
    // Threads still waiting in fileSync would otherwise sleep on with nobody left to release them.
    holdSyncs(false);
    // The layer stays registered for the connections still open through it.
    sqlite3_vfs_register(record().system, 1);
}

// 42 gives "#M00000042#". Numbers from 0 to 99999999 can be found again; a longer or negative one
// breaks the eight digits that noteMarkers looks for.
QByteArray DiskSyncRecorder::marker(qint64 number)
{
    return QByteArray(kMarkerHead) + QByteArray::number(number).rightJustified(kMarkerDigits, '0')
        + '#';
}

bool DiskSyncRecorder::written(qint64 number) const
{
    Record& r = record();
    const std::lock_guard<std::mutex> guard(r.lock);
    return r.firstWrite.contains(number);
}

bool DiskSyncRecorder::onDisk(qint64 number) const
{
    Record& r = record();
    const std::lock_guard<std::mutex> guard(r.lock);
    const auto write = r.firstWrite.constFind(number);
    // A marker not seen since the recorder was made is simply not on disk.
    return write != r.firstWrite.cend() && *write <= r.syncedUpTo;
}

void DiskSyncRecorder::holdSyncs(bool hold)
{
    Record& r = record();
    {
        const std::lock_guard<std::mutex> guard(r.lock);
        // Changed under the lock, so a sync cannot test the old value and then miss the wake-up.
        // Waking on a new hold is harmless, as the waiters test again.
        r.held = hold;
    }
    r.released.notify_all();
}

int DiskSyncRecorder::logSyncs() const
{
    Record& r = record();
    const std::lock_guard<std::mutex> guard(r.lock);
    return r.syncs;
}

} // namespace falen::test
