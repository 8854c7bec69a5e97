#include "store/QEVStoreJournal.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QCryptographicHash>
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
    out.setVersion(QDataStream::Qt_6_0);
    out << type << entry.key;
    if (type == kEntryRecord)
        out << entry.kind << entry.body;
    return payload;
}

bool writeAll(int fd, const QByteArray& bytes)
{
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
    return QEVEnvironment::usersDirectory() + QStringLiteral("/%1.journal").arg(userId);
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
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    file.close();

    QList<Entry> entries;
    QSet<QByteArray> retired;
    qsizetype at = 0;
    bool torn = false;
    while (at < bytes.size()) {
        if (bytes.size() - at < kHeaderBytes) {
            torn = true;
            break;
        }
        quint32 length = 0;
        for (int i = 0; i < kLengthBytes; ++i)
            length |= quint32(quint8(bytes.at(at + i))) << (8 * i);
        if (length > kLargestPayload || bytes.size() - at - kHeaderBytes < qsizetype(length)) {
            torn = true;
            break;
        }
        const QByteArray payload = bytes.mid(at + kHeaderBytes, length);
        if (hashOf(payload) != bytes.mid(at + kLengthBytes, kHashBytes)) {
            torn = true;
            break;
        }
        at += kHeaderBytes + length;
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 type = 0;
        Entry entry;
        in >> type >> entry.key;
        if (type == kRetiredRecord) {
            retired.insert(entry.key);
            continue;
        }
        in >> entry.kind >> entry.body;
        if (in.status() != QDataStream::Ok || type != kEntryRecord)
            continue; // whole, but of a kind this build does not know: left alone
        entries.append(entry);
    }
    if (torn)
        qCWarning(lcFalen) << "journal: a record cut short is dropped at byte" << at;

    QList<Entry> live;
    QSet<QByteArray> seen;
    for (const Entry& entry : std::as_const(entries)) {
        if (retired.contains(entry.key) || seen.contains(entry.key))
            continue;
        seen.insert(entry.key);
        live.append(entry);
        m_live.append(entry.key);
    }
    if (live.isEmpty()) {
        QFile::remove(m_path);
    } else if (torn || live.size() != entries.size()) {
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
    if (!m_live.removeOne(key))
        return;
    if (m_live.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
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
    const bool sized = ::fstat(fd, &before) == 0;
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
    if (ok && sync && sized && before.st_size == 0)
        syncFolderOf(m_path);
    if (ok)
        m_lastError = 0;
    return ok;
}

bool QEVStoreJournal::rewrite(const QList<Entry>& entries)
{
    const QString fresh = m_path + QStringLiteral(".new");
    QFile::remove(fresh);
    QByteArray all;
    for (const Entry& entry : entries)
        all.append(framed(payloadOf(kEntryRecord, entry)));
    const int fd = ::open(QFile::encodeName(fresh).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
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
