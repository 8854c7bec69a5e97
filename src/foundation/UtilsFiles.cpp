/*
 * Decides where the client's files live and handles them there: user files, cached media, bundled
 * resources and alert sounds. Cache paths pass through one naming step that reduces a name, path
 * or address to a single file name, so that the result lies directly in the cache folder. The path
 * functions only build text and create no file; writing and clearing are separate calls.
 */
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVSystemSounds.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString mediaName(const QString& nameOrAddress)
{
    const QString last = Utils::fileNameByPath(nameOrAddress);
    // A backslash separates folders on some systems, and a NUL would end the path early in system
    // calls.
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

// Giving back a path this function returned yields the same path, since only its last part is
// used.
QString Utils::cachePathForMedia(const QString& nameOrAddress)
{
    return QEVEnvironment::cacheDirectory() + QLatin1Char('/') + mediaName(nameOrAddress);
}

// Hashes the whole address, so two addresses that end in the same file name still get different
// files.
QString Utils::cachePathForAddress(const QString& kind, const QByteArray& address)
{
    const QByteArray digest = QCryptographicHash::hash(address, QCryptographicHash::Sha1).toHex();
    return cachePathForMedia(kind + QLatin1Char('-') + QString::fromLatin1(digest));
}

QString Utils::cachePathForVoice(const QString& nameOrAddress)
{
    const QUrl address(nameOrAddress);
    // Without a scheme the text is a plain name or a local path, which keeps its own file name.
    if (address.scheme().isEmpty())
        return cachePathForMedia(nameOrAddress);
    return cachePathForAddress(QStringLiteral("voice"), address.toEncoded());
}

bool Utils::isMediaCacheFile(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return false;
    // Canonical paths resolve links and "..", so a link in the cache that points elsewhere does
    // not count.
    const QString folder = QFileInfo(QEVEnvironment::cacheDirectory()).canonicalFilePath();
    // The added slash keeps a sibling such as "Cache2" from matching "Cache". An empty folder must
    // be ruled out, or the prefix "/" would match every absolute path.
    return !folder.isEmpty() && file.canonicalFilePath().startsWith(folder + QLatin1Char('/'));
}

bool Utils::writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure in
    // between leaves an older file as it was.
    QSaveFile file(path);
    // The mode is set on the new file before anything is in it, and the finished file keeps it.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        qCWarning(lcFalen) << "cannot write" << path << file.errorString();
    return written;
}

QString Utils::createImagePathForWebP()
{
    return cachePathForMedia(newMediaName("webp"));
}

QString Utils::createImagePathForJPG()
{
    return cachePathForMedia(newMediaName("jpg"));
}

// A path ending in a slash gives an empty name, which mediaName replaces by a hash.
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
    // Walks the whole resource tree on each call and returns the first file of that name,
    // whichever folder holds it.
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == fileName)
            return path;
    }
    return {};
}

// Removes the folder itself along with its contents; a failure is not reported.
void Utils::clearMediaCache()
{
    QDir(QEVEnvironment::documentsRoot() + QStringLiteral("/Cache")).removeRecursively();
}

// Deletes everything under Users, not only databases.
void Utils::clearAllSqlite()
{
    QDir(QEVEnvironment::documentsRoot() + QStringLiteral("/Users")).removeRecursively();
}

namespace {

std::function<qint64()>& notifySoundIdSource()
{
    // Built on first use, so a source can be set at any point of the start.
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
    // Without a source, sound 0 plays.
    playSoundeffectWithSoundId(source ? source() : 0);
}

void Utils::playSoundeffectWithSoundId(qint64 soundId)
{
    // The platform's alert sounds 1307, 1308, ... are our bundled sounds 0, 1, ...; there is no
    // audio session to switch, the desktop plays through its one output either way.
    if (soundId < 0 || soundId >= QEVSystemSounds::kAlertSoundCount)
        return;
    // The range check above makes the narrowing to int lossless.
    QEVPlatform::systemSounds()->playAlertSound(int(soundId));
}
