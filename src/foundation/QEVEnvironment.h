#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

//! Where the client keeps its files: the documents root with its "Users" (databases) and "Cache"
//! (media) folders. Tests and `--documents DIR` move the root.
class QEVEnvironment {
public:
    static QString documentsRoot();
    static void setDocumentsRoot(const QString& path);
    //! "<root>/Users", created on demand.
    static QString usersDirectory();
    //! "<root>/Cache", created on demand.
    static QString cacheDirectory();
};

//! The time everything reads; tests set it instead of sleeping.
class QEVClock {
public:
    static QDateTime now();
    static qint64 currentMSecsSinceEpoch();
    //! Test-only: a fixed now (std::nullopt returns to the system clock).
    static void setNowForTesting(std::optional<QDateTime> now);
    //! Test-only: moves the fixed now forward.
    static void advanceForTesting(qint64 msecs);
};
