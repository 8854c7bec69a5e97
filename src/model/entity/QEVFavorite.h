#pragma once

#include <QDateTime>
#include <QString>

class QEVMessagePacket;

//! Values of QEVFavorite::type; sent by the server, do not renumber.
enum class FavoriteType : qint8 {
    Text = 1,
    Image = 2,
    Voice = 3,
    Link = 4,
    Video = 5,
    PublicLink = 6,
};

//! A chat message or board item the user saved ("收藏"); the server keeps them.
struct QEVFavorite {
    //! The server's id; pages are ordered and cursored by it (larger is newer).
    qint64 favoriteID = 0;
    qint64 authorId = 0;
    QString authorName;
    qint8 type = 0;
    //! FavoriteContent: a JSON object text.
    QString content;
    //! When it was saved, whole seconds.
    QDateTime time;
    //! Two addresses joined by "#", big first.
    QString avatarURL;

    //! Fills the favourite from one record of a page reply and moves the packet past it. A
    //! packet that ends inside the record raises QEVPacketRangeError (the page codec catches it).
    void unPack(QEVMessagePacket& packet);
    QString description() const;
};
