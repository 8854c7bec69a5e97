#include "foundation/QEVEnvironment.h"

#include <QDir>
#include <QStandardPaths>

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
    QDir().mkpath(path);
    return path;
}
} // namespace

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
    rootStorage() = QDir::cleanPath(QDir(path).absolutePath());
}

QString QEVEnvironment::usersDirectory()
{
    return ensured(documentsRoot() + QStringLiteral("/Users"));
}

QString QEVEnvironment::cacheDirectory()
{
    return ensured(documentsRoot() + QStringLiteral("/Cache"));
}

QDateTime QEVClock::now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

qint64 QEVClock::currentMSecsSinceEpoch()
{
    return fixedNow() ? fixedNow()->toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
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
