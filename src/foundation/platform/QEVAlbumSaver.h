#pragma once

#include <QImage>
#include <QString>

#include <memory>

//! Saves a picture into the saved-photos album.
class QEVAlbumSaver {
public:
    virtual ~QEVAlbumSaver() = default;
    //! The saved file's path, or an empty text with `error` set.
    virtual QString saveImage(const QImage& image, QString* error = nullptr) = 0;

    //! A JPEG file in the photo library's own folder, named by the time it was saved.
    static std::shared_ptr<QEVAlbumSaver> createDefault();
};
