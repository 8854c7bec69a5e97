#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

//! One album of the picker as the asset manager lists it. An asset is a picture file's path.
struct QEVImagePickerAlbum {
    QString title;
    //! The cover of the album list: the oldest picture, fitted into 55 × 55.
    QImage posterImage;
    //! The album's pictures, oldest first.
    QStringList assets;
};
