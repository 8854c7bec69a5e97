#pragma once

#include <QString>

#include <functional>

//! Keeps a second client off the documents folder while this one runs: two clients on one folder
//! would both receive, store and acknowledge the same messages. The lock is the system's own on
//! an open file (flock), so it ends with the process, also one that was killed.
class QEVFolderLock {
public:
    //! The system's lock call: flock(2)'s arguments and result, errno set on failure.
    using LockCall = std::function<int(int fd, int operation)>;

    QEVFolderLock() = default;
    ~QEVFolderLock();
    QEVFolderLock(const QEVFolderLock&) = delete;
    QEVFolderLock& operator=(const QEVFolderLock&) = delete;

    //! Takes the lock of the documents folder; false only when another process holds it. A lock
    //! the system cannot give (a network home without a lock service, a lock file that cannot be
    //! opened) keeps no client out: it is logged, and this one runs unguarded.
    bool tryLock();
    //! Whether this client holds the lock.
    bool isHeld() const { return m_fd >= 0; }
    //! The lock file, in the documents folder.
    static QString lockPath();
    //! Test-only: makes the lock call instead of flock(2) (empty: flock again).
    static void setLockCallForTesting(LockCall call);

private:
    int m_fd = -1;
};
