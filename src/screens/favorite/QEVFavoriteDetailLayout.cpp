/*
 * Works out where the parts of a favourite's detail view go, without creating widgets.
 * layoutFavoriteDetail() reads the content, decides whose it is and places the avatar, then hands
 * the layout to the text, picture or voice helper. Those helpers read the top, the avatar and the
 * own flag, so these must be set first; each fills in its bubble, its inner frames and the total
 * height. Own items sit against the avatar on the right, others start at kBubbleLeft.
 * favoriteAvatar() separately chooses the avatar's address and its default picture.
 */
#include "screens/favorite/QEVFavoriteDetailLayout.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVFavorite.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVMessageLable.h"
#include "voice/FLAudioRecorder.h"

#include <cmath>

using namespace QEVFavoriteDetailMetrics;

namespace {

// The environment may bring its own measurer; without one the shared instance is used.
const QEVTextMeasurer& metricsOf(const QEVChatMessageLayoutEnvironment& environment)
{
    return environment.metrics ? *environment.metrics : QEVTextMeasurer::instance();
}

void layoutText(QEVFavoriteDetailLayout& layout, const QEVChatMessageLayoutEnvironment& environment)
{
    const QSizeF size = QEVMessageLable::sizeForText(
        QEVMessageLable::shownTextForText(layout.text), QEVAppStyle::systemFont(kTextFontSize),
        QEVMessageLable::kDefaultLineSpacing,
        QSizeF(kQEVChatMessageViewContentMaxWidth(environment.screenWidth),
               kQEVUnboundedTextWidth),
        metricsOf(environment));
    // A floor for the width, so that a very short or empty text still gets a usable bubble.
    const qreal w = qMax(kMinTextWidth, size.width());
    const qreal h = size.height();
    const qreal t = layout.top;
    if (layout.own) {
        // The bubble's right edge ends 4 before the avatar. With the avatar at 270 and a text 100
        // wide, the bubble runs from 142 to 266 and the text from 150 to 250: 8 free on the far
        // side, 16 on the avatar's side. The other branch mirrors this.
        layout.bubble = QRectF(layout.avatar.x() - 4 - 8 - (w + 16), t, w + 24, h + 16);
        layout.textFrame = QRectF(layout.bubble.x() + 8, t + 8, w, h);
    } else {
        layout.bubble = QRectF(kBubbleLeft, t, w + 24, h + 16);
        layout.textFrame = QRectF(layout.bubble.x() + 16, t + 8, w, h);
    }
    layout.height = qMax(layout.bubble.height(), kAvatarSide) + 60;
}

void layoutPicture(QEVFavoriteDetailLayout& layout, qreal screenWidth,
                   const std::optional<QSizeF>& loaded)
{
    const qreal t = layout.top;
    // Without a known size a fixed loading box is laid out, and the layout's loaded flag and size
    // stay untouched.
    if (!loaded) {
        layout.bubble = QRectF(layout.own ? layout.avatar.x() - 4 - kLoadingBubbleWidth
                                          : kBubbleLeft,
                               t, kLoadingBubbleWidth, kLoadingBubbleHeight);
        layout.pictureFrame = QRectF(layout.bubble.x() + (layout.own ? 4 : 12), t + 4,
                                     kLoadingPictureSide, kLoadingPictureSide);
        layout.height = kLoadingHeight;
        return;
    }
    const QSizeF shown = chatPictureSize(*loaded, kQEVChatMessageViewImageMaxSize(screenWidth));
    layout.pictureLoaded = true;
    layout.loadedPictureSize = *loaded;
    // This again ends 4 before the avatar: a picture 100 wide with the avatar at 270 gives a
    // bubble from 150 to 266 and the picture from 154 to 254. The avatar's side keeps 12, the
    // other 4.
    const qreal x = layout.own ? layout.avatar.x() - 4 - 8 - (shown.width() + 8) : kBubbleLeft;
    layout.bubble = QRectF(x, t, shown.width() + 16, shown.height() + 8);
    layout.pictureFrame = QRectF(QPointF(x + (layout.own ? 4 : 12), t + 4), shown);
    // In effect a floor of 100: a bubble 38 high gives 70, below 72, and so 100; at 40 both
    // branches give 100, and at 68 the height is 128.
    layout.height = layout.bubble.height() + 32 < 72 ? 100 : layout.bubble.height() + 60;
}

void layoutVoice(QEVFavoriteDetailLayout& layout, const QEVChatMessageLayoutEnvironment& environment)
{
    const qreal maxLength = qreal(FLAudioRecorder::maxVoiceLength());
    // The clamp limits only the bubble's growth. The label below shows the unclamped length, so an
    // overlong recording reads true while its bubble stops at full width.
    const qreal seconds = qBound<qreal>(0, layout.length, maxLength);
    const qreal maxWidth = kQEVChatMessageViewContentMaxWidth(environment.screenWidth);
    layout.voiceLengthText = QString::number(layout.length) + QLatin1Char('"');
    const qreal e = std::ceil(metricsOf(environment)
                                  .boundingSize(layout.voiceLengthText,
                                                QEVAppStyle::systemFont(kVoiceLengthFontSize),
                                                QSizeF(kQEVUnboundedTextWidth, kVoiceLengthHeight))
                                  .width());
    const qreal t = layout.top;
    if (layout.own) {
        // An own bubble holds the length label too, so its inner width grows from e + kVoiceSide
        // at zero seconds to maxWidth at the longest. If those were 40 and 200, half the maximum
        // length would give 40 + 80 = 120.
        const qreal o = e + kVoiceSide + seconds * (maxWidth - (e + kVoiceSide)) / maxLength;
        layout.bubble = QRectF(layout.avatar.x() - 4 - 24 - o, t, o + 24, kVoiceBubbleHeight);
        layout.voiceFrame =
            QRectF(layout.bubble.x() + 8 + o - kVoiceSide, t + 8, kVoiceSide, kVoiceSide);
        layout.voiceLengthFrame = QRectF(layout.voiceFrame.x() - e, 0, e, kVoiceLengthHeight);
    } else {
        // Here the label stands outside, 4 to the right of the bubble, so e plays no part in the
        // width.
        layout.bubble = QRectF(kBubbleLeft, t,
                               seconds * (maxWidth - kVoiceSide) / maxLength + kVoiceSide + 24,
                               kVoiceBubbleHeight);
        layout.voiceFrame = QRectF(layout.bubble.x() + 16, t + 8, kVoiceSide, kVoiceSide);
        layout.voiceLengthFrame = QRectF(layout.bubble.right() + 4, 0, e, kVoiceLengthHeight);
    }
    // Both branches leave the label's top at 0; it is centred on the bubble here, once the bubble
    // is known.
    layout.voiceLengthFrame.moveTop(layout.bubble.center().y() - kVoiceLengthHeight / 2);
    layout.height = kVoiceHeight;
}

} // namespace

// Links are laid out like text, so this is how a user of the layout tells them apart.
bool QEVFavoriteDetailLayout::isLink() const
{
    return type == qint8(FavoriteType::Link) || type == qint8(FavoriteType::PublicLink);
}

QEVFavoriteDetailLayout layoutFavoriteDetail(const QEVFavorite& favorite,
                                             const QEVChatMessageLayoutEnvironment& environment,
                                             qreal pillHeight,
                                             const std::optional<QSizeF>& loadedPicture)
{
    QEVFavoriteDetailLayout layout;
    layout.type = favorite.type;
    switch (FavoriteType(favorite.type)) {
    case FavoriteType::Text:
    case FavoriteType::Image:
    case FavoriteType::Voice:
    case FavoriteType::Link:
    case FavoriteType::PublicLink:
        break;
    default:
        // For other types only the type is filled in; the content isn't read and the frames keep
        // their defaults.
        return layout;
    }
    const FavoriteContent content = FavoriteContent::read(favorite.content);
    layout.text = content.text;
    layout.url = content.url;
    layout.length = content.length;
    layout.own = favorite.authorId == environment.ownUserId;
    layout.top = pillHeight + kPillTop + 8;
    layout.avatar = QRectF(layout.own ? environment.screenWidth - kAvatarMargin - kAvatarSide
                                      : kAvatarMargin,
                           layout.top, kAvatarSide, kAvatarSide);
    switch (FavoriteType(favorite.type)) {
    case FavoriteType::Image:
        layout.pictureAddress = FavoriteContent::imageAddresses(content.url).first;
        // A size passed in wins. Otherwise the environment is asked by address, if it has a
        // lookup, and an empty answer leads to the loading box. Laying out again with the size
        // gives the final frames.
        layoutPicture(layout, environment.screenWidth,
                      loadedPicture || !environment.pictureAtHand
                          ? loadedPicture
                          : environment.pictureAtHand(layout.pictureAddress));
        break;
    case FavoriteType::Voice:
        layoutVoice(layout, environment);
        break;
    default:
        layoutText(layout, environment);
    }
    return layout;
}

// The user's own avatar comes from the address passed in, not from the one stored in the
// favourite. For others a known contact comes first, and the stored address serves when there is
// no lookup or it finds nobody.
QEVFavoriteAvatar favoriteAvatar(const QEVFavorite& favorite,
                                 const QEVChatMessageLayoutEnvironment& environment,
                                 const QString& ownAvatarURL)
{
    if (favorite.authorId == environment.ownUserId)
        return {Utils::smallAvatarURLFromURLString(ownAvatarURL),
                QStringLiteral("Avatar_default_small.png")};
    const QString medium = QStringLiteral("Avatar_default_medium.png");
    if (const auto contact =
            environment.contact ? environment.contact(favorite.authorId) : nullptr)
        return {Utils::smallAvatarURLFromURLString(contact->avatarAdress),
                contact->contactType == ContactType::PublicAccount ? QStringLiteral("Public")
                                                                   : medium};
    return {Utils::smallAvatarURLFromURLString(favorite.avatarURL), medium};
}
