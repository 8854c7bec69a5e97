/*
 * Keeps entries in a file of framed records that grows at its end; an entry is cancelled by a
 * later record bearing its key, not edited in place. append() and retire() both go through
 * write(), while read() replays the file, drops cancelled entries and, when there is something to
 * clear out, has rewrite() put a compact file in its place. The list of live keys ties them
 * together: read() rebuilds it, append() adds to it and retire() acts only on keys found there, so
 * on an existing file read() comes first.
 */
#include "store/QEVStoreJournal.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record is its length, the start of its payload's hash, then the payload. The hash tells a
// record cut short by a crash (or damaged) from a whole one; nothing after it is trusted.
constexpr int kLengthBytes = 4;
constexpr int kHashBytes = 8;
constexpr qsizetype kHeaderBytes = kLengthBytes + kHashBytes;
// Far above any entry (a picture's bytes); a larger length is damage.
constexpr quint32 kLargestPayload = 64u * 1024 * 1024;

QByteArray hashOf(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256).left(kHashBytes);
}

QByteArray framed(const QByteArray& payload)
{
    QByteArray record;
    record.reserve(kHeaderBytes + payload.size());
    const auto length = quint32(payload.size());
    // Lowest byte first whatever the machine's own order: a length of 300 is written as 2C 01 00
    // 00, and read() assembles it the same way.
    for (int i = 0; i < kLengthBytes; ++i)
        record.append(char((length >> (8 * i)) & 0xff));
    record.append(hashOf(payload));
    record.append(payload);
    return record;
}

constexpr quint8 kEntryRecord = 1;
constexpr quint8 kRetiredRecord = 2;

QByteArray payloadOf(quint8 type, const QEVStoreJournal::Entry& entry)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Pinned so that builds on different Qt releases encode alike; read() must set the same
    // version.
    out.setVersion(QDataStream::Qt_6_0);
    out << type << entry.key;
    if (type == kEntryRecord)
        out << entry.kind << entry.body;
    return payload;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    // write() may take only part of the bytes, so the loop goes on from where it stopped. A return
    // of 0 also ends it as a failure, with errno left untouched.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A new or renamed file is kept only once its folder's entry is on disk too.
void syncFolderOf(const QString& path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

} // namespace

QString QEVStoreJournal::pathFor(qint64 userId)
{
    return QEVEnvironment::journalDirectory() + QStringLiteral("/%1.journal").arg(userId);
}

void QEVStoreJournal::bringOverOlder()
{
    const QDir users(QEVEnvironment::documentsRoot() + QStringLiteral("/Users"));
    if (!users.exists())
        return;
    const QStringList older = users.entryList({QStringLiteral("*.journal")}, QDir::Files);
    for (const QString& name : older) {
        const QString from = users.filePath(name);
        const QString to = QEVEnvironment::journalDirectory() + QLatin1Char('/') + name;
        // rename() would silently replace a journal already there, hence the check; with one
        // present, the bytes are appended below instead.
        if (!QFile::exists(to)) {
            if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
                == 0) {
                syncFolderOf(to);
                continue;
            }
        }
        // Records frame themselves: the older ones read well after the newer file's.
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = source.readAll();
        source.close();
        const int fd = ::open(QFile::encodeName(to).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // The older file is removed only once its bytes are synced at the new place. A crash in
        // between leaves the entries in both, and the next pass appends them again; read() keeps
        // one entry per key.
        const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
        ::close(fd);
        if (ok) {
            syncFolderOf(to);
            QFile::remove(from);
        } else {
            qCWarning(lcFalen) << "journal: an older journal could not be brought over:" << name;
        }
    }
}

QByteArray QEVStoreJournal::newKey()
{
    return QUuid::createUuid().toRfc4122();
}

QEVStoreJournal::QEVStoreJournal(QString path)
    : m_path(std::move(path))
{
}

QList<QEVStoreJournal::Entry> QEVStoreJournal::read()
{
    m_live.clear();
    m_foreign.clear();
    m_damaged = 0;
    m_damagedCopy.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    file.close();

    QList<Entry> entries;
    // Gathered over the whole file before any entry is filtered, so it does not matter where a
    // key's retiring record stands.
    QSet<QByteArray> retired;
    qsizetype at = 0;
    // A last record cut short: a crash while it was written, before its writer was told it was
    // kept.
    bool torn = false;
    // A length no record can have: nothing after it can be found.
    bool unreadableTail = false;
    while (at < bytes.size()) {
        if (bytes.size() - at < kHeaderBytes) {
            torn = true;
            break;
        }
        quint32 length = 0;
        for (int i = 0; i < kLengthBytes; ++i)
            length |= quint32(quint8(bytes.at(at + i))) << (8 * i);
        if (length > kLargestPayload) {
            unreadableTail = true;
            break;
        }
        // Compares what remains instead of adding to the offset: with 30 bytes left and a length
        // of 20, only 18 follow the header, so the record is torn.
        if (bytes.size() - at - kHeaderBytes < qsizetype(length)) {
            torn = true;
            break;
        }
        const QByteArray payload = bytes.mid(at + kHeaderBytes, length);
        const bool whole = hashOf(payload) == bytes.mid(at + kLengthBytes, kHashBytes);
        // Moves on before the hash is judged, so a damaged record is stepped over by its stated
        // length. The breaks above leave the offset at the start of the record that stopped the
        // loop.
        at += kHeaderBytes + length;
        if (!whole) {
            ++m_damaged;
            continue;
        }
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 type = 0;
        Entry entry;
        in >> type >> entry.key;
        // Judged before the stream's status, because a record of another kind may not hold a key
        // in this layout.
        if (type != kEntryRecord && type != kRetiredRecord) {
            // Whole, but of a kind a later build writes: left as it is.
            m_foreign.append(payload);
            continue;
        }
        if (in.status() != QDataStream::Ok || entry.key.isEmpty()) {
            ++m_damaged;
            continue;
        }
        if (type == kRetiredRecord) {
            retired.insert(entry.key);
            continue;
        }
        in >> entry.kind >> entry.body;
        if (in.status() != QDataStream::Ok) {
            ++m_damaged;
            continue;
        }
        entries.append(entry);
    }
    if (torn)
        qCWarning(lcFalen) << "journal: a record cut short is dropped at byte" << at;
    if (unreadableTail || m_damaged > 0) {
        qCWarning(lcFalen) << "journal:" << m_damaged << "damaged records skipped;"
                           << (unreadableTail ? "nothing could be read from byte" : "read to byte")
                           << at;
        // What could not be read stays on disk, as it was, for whoever can.
        if (!copyAside())
            qCWarning(lcFalen) << "journal: the damaged file could not be copied aside";
    }

    QList<Entry> live;
    QSet<QByteArray> seen;
    for (const Entry& entry : std::as_const(entries)) {
        if (retired.contains(entry.key) || seen.contains(entry.key))
            continue;
        seen.insert(entry.key);
        live.append(entry);
        m_live.append(entry.key);
    }
    if (live.isEmpty() && m_foreign.isEmpty()) {
        QFile::remove(m_path);
    } else if (torn || unreadableTail || m_damaged > 0 || live.size() != entries.size()) {
        // Appends must not land behind a torn record, and what is retired need not be read again.
        if (!rewrite(live))
            qCWarning(lcFalen) << "journal: could not be rewritten; read again next time";
    }
    return live;
}

bool QEVStoreJournal::append(const Entry& entry)
{
    if (!write(framed(payloadOf(kEntryRecord, entry)), true))
        return false;
    m_live.append(entry.key);
    return true;
}

void QEVStoreJournal::retire(const QByteArray& key)
{
    // A second call for the same key, or one for a key never read or appended, writes nothing.
    if (!m_live.removeOne(key))
        return;
    if (m_live.isEmpty() && m_foreign.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    // The result is ignored: if this record is lost, the entry is merely read again. Kind and body
    // are placeholders that payloadOf() leaves out for this type.
    write(framed(payloadOf(kRetiredRecord, {key, 0, {}})), false);
}

bool QEVStoreJournal::write(const QByteArray& record, bool sync)
{
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_lastError = errno;
        qCWarning(lcFalen) << "journal: cannot be opened:" << qt_error_string(m_lastError);
        return false;
    }
    struct stat before {};
    // The size to cut back to if the write fails halfway; when it is unknown, the file is left
    // uncut.
    const bool sized = ::fstat(fd, &before) == 0;
    // Cleared because writeAll() can fail on a zero-byte write without setting errno, and an older
    // value would then be reported.
    errno = 0;
    bool ok = writeAll(fd, record) && (!sync || ::fdatasync(fd) == 0);
    if (!ok) {
        // A write that took nothing without an error is a disk without room.
        m_lastError = errno != 0 ? errno : ENOSPC;
        qCWarning(lcFalen) << "journal: cannot be written:" << qt_error_string(m_lastError);
        // Nothing of the record stays for a later append to land behind.
        if (sized)
            static_cast<void>(::ftruncate(fd, before.st_size));
    }
    ::close(fd);
    // A size of 0 beforehand means the file may be new, so its folder entry needs syncing too;
    // later appends skip that cost.
    if (ok && sync && sized && before.st_size == 0)
        syncFolderOf(m_path);
    if (ok)
        m_lastError = 0;
    return ok;
}

// Builds the replacement beside the journal and swaps it in with rename(), so a failure before
// that leaves the old file in place. Foreign records go first, whatever their earlier position;
// the entries keep their order.
bool QEVStoreJournal::rewrite(const QList<Entry>& entries)
{
    const QString fresh = m_path + QStringLiteral(".new");
    QFile::remove(fresh);
    QByteArray all;
    for (const QByteArray& foreign : std::as_const(m_foreign))
        all.append(framed(foreign));
    for (const Entry& entry : entries)
        all.append(framed(payloadOf(kEntryRecord, entry)));
    const int fd = ::open(QFile::encodeName(fresh).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Synced before the rename: otherwise, after a crash, the journal's name could point at
    // content that never reached the disk.
    const bool ok = writeAll(fd, all) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(QFile::encodeName(fresh).constData(),
                        QFile::encodeName(m_path).constData())
                   != 0) {
        QFile::remove(fresh);
        return false;
    }
    syncFolderOf(m_path);
    return true;
}

bool QEVStoreJournal::copyAside()
{
    QString copy = m_path + QStringLiteral(".damaged");
    // Earlier copies are kept: after .damaged come .damaged.1, .damaged.2 and so on.
    for (int n = 1; QFile::exists(copy); ++n)
        copy = m_path + QStringLiteral(".damaged.%1").arg(n);
    if (!QFile::copy(m_path, copy))
        return false;
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_damagedCopy = copy;
    return true;
}
