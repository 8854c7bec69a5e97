/*
 * Takes an exclusive flock on a file in the documents folder and holds it through the open
 * descriptor: m_fd of 0 or more means the lock is held, and closing it in the destructor gives it
 * up. The lock call goes through lockFile, which uses the test's function when one is set. When
 * locking is impossible tryLock still returns true with m_fd left at -1, so callers that need to
 * know must ask isHeld.
 */
#include "foundation/platform/QEVFolderLock.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QEVFolderLock::LockCall& lockCall()
{
    static QEVFolderLock::LockCall call;
    return call;
}

int lockFile(int fd, int operation)
{
    return lockCall() ? lockCall()(fd, operation) : ::flock(fd, operation);
}

} // namespace

QEVFolderLock::~QEVFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString QEVFolderLock::lockPath()
{
    return QEVEnvironment::documentsRoot() + QStringLiteral("/.client.lock");
}

void QEVFolderLock::setLockCallForTesting(LockCall call)
{
    lockCall() = std::move(call);
}

bool QEVFolderLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    if (!QEVEnvironment::makePrivateDirectory(QEVEnvironment::documentsRoot())) {
        qCWarning(lcFalen) << "the documents folder cannot be had; running without its lock";
        return true;
    }
    // Not handed to the programs the client starts (the web engine's helpers): they would keep
    // the folder locked after the client ended.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcFalen).noquote()
            << QStringLiteral("cannot open the lock of the documents folder (%1); running without it")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for its
    // holder to end.
    if (lockFile(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        // Only a lock held elsewhere says that another client runs on this folder.
        if (error == EWOULDBLOCK)
            return false;
        qCWarning(lcFalen).noquote()
            << QStringLiteral("the documents folder cannot be locked (%1); running without its lock")
                   .arg(QString::fromLocal8Bit(std::strerror(error)));
        return true;
    }
    m_fd = fd;
    return true;
}
