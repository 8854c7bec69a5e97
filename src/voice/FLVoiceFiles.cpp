#include "voice/FLVoiceFiles.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"

#include <QFile>

namespace {

// More voices in one second than this would be a fault elsewhere.
constexpr int kMaxAttempts = 1000;

} // namespace

QString FLVoiceFiles::reserveFreeName(const QString& folder, double seconds, const char* extension)
{
    // "%.0f" as the names have always been written.
    const qint64 first = QString::asprintf("%.0f", seconds).toLongLong();
    for (int i = 0; i < kMaxAttempts; ++i) {
        const QString path = folder + QStringLiteral("/%1.%2").arg(first + i).arg(
                                 QLatin1String(extension));
        QFile file(path);
        // Creating it exclusively claims the name against every other writer; a voice is the
        // user's own, also in the shared temporary folder.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        if (!file.exists())
            return {};
    }
    return {};
}

QString FLVoiceFiles::writeNewFile(const QByteArray& bytes, double seconds, const char* extension)
{
    const QString path = reserveFreeName(QEVEnvironment::cacheDirectory(), seconds, extension);
    if (path.isEmpty())
        return {};
    if (Utils::writePrivateFile(path, bytes))
        return path;
    QFile::remove(path);
    return {};
}
