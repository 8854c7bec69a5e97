#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

//! Where the client keeps its files: the documents root with its "Users" (databases) and "Cache"
//! (media) folders. Tests and `--documents DIR` move the root. Every one of these folders is
//! private to its owner (0700): they hold the user's messages, tokens and stored password.
class QEVEnvironment {
public:
    //! Created on demand, 0700.
    static QString documentsRoot();
    static void setDocumentsRoot(const QString& path);
    //! "<root>/Users", created on demand, 0700.
    static QString usersDirectory();
    //! "<root>/Cache", created on demand, 0700.
    static QString cacheDirectory();
    //! "<root>/Journal": what each account sent and the store has not taken yet. Outside "Users",
    //! which a new version's first start clears. Created on demand, 0700.
    static QString journalDirectory();
    //! "<root>/Users/<userId>": what one account keeps beside its database (its web profile),
    //! created on demand, 0700.
    static QString userDirectory(qint64 userId);

    //! Creates the folder (its parents as ordinary folders) or tightens an existing one to 0700.
    //! False, logged, when that cannot be done.
    static bool makePrivateDirectory(const QString& path);
    //! Tightens an existing file to 0600; a missing file is no failure.
    static bool makePrivateFile(const QString& path);
    //! Reads the system's time zone once for the process instead of on every local time made:
    //! with TZ unset, each conversion of a stored time to local time re-checks the zone file
    //! (a file-system call per date; thousands when the conversations load). Sets TZ to the
    //! system default zone when it is unset. Call first thing in main().
    static void useSystemTimeZoneForProcess();
    //! Blocks of a megabyte or more (a frame, a text or a picture of megabytes) go back to the
    //! system as soon as they are freed. Otherwise the allocator keeps what the connection's and
    //! the store's threads free for their own later use: some hundred megabytes after a few texts
    //! of megabytes, which the process then holds for good. Call first thing in main().
    static void returnLargeBlocksToSystem();
};

//! The time everything reads; tests set it instead of sleeping.
class QEVClock {
public:
    static QDateTime now();
    static qint64 currentMSecsSinceEpoch();
    //! Milliseconds on a clock that never jumps when the system's time is set, for measuring
    //! how long something took (the fixed now's, while a test sets one).
    static qint64 steadyMSecs();
    //! Test-only: a fixed now (std::nullopt returns to the system clock).
    static void setNowForTesting(std::optional<QDateTime> now);
    //! Test-only: moves the fixed now forward.
    static void advanceForTesting(qint64 msecs);
};
