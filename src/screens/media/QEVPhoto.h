#pragma once

#include <QPixmap>
#include <QPointer>
#include <QUrl>

class QEVImageView;

//! One picture of the photo browser, built by the screen that shows it as a thumbnail. Screens
//! that keep their items get the pictures the browser loaded shown at once the next time.
struct QEVPhoto {
    //! The full-size picture to load; may be empty when `image` is set.
    QUrl imageURL;
    //! The full-size picture: a local one the screen has, or the one the browser loaded.
    QPixmap image;
    //! The thumbnail the picture opens from and closes into; its picture stands in while the
    //! full one loads.
    QPointer<QEVImageView> fromImageView;
    //! Set by the browser: true only for the item that grows out of its thumbnail.
    bool isFirstShow = false;
};
