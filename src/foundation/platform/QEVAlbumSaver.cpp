/*
 * Writes a picture as a JPEG into the photo library's root folder, creating the folder when
 * needed. Each failing step goes through one helper that logs the reason, fills the caller's error
 * text if there is one, and yields the empty path.
 */
#include "foundation/platform/QEVAlbumSaver.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVPhotoLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

class FolderAlbumSaver final : public QEVAlbumSaver {
public:
    QString saveImage(const QImage& image, QString* error) override
    {
        auto fail = [error](const QString& why) {
            qCWarning(lcFalen).noquote() << "album:" << why;
            if (error)
                *error = why;
            return QString();
        };
        if (image.isNull())
            return fail(QStringLiteral("no picture to save"));
        const QString folder = QEVPlatform::photoLibrary()->rootPath();
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create the album folder"));
        const QString stem = QStringLiteral("IMG_")
                             + QEVClock::now().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
        QString path = folder + QLatin1Char('/') + stem + QStringLiteral(".jpg");
        // Two saves within the same millisecond share a stem, so the second gets "_1" before the
        // extension, the next "_2".
        for (int n = 1; QFileInfo::exists(path); ++n)
            path = folder + QLatin1Char('/') + stem + QStringLiteral("_%1.jpg").arg(n);
        QSaveFile file(path);
        // QSaveFile puts the data under the final name only at commit(), so a failed encode leaves
        // no partial picture there.
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", 95) || !file.commit())
            return fail(QStringLiteral("cannot write the picture"));
        return path;
    }
};

} // namespace

std::shared_ptr<QEVAlbumSaver> QEVAlbumSaver::createDefault()
{
    return std::make_shared<FolderAlbumSaver>();
}
