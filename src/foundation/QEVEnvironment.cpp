/*
 * Works out the paths under the documents root, creates the folders as they are asked for, and
 * gives the process one clock that tests can fix. The folder getters build on one another and pass
 * through makePrivateDirectory(), so asking for a path also tries to create or tighten its folder.
 * The root and the fixed time are process-wide statics; a root set later changes the paths
 * returned from then on but moves no files.
 */
#include "foundation/QEVEnvironment.h"

#include "foundation/QEVLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/stat.h>

namespace {
QString& rootStorage()
{
    static QString root;
    return root;
}

std::optional<QDateTime>& fixedNow()
{
    static std::optional<QDateTime> now;
    return now;
}

QString ensured(const QString& path)
{
    // The path comes back even when the folder could not be made.
    QEVEnvironment::makePrivateDirectory(path);
    return path;
}
} // namespace

void QEVEnvironment::useSystemTimeZoneForProcess()
{
    // ":/etc/localtime" is the C library's own default; Qt reads it as the system zone too.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}

void QEVEnvironment::returnLargeBlocksToSystem()
{
    // A fixed threshold also ends the allocator's habit of raising it to the size of the largest
    // block freed so far, which is what lets the threads' heaps keep megabytes.
    constexpr int kLargeBlockBytes = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

QString QEVEnvironment::documentsRoot()
{
    QString& root = rootStorage();
    if (root.isEmpty()) {
        root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (root.isEmpty())
            root = QDir::homePath() + QStringLiteral("/.local/share/falen");
        root += QStringLiteral("/Documents");
    }
    return ensured(root);
}

void QEVEnvironment::setDocumentsRoot(const QString& path)
{
    // Made absolute here, so a later change of the working directory does not move the root.
    rootStorage() = QDir::cleanPath(QDir(path).absolutePath());
}

QString QEVEnvironment::usersDirectory()
{
    // documentsRoot() has already made the root 0700; left to makePrivateDirectory() it would be
    // created as an ordinary parent.
    return ensured(documentsRoot() + QStringLiteral("/Users"));
}

QString QEVEnvironment::journalDirectory()
{
    return ensured(documentsRoot() + QStringLiteral("/Journal"));
}

QString QEVEnvironment::cacheDirectory()
{
    return ensured(documentsRoot() + QStringLiteral("/Cache"));
}

QString QEVEnvironment::userDirectory(qint64 userId)
{
    return ensured(usersDirectory() + QLatin1Char('/') + QString::number(userId));
}

bool QEVEnvironment::makePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // Only the folder itself is private; the folders above it are the user's own business.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Another thread or process may have made the folder since the check above, so EEXIST is
        // no failure.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            qCWarning(lcFalen) << "cannot create" << path << std::strerror(errno);
            return false;
        }
        // Read again so that the checks below see the new folder too: a umask may have taken bits
        // from the 0700.
        if (::stat(native.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        qCWarning(lcFalen) << path << "is not a folder";
        return false;
    }
    // Folders an earlier version made with the default mode are tightened on first use.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        qCWarning(lcFalen) << "cannot make" << path << "private:" << std::strerror(errno);
        return false;
    }
    return true;
}

bool QEVEnvironment::makePrivateFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Only a missing file counts as success here; another error, such as a parent folder that may
    // not be searched, gives false.
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if ((st.st_mode & 07777) != 0600 && ::chmod(native.constData(), 0600) != 0) {
        qCWarning(lcFalen) << "cannot make" << path << "private:" << std::strerror(errno);
        return false;
    }
    return true;
}

QDateTime QEVClock::now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

qint64 QEVClock::currentMSecsSinceEpoch()
{
    return fixedNow() ? fixedNow()->toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

qint64 QEVClock::steadyMSecs()
{
    if (fixedNow())
        return fixedNow()->toMSecsSinceEpoch();
    // Starts at the first call that finds no fixed time, so only the difference between two
    // readings means anything.
    static const QElapsedTimer sinceStart = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return sinceStart.elapsed();
}

void QEVClock::setNowForTesting(std::optional<QDateTime> now)
{
    fixedNow() = std::move(now);
}

void QEVClock::advanceForTesting(qint64 msecs)
{
    if (fixedNow())
        fixedNow() = fixedNow()->addMSecs(msecs);
}
