#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVSystemSounds.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QString mediaName(const QString& nameOrAddress)
{
    const QString last = Utils::fileNameByPath(nameOrAddress);
    const bool unsafe = last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")
        || last.contains(QLatin1Char('\\')) || last.contains(QChar(0));
    if (!unsafe)
        return last;
    // A name that would be the cache folder, its parent or a path of its own: a stable name from
    // the whole text keeps writes and deletes inside the cache.
    return Utils::md5(nameOrAddress).toLower();
}

QString newMediaName(const char* extension)
{
    const double seconds = double(QEVClock::currentMSecsSinceEpoch()) / 1000.0;
    return QString::asprintf("%f.%s", seconds, extension);
}

} // namespace

QString Utils::usersFilePath(const QString& fileName)
{
    return QEVEnvironment::usersDirectory() + QLatin1Char('/') + fileName;
}

QString Utils::cachePathForMedia(const QString& nameOrAddress)
{
    return QEVEnvironment::cacheDirectory() + QLatin1Char('/') + mediaName(nameOrAddress);
}

QString Utils::createImagePathForWebP()
{
    return cachePathForMedia(newMediaName("webp"));
}

QString Utils::createImagePathForJPG()
{
    return cachePathForMedia(newMediaName("jpg"));
}

QString Utils::fileNameByPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString Utils::resourceFilePath(const QString& name, const QString& type)
{
    if (name.isEmpty())
        return {};
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == fileName)
            return path;
    }
    return {};
}

void Utils::clearMediaCache()
{
    QDir(QEVEnvironment::documentsRoot() + QStringLiteral("/Cache")).removeRecursively();
}

void Utils::clearAllSqlite()
{
    QDir(QEVEnvironment::documentsRoot() + QStringLiteral("/Users")).removeRecursively();
}

namespace {

std::function<qint64()>& notifySoundIdSource()
{
    static std::function<qint64()> source;
    return source;
}

} // namespace

void Utils::setNotifySoundIdSource(std::function<qint64()> source)
{
    notifySoundIdSource() = std::move(source);
}

void Utils::playSoundeffect()
{
    const auto& source = notifySoundIdSource();
    playSoundeffectWithSoundId(source ? source() : 0);
}

void Utils::playSoundeffectWithSoundId(qint64 soundId)
{
    // The platform's alert sounds 1307, 1308, ... are our bundled sounds 0, 1, ...; there is no
    // audio session to switch, the desktop plays through its one output either way.
    if (soundId < 0 || soundId >= QEVSystemSounds::kAlertSoundCount)
        return;
    QEVPlatform::systemSounds()->playAlertSound(int(soundId));
}
