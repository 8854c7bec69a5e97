#include "foundation/platform/QEVFolderLock.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QEVFolderLock::~QEVFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString QEVFolderLock::lockPath()
{
    return QEVEnvironment::documentsRoot() + QStringLiteral("/.client.lock");
}

bool QEVFolderLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    if (!QEVEnvironment::makePrivateDirectory(QEVEnvironment::documentsRoot()))
        return false;
    // Not handed to the programs the client starts (the web engine's helpers): they would keep
    // the folder locked after the client ended.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcFalen) << "cannot open the lock of the documents folder:"
                           << std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
