#include "foundation/platform/QEVPhotoLibrary.h"

#include "foundation/FalenConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

QStringList picturesIn(const QString& folder)
{
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    QStringList paths;
    for (const QFileInfo& file : files) {
        if (QEVPhotoLibrary::isPictureFile(file.fileName()))
            paths << file.absoluteFilePath();
    }
    return paths;
}

class FolderPhotoLibrary final : public QEVPhotoLibrary {
public:
    // The folder is the library: a missing one is a library without pictures (saving makes
    // it), so the album pickers open and show that there is nothing to pick.
    bool isSourceAvailable() const override { return true; }
    QEVAuthorizationStatus authorizationStatus() const override
    {
        return QEVAuthorizationStatus::Authorized;
    }
    void requestAuthorization(std::function<void(QEVAuthorizationStatus)> done) override
    {
        if (done)
            done(authorizationStatus());
    }
    QList<QEVPhotoAlbum> albums() const override
    {
        QList<QEVPhotoAlbum> result;
        const QString root = rootPath();
        if (!QFileInfo(root).isDir())
            return result;
        auto add = [&result](const QString& title, const QString& folder) {
            QEVPhotoAlbum album{title, folder, picturesIn(folder)};
            if (!album.imagePaths.isEmpty())
                result << album;
        };
        // The pictures folder is the library's own album, under its name in the client's
        // language whatever the folder is called on disk; the folders in it keep their names.
        add(QStringLiteral("图片"), QFileInfo(root).absoluteFilePath());
        // Folders only, not links: an album never leads outside the pictures folder.
        const QFileInfoList folders = QDir(root).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Readable, QDir::Name);
        for (const QFileInfo& folder : folders)
            add(folder.fileName(), folder.absoluteFilePath());
        return result;
    }
    QString rootPath() const override
    {
        const QString configured = FalenConfig::instance().string(QStringLiteral("platform/picturesRoot"));
        if (!configured.isEmpty())
            return QDir::cleanPath(configured);
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        return pictures.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures") : pictures;
    }
};

} // namespace

bool QEVPhotoLibrary::isPictureFile(const QString& fileName)
{
    static const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("png"), QStringLiteral("webp"),
                                         QStringLiteral("gif"), QStringLiteral("bmp")};
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

std::shared_ptr<QEVPhotoLibrary> QEVPhotoLibrary::createDefault()
{
    return std::make_shared<FolderPhotoLibrary>();
}
