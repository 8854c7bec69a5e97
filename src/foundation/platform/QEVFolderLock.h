#pragma once

#include <QString>

//! Keeps a second client off the documents folder while this one runs: two clients on one folder
//! would both receive, store and acknowledge the same messages. The lock is the system's own on
//! an open file (flock), so it ends with the process, also one that was killed.
class QEVFolderLock {
public:
    QEVFolderLock() = default;
    ~QEVFolderLock();
    QEVFolderLock(const QEVFolderLock&) = delete;
    QEVFolderLock& operator=(const QEVFolderLock&) = delete;

    //! Takes the lock of the documents folder; false when another process holds it (or the
    //! folder cannot be had).
    bool tryLock();
    //! The lock file, in the documents folder.
    static QString lockPath();

private:
    int m_fd = -1;
};
