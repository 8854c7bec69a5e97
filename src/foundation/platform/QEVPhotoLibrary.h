#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

//! Access to the device's pictures and camera, numbered as the phone platform numbers them.
enum class QEVAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

//! One album of the photo library with its pictures, oldest first.
struct QEVPhotoAlbum {
    QString title;
    QString path;
    QStringList imagePaths;
};

//! The photo library. On the desktop the albums are folders: the pictures folder itself and each
//! folder directly inside it that holds pictures.
class QEVPhotoLibrary {
public:
    virtual ~QEVPhotoLibrary() = default;
    virtual bool isSourceAvailable() const = 0;
    virtual QEVAuthorizationStatus authorizationStatus() const = 0;
    //! Asks for access when it is not determined yet; `done` gets the resulting status.
    virtual void requestAuthorization(std::function<void(QEVAuthorizationStatus)> done) = 0;
    virtual QList<QEVPhotoAlbum> albums() const = 0;
    //! The folder of the saved-photos album.
    virtual QString rootPath() const = 0;

    //! Folders under "platform/picturesRoot" of the configuration, else the user's pictures.
    static std::shared_ptr<QEVPhotoLibrary> createDefault();
    //! Whether the file name has a picture suffix the library lists.
    static bool isPictureFile(const QString& fileName);
};
