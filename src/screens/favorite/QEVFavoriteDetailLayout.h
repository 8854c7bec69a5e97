#pragma once

#include <QRectF>
#include <QString>
#include <QUrl>

#include <optional>

struct QEVChatMessageLayoutEnvironment;
struct QEVFavorite;

//! Where the favourite detail's bubble shows what, like a chat row: the time pill on top, the
//! author's avatar on the left (someone else's item) or the right (the user's own), the bubble
//! beside it. Frames are in view coordinates, unrounded; an empty frame is a view not used.
struct QEVFavoriteDetailLayout {
    //! FavoriteType; any other kind is laid out as nothing (height 0).
    qint8 type = 0;
    bool own = false;
    qreal height = 0;
    //! T: the top of the avatar and the bubble, under the time pill.
    qreal top = 0;
    QRectF avatar;
    QRectF bubble;
    QRectF textFrame;
    QRectF pictureFrame;
    QRectF voiceFrame;
    QRectF voiceLengthFrame;
    //! The content's values.
    QString text;
    QString url;
    int length = 0;
    //! A picture's thumbnail address, and whether the frames are those after its load.
    QString pictureAddress;
    bool pictureLoaded = false;
    //! The loaded thumbnail's own size, (0, 0) when loading gave nothing; with pictureLoaded.
    QSizeF loadedPictureSize;
    //! Whole seconds and a double quote.
    QString voiceLengthText;

    bool isLink() const;
};

//! Sizes of the detail, of the screen width W.
namespace QEVFavoriteDetailMetrics {
inline constexpr qreal kPillTop = 16;
inline constexpr qreal kAvatarSide = 40;
inline constexpr qreal kAvatarMargin = 8;
inline constexpr qreal kBubbleLeft = 52;
inline constexpr qreal kMinTextWidth = 20;
inline constexpr qreal kTextFontSize = 14;
inline constexpr qreal kVoiceLengthFontSize = 12;
inline constexpr qreal kVoiceLengthHeight = 15;
inline constexpr qreal kVoiceSide = 21;
inline constexpr qreal kVoiceBubbleHeight = 37;
inline constexpr qreal kVoiceHeight = 97;
inline constexpr qreal kLoadingBubbleWidth = 76;
inline constexpr qreal kLoadingBubbleHeight = 68;
inline constexpr qreal kLoadingPictureSide = 60;
inline constexpr qreal kLoadingHeight = 120;
} // namespace QEVFavoriteDetailMetrics

//! The detail of a favourite. `pillHeight` is the time pill's height; `loadedPicture` is the size
//! of an Image favourite's loaded thumbnail, (0, 0) when loading gave nothing; without it the
//! environment's picture at hand counts, and without that the picture frames are those while
//! loading. Voice lengths count between 0 and the recorder's
//! longest voice, so a bad length cannot push the bubble off the screen.
QEVFavoriteDetailLayout layoutFavoriteDetail(const QEVFavorite& favorite,
                                             const QEVChatMessageLayoutEnvironment& environment,
                                             qreal pillHeight,
                                             const std::optional<QSizeF>& loadedPicture = {});

//! The author's picture: the user's own small avatar for the user's items; else the address
//! book's contact's (placeholder "Public" for a public account); else the favourite's own.
struct QEVFavoriteAvatar {
    QUrl url;
    QString placeholder;
};
QEVFavoriteAvatar favoriteAvatar(const QEVFavorite& favorite,
                                 const QEVChatMessageLayoutEnvironment& environment,
                                 const QString& ownAvatarURL);
