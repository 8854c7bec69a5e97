#pragma once

#include <QDateTime>
#include <QString>

#include <utility>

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

//! The values of a favourite's JSON content, read tolerantly: a missing key is "", a number
//! where a text is expected its decimal text, "length" an integer (0 when missing or not
//! numeric). `valid` is false when the content is not a JSON object.
struct FavoriteContent {
    bool valid = false;
    QString text;
    QString url;
    int length = 0;

    //! The JSON object text of a favourite of `type` (every value a JSON string, escaped as JSON
    //! requires): Text {"text"}, Image {"text":"图片","url"}, Voice {"text":"录音","url",
    //! "length"}, Link and PublicLink {"text","url"}; Video and unknown kinds "{}".
    static QString make(FavoriteType type, const QString& text, const QString& url = QString(),
                        int length = 0);
    static FavoriteContent read(const QString& content);
    //! An Image "url": with two or more "#"-joined parts the first is the thumbnail and the last
    //! the full-size picture; a single address serves as both.
    static std::pair<QString, QString> imageAddresses(const QString& url);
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
    //! The favourite's row text: the content's text, "[图片]", "[录音]", "[链接]" with the text,
    //! "[视频]".
    QString listSummary() const;
    QString description() const;
};
