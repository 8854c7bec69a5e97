/*
 * Turns one chat message into the frames, texts and marks of its row, and keeps the results.
 * layoutChatMessage picks a style from the message's kind and sender, hands the row to the helper
 * for that style, then adds what depends on the finished bubble: the time pill's height, the marks
 * and the avatar. The helpers place everything from layout.top, so it is set before they run. The
 * cache calls layoutChatMessage only when it holds no fitting row, and passes along a picture size
 * it already knows.
 */
#include "screens/message/QEVChatMessageLayout.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactParent.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVJSON.h"
#include "foundation/QEVSafeDictionary.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/message/QEVNewsCardLayout.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVWindow.h"

#include <QFont>
#include <QUrl>

namespace {

// Row geometry, in points.
constexpr qreal kTop = 16;
constexpr qreal kTopUnderPill = 20 + 16 + 8;
// 44 - 16 = 28: the height a time pill adds to a bubble row.
constexpr qreal kPillExtra = kTopUnderPill - kTop;
constexpr qreal kAvatarLeft = 8;
constexpr qreal kAvatarSide = 40;
// 8 + 40 + 4 = 52: received bubbles start 4 points right of the avatar.
constexpr qreal kBubbleLeft = kAvatarLeft + kAvatarSide + 4;
constexpr qreal kMinRowHeight = 72;
constexpr qreal kMinTextWidth = 20;
constexpr qreal kLoadingPictureSide = 60;
constexpr qreal kVoiceSide = 21;
constexpr qreal kVoiceBubbleHeight = 37;
constexpr qreal kVoiceRowHeight = 69;
constexpr qreal kVoiceLengthHeight = 15;
constexpr qreal kVoiceLengthFontSize = 12;
constexpr qreal kFlowerSide = 60;
constexpr qreal kMarkSide = 32;
constexpr QSizeF kQuickReplySize(60, 40);
constexpr qreal kBadgeSide = 20;
constexpr qreal kBadgeLeft = 33;
constexpr qreal kFailedPictureSide = 21;
constexpr qreal kNewsCardLeft = 15;
//! The recorder's longest voice: the reference of a voice bubble's width.
constexpr qint32 kMaxVoiceLength = 60;

const QEVTextMeasurer& metricsOf(const QEVChatMessageLayoutEnvironment& environment)
{
    return environment.metrics ? *environment.metrics : QEVTextMeasurer::instance();
}

std::shared_ptr<QEVContactUser> contactOf(const QEVChatMessageLayoutEnvironment& environment,
                                          qint64 userId)
{
    return environment.contact ? environment.contact(userId) : nullptr;
}

//! (w, h) of a bubble's text: the label's size within the content width.
QSizeF bubbleTextSize(const QString& text, const QEVChatMessageLayoutEnvironment& environment)
{
    // The height is unbounded, so only the content width wraps the text; the row then grows to
    // whatever height comes back.
    return QEVMessageLable::sizeForText(
        QEVMessageLable::shownTextForText(text), QEVAppStyle::systemFont(environment.fontSize),
        QEVMessageLable::kDefaultLineSpacing,
        QSizeF(kQEVChatMessageViewContentMaxWidth(environment.screenWidth),
               kQEVUnboundedTextWidth),
        metricsOf(environment));
}

qreal voiceLengthTextWidth(const QString& text, const QEVChatMessageLayoutEnvironment& environment)
{
    const QSizeF size = metricsOf(environment).boundingSize(
        text, QEVAppStyle::systemFont(kVoiceLengthFontSize),
        QSizeF(kQEVUnboundedTextWidth, kVoiceLengthHeight));
    // Narrowing to float first drops tiny double noise: 21.0000000001 becomes 21 and stays 21,
    // where ceil on the double would give 22.
    return std::ceil(float(size.width()));
}

QString flowerText(const QEVMessage& message, bool own,
                   const QEVChatMessageLayoutEnvironment& environment)
{
    if (!own) {
        const auto sender = contactOf(environment, message.mSenderId);
        // Flowers are given by the child's teachers: one missing from the address book is named
        // by that role.
        const QString name = sender && !sender->displayName().isEmpty() ? sender->displayName()
                                                                         : QStringLiteral("老师");
        return receivedFlowerText(name, environment.childName);
    }
    // Names follow the order of the receivers; one who is not a parent in the address book, or
    // whose child has no name, is left out, so the list may be empty.
    QStringList names;
    for (const QEVMessageRecevier& receiver : message.mReceivers) {
        const auto parent = std::dynamic_pointer_cast<QEVContactParent>(
            contactOf(environment, receiver.receiverId));
        if (parent && !parent->childName.isEmpty())
            names << parent->childName;
    }
    return sentFlowerText(names);
}

void layoutText(QEVChatMessageLayout& layout, bool own, qreal screenWidth, const QSizeF& size)
{
    const qreal t = layout.top;
    const qreal w = qMax(kMinTextWidth, size.width());
    const qreal h = size.height();
    // The width cancels out for an own bubble, whose right edge is always screenWidth - 12: at 320
    // wide with w = 100 it starts at 184, is 124 wide and ends at 308. The two sides mirror each
    // other, with 16 points of padding toward the screen edge and 8 on the other side.
    layout.bubble = QRectF(own ? screenWidth - 36 - w : kBubbleLeft, t, w + 24, h + 16);
    layout.textFrame = QRectF(own ? layout.bubble.x() + 8 : kBubbleLeft + 16, t + 8, w, h);
    // h + 48 is the 16 above the bubble, the bubble's h + 16 and 16 below it. The height is always
    // that of a row without a pill, because layoutChatMessage adds the pill's share afterwards.
    layout.height = qMax(h + 48, kMinRowHeight);
}

void layoutPicture(QEVChatMessageLayout& layout, bool own, qreal screenWidth, qreal maxSide,
                   const std::optional<QSizeF>& loaded)
{
    const qreal t = layout.top;
    if (!loaded) {
        layout.bubble = QRectF(own ? screenWidth - 88 : kBubbleLeft, t, 76, 68);
        layout.pictureFrame = QRectF(own ? layout.bubble.x() + 4 : kBubbleLeft + 12, t + 4,
                                     kLoadingPictureSide, kLoadingPictureSide);
        // While loading, the row under a pill is 120 high: 8 more than the pill adds elsewhere.
        layout.height = layout.showTime ? 120 - kPillExtra : 84;
        return;
    }
    // A loaded size of (0, 0) still counts as loaded: it becomes the 21 × 21 failure picture in a
    // row of minimum height, since 21 + 40 is under 72.
    const QSizeF shown = chatPictureSize(*loaded, maxSide);
    layout.pictureLoaded = true;
    layout.loadedPictureSize = *loaded;
    layout.bubble = QRectF(own ? screenWidth - 28 - shown.width() : kBubbleLeft, t,
                           shown.width() + 16, shown.height() + 8);
    layout.pictureFrame = QRectF(QPointF(own ? layout.bubble.x() + 4 : kBubbleLeft + 12, t + 4),
                                 shown);
    layout.height = qMax(shown.height() + 40, kMinRowHeight);
}

void layoutVoice(QEVChatMessageLayout& layout, const QEVMessage& message, bool own,
                 const QEVChatMessageLayoutEnvironment& environment)
{
    // Both sides grow linearly with the length and end, at 60 seconds, at maxWidth + 24. An own
    // bubble holds the length text and so starts wider; a received one has the text outside it.
    const qreal t = layout.top;
    const qreal maxWidth = kQEVChatMessageViewContentMaxWidth(environment.screenWidth);
    // A length the recorder cannot make only sizes the bubble as the nearest one it can.
    const qreal seconds = qBound(0, message.length, kMaxVoiceLength);
    // The text shows the length as the message gives it, while the bubble uses the bounded one: 75
    // seconds reads 75" on a bubble sized for 60.
    layout.voiceLengthText = QString::number(message.length) + QLatin1Char('"');
    const qreal m = voiceLengthTextWidth(layout.voiceLengthText, environment);
    const QSizeF lengthSize(m, kVoiceLengthHeight);
    if (own) {
        // n runs from m + 21 at 0 seconds to maxWidth at 60. On a 320-wide screen maxWidth is 180,
        // so with m = 20 and 30 seconds n = 41 + 30 × 139 / 60 = 110.5, and the bubble starts at
        // 173.5 and ends at 308.
        const qreal n = m + kVoiceSide + seconds * (maxWidth - (m + kVoiceSide)) / kMaxVoiceLength;
        layout.bubble = QRectF(environment.screenWidth - 36 - n, t, n + 24, kVoiceBubbleHeight);
        // The icon ends 16 points before the bubble's right edge, and the length text ends where
        // the icon starts; the text frame therefore needs voiceFrame to be set first.
        layout.voiceFrame = QRectF(layout.bubble.x() + 8 + n - kVoiceSide, t + 8, kVoiceSide,
                                   kVoiceSide);
        layout.voiceLengthFrame =
            QRectF(QPointF(layout.voiceFrame.x() - m,
                           layout.bubble.center().y() - kVoiceLengthHeight / 2),
                   lengthSize);
    } else {
        // At 320 wide this runs from 45 at 0 seconds to 45 + 159 = 204 at 60.
        layout.bubble = QRectF(kBubbleLeft, t,
                               45 + seconds * (maxWidth - kVoiceSide) / kMaxVoiceLength,
                               kVoiceBubbleHeight);
        layout.voiceFrame = QRectF(kBubbleLeft + 16, t + 8, kVoiceSide, kVoiceSide);
        layout.voiceLengthFrame =
            QRectF(QPointF(layout.bubble.right() + 4,
                           layout.bubble.center().y() - kVoiceLengthHeight / 2),
                   lengthSize);
    }
    layout.height = kVoiceRowHeight;
}

void layoutFlower(QEVChatMessageLayout& layout, bool own, qreal screenWidth, const QSizeF& size)
{
    const qreal t = layout.top;
    const qreal w = size.width();
    const qreal h = size.height();
    // h + 84 is 8 of padding, the text, 8 between, the 60-point flower and 8 below. The row adds
    // 16 above and 16 below, giving h + 116.
    layout.bubble = QRectF(own ? screenWidth - 36 - w : kBubbleLeft, t, w + 24, h + 84);
    const qreal x = own ? layout.bubble.x() + 8 : kBubbleLeft + 16;
    layout.textFrame = QRectF(x, t + 8, w, h);
    layout.pictureFrame = QRectF(x, t + 16 + h, kFlowerSide, kFlowerSide);
    layout.height = h + 116;
}

//! A news card: no avatar, no marks, the same whoever sent it. A message with nothing to show
//! leaves the row empty, 0 high.
void layoutNews(QEVChatMessageLayout& layout, const QEVMessage& message,
                const QEVChatMessageLayoutEnvironment& environment)
{
    const std::optional<QEVNewsContent> content = parseNewsContent(message.mContent);
    if (!content)
        return;
    // The style is turned back into the template number the card layout takes: 1004 - 1001 + 1 =
    // 4.
    auto card = std::make_shared<QEVNewsCardLayout>(layoutNewsCard(
        *content, int(layout.style - MessageViewStyle::NewsSingle1 + 1), environment.screenWidth,
        Utils::stringFromDate(message.mRecvTime, QStringLiteral("MM月dd日")), environment.metrics));
    if (card->isEmpty())
        return;
    layout.newsCard = QRectF(kNewsCardLeft, layout.top, card->width, card->height);
    // layout.top already contains the pill's extra 28 points, and layoutChatMessage returns before
    // adding them to a news row, so they count once.
    layout.height = layout.top + card->height + kTop;
    // The card is moved last because its width and height are read just above.
    layout.news = std::move(card);
}

// What the loader would answer at once: the picture memory holds, or nothing for an address it
// cannot read or that failed lately.
std::optional<QSizeF> chatPictureAtHand(const QString& address)
{
    const QUrl url(address);
    QEVImageLoader* loader = QEVImageLoader::shared();
    // The (0, 0) answer lays the row out as a finished, failed load; the empty answer below keeps
    // the loading frames instead.
    if (!QEVImageLoader::isLoadable(url) || loader->hasFailed(url))
        return QSizeF(0, 0);
    const QPixmap picture = loader->cachedPicture(url);
    if (picture.isNull())
        return std::nullopt;
    // The size is in points, not pixels: a 200-pixel-wide picture with a device pixel ratio of 2
    // counts as 100.
    return picture.deviceIndependentSize();
}

// The address a picture bubble loads: the server's (its thumbnail first), or, for the user's
// own picture the server has not taken yet (it failed or is on its way), the file it was sent
// from in the media folder, named by the message alone.
QString pictureAddressOf(const QEVMessage& message, bool own)
{
    const QString address = message.mContent.section(QLatin1Char('#'), 0, 0);
    // A received address is returned as it is even without a scheme; only an own one without a
    // scheme is taken for a local file and rebuilt as a file URL from its bare file name.
    if (!own || address.isEmpty() || !QUrl(address).scheme().isEmpty())
        return address;
    return QUrl::fromLocalFile(Utils::cachePathForMedia(Utils::fileNameByPath(address)))
        .toString();
}

} // namespace

qreal kQEVChatMessageViewContentMaxWidth(qreal screenWidth)
{
    return screenWidth * 0.5 + 20;
}

qreal kQEVChatMessageViewImageMaxSize(qreal screenWidth)
{
    return screenWidth - 220;
}

qreal kQEVChatMessageViewNewsWidth(qreal screenWidth)
{
    return screenWidth - 30;
}

qreal kQEVChatMessageViewNewsLineWidth(qreal screenWidth)
{
    return screenWidth - 50;
}

QEVChatMessageLayoutEnvironment QEVChatMessageLayoutEnvironment::current()
{
    QEVChatMessageLayoutEnvironment environment;
    environment.screenWidth = QEVWindow::screenSize().width();
    const QEVSetting* setting = QEVSetting::sharedSetting();
    environment.fontSize = contentFontSizeForType(setting->fontSizeType());
    environment.ownUserId = setting->userId();
    environment.childName = setting->childName();
    // The address book is asked at each call, not copied here, so a row laid out later sees the
    // records of that moment.
    environment.contact = [](qint64 userId) {
        return std::shared_ptr<QEVContactUser>(QEVContactDataHandler::handler()->getContact(userId));
    };
    environment.pictureAtHand = &chatPictureAtHand;
    return environment;
}

bool QEVChatMessageLayoutEnvironment::sameLayoutAs(
    const QEVChatMessageLayoutEnvironment& other) const
{
    return screenWidth == other.screenWidth && sameButWidth(other);
}

// The contact and pictureAtHand functions are left out, as std::function objects cannot be
// compared with each other. A changed address book therefore does not make two environments
// differ, and kept rows stay until they are invalidated or cleared.
bool QEVChatMessageLayoutEnvironment::sameButWidth(
    const QEVChatMessageLayoutEnvironment& other) const
{
    return fontSize == other.fontSize && metrics == other.metrics && ownUserId == other.ownUserId
        && childName == other.childName;
}

qint64 messageViewStyle(const QEVMessage& message, qint64 ownUserId)
{
    // Each received style is odd and its own counterpart the next number, so adding 1 switches
    // sides: TextIn 1 becomes TextOut 2. News ignores this.
    const qint64 own = message.mSenderId == ownUserId ? 1 : 0;
    switch (message.mType) {
    case MessageContentType::Text:
        return MessageViewStyle::TextIn + own;
    case MessageContentType::Picture:
        return MessageViewStyle::PictureIn + own;
    case MessageContentType::Voice:
        return MessageViewStyle::VoiceIn + own;
    case MessageContentType::Flower:
        return MessageViewStyle::FlowerIn + own;
    case MessageContentType::News: {
        const std::optional<QJsonValue> json = QEVJSON::JSONObject(message.mContent);
        const int templateId =
            json && json->isObject()
                ? intValueForKey(json->toObject(), QStringLiteral("template"))
                : 0;
        // Content that is not a JSON object counts as template 0 and ends as None, like any number
        // outside 1 to 6.
        return templateId >= 1 && templateId <= 6 ? qint64(1000 + templateId)
                                                  : qint64(MessageViewStyle::None);
    }
    default:
        return MessageViewStyle::None;
    }
}

qreal contentFontSizeForType(qint64 fontSizeType)
{
    switch (fontSizeType) {
    case 1:
        return 16;
    case 2:
        return 18;
    default:
        return 14;
    }
}

// Fills the layout in a fixed order: style and top first, then text and frames by style, then the
// pill's height, then the marks placed against the bubble. Own rows return before the avatar,
// reply badge and quick-reply parts, which stay empty for them.
QEVChatMessageLayout layoutChatMessage(const QEVMessage& message, bool isMulTopic, bool isShowTime,
                                       const QEVChatMessageLayoutEnvironment& environment,
                                       const std::optional<QSizeF>& loadedPicture)
{
    QEVChatMessageLayout layout;
    layout.style = messageViewStyle(message, environment.ownUserId);
    layout.screenWidth = environment.screenWidth;
    layout.showTime = isShowTime;
    layout.top = isShowTime ? kTopUnderPill : kTop;
    if (MessageViewStyle::isNews(layout.style)) {
        layoutNews(layout, message, environment);
        return layout;
    }
    // A message of no known style keeps height 0 and empty frames, so its row takes no space.
    if (!MessageViewStyle::isBubble(layout.style))
        return layout;
    const qreal screenWidth = environment.screenWidth;
    const bool own = MessageViewStyle::isOwn(layout.style);
    switch (layout.style) {
    case MessageViewStyle::TextIn:
    case MessageViewStyle::TextOut:
        layout.text = rowTextForText(message.mContent);
        layout.textIsCut =
            message.isContentCut() || layout.text.size() != message.mContent.size();
        layoutText(layout, own, screenWidth, bubbleTextSize(layout.text, environment));
        break;
    case MessageViewStyle::PictureIn:
    case MessageViewStyle::PictureOut:
        layout.pictureAddress = pictureAddressOf(message, own);
        // A size passed in wins over the environment's lookup, which runs only when there is none;
        // this lets a row be laid out again after its load without asking the loader.
        layoutPicture(layout, own, screenWidth, kQEVChatMessageViewImageMaxSize(screenWidth),
                      loadedPicture || !environment.pictureAtHand
                          ? loadedPicture
                          : environment.pictureAtHand(layout.pictureAddress));
        break;
    case MessageViewStyle::VoiceIn:
    case MessageViewStyle::VoiceOut:
        layoutVoice(layout, message, own, environment);
        break;
    // The isBubble check above leaves only the two flower styles for this branch.
    default:
        layout.text = flowerText(message, own, environment);
        layoutFlower(layout, own, screenWidth, bubbleTextSize(layout.text, environment));
        break;
    }
    // The helpers return heights without the pill: a one-line text row goes from 72 to 100, and a
    // loading picture from 92 to 120.
    if (isShowTime)
        layout.height += kPillExtra;
    if (own) {
        // The mark ends 4 points left of the bubble and is centred on its height, so the bubble
        // must be final by now.
        layout.statusMark = QRectF(layout.bubble.x() - 4 - kMarkSide,
                                   layout.bubble.center().y() - kMarkSide / 2, kMarkSide, kMarkSide);
        // Passing 0 as the current mark leaves it unset for a message without receivers.
        layout.sendStatus = sendStatusForMessage(message, isMulTopic, 0);
        return layout;
    }
    layout.avatar = QRectF(kAvatarLeft, layout.top, kAvatarSide, kAvatarSide);
    // The badge spans 33 to 53 across while the avatar ends at 48, and reaches 4 points below it,
    // so it overlaps the avatar's lower right corner.
    layout.replyBadge = QRectF(kBadgeLeft, layout.top + 24, kBadgeSide, kBadgeSide);
    // A received voice shows its length to the right of the bubble, so the button starts after
    // that text and does not cover it.
    const qreal replyLeft = layout.style == MessageViewStyle::VoiceIn
                                ? layout.voiceLengthFrame.right()
                                : layout.bubble.right();
    layout.quickReplyButton =
        QRectF(QPointF(replyLeft, layout.bubble.center().y() - kQuickReplySize.height() / 2),
               kQuickReplySize);
    // With Hidden as the current mark, an unknown reply state shows nothing.
    layout.quickReply =
        quickReplyStateFor(message.reply, message.replyContent, QuickReplyState::Hidden);
    const auto sender = contactOf(environment, message.mSenderId);
    layout.avatarPlaceholder = sender && sender->contactType == ContactType::PublicAccount
                                   ? QStringLiteral("Avatar_public_small")
                                   : QStringLiteral("Avatar_default_small.png");
    // Without a record of the sender the URL stays empty and the default placeholder is all the
    // row has to show.
    if (sender)
        layout.avatarURL = Utils::smallAvatarURLFromURLString(sender->avatarAdress);
    return layout;
}

qint64 sendStatusForMessage(const QEVMessage& message, bool isMulTopic, qint64 current)
{
    // The check also makes first() below valid, as it needs a list that is not empty.
    if (message.mReceivers.isEmpty())
        return current;
    const qint64 state = message.mReceivers.first().msgState;
    if (state == MessageState::Offline || state == MessageState::TimedOut)
        return SendStatusType::Failed;
    return isMulTopic ? SendStatusType::GroupSent : SendStatusType::Hidden;
}

qint64 quickReplyStateFor(qint64 reply, const QString& replyContent, qint64 current)
{
    switch (reply) {
    case MessageReplyState::None:
        return QuickReplyState::Hidden;
    case MessageReplyState::Requested:
        return QuickReplyState::CanReply;
    case MessageReplyState::Replied: {
        // The reply is matched by its exact text. The first quick reply, and any text that is none
        // of the three, count as RepliedReceived.
        const QStringList texts = quickReplyTexts();
        if (replyContent == texts.at(1))
            return QuickReplyState::RepliedThanksForCare;
        if (replyContent == texts.at(2))
            return QuickReplyState::RepliedThanksForHardWork;
        return QuickReplyState::RepliedReceived;
    }
    default:
        return current;
    }
}

// A message holds more of a long text than its row shows.
static_assert(kMaxRowTextLength < QEVMessage::kHeldTextLength);

QString rowTextForText(const QString& text)
{
    return Utils::textCutToLength(text, kMaxRowTextLength);
}

QStringList quickReplyTexts()
{
    // quickReplyStateFor reads this list by position, so reordering it changes which mark a reply
    // gets.
    return {QStringLiteral("已收到，谢谢老师。"), QStringLiteral("谢谢老师关心。"),
            QStringLiteral("老师您辛苦了。")};
}

QSizeF chatPictureSize(const QSizeF& loaded, qreal maxSide)
{
    const qreal greater = qMax(loaded.width(), loaded.height());
    // The longer side is cut to a whole number, so anything under 1 point counts as no picture;
    // this also keeps a zero size out of the division below.
    if (qint64(greater) < 1)
        return QSizeF(kFailedPictureSide, kFailedPictureSide);
    // With maxSide 100, a 400 × 200 picture gets scale 0.25 and becomes 100 × 50, while a 60 × 40
    // one would get 1.67, is held at 1 and keeps its size.
    const qreal scale = qMin<qreal>(1, maxSide / greater);
    return QSizeF(scale * loaded.width(), scale * loaded.height());
}

QString receivedFlowerText(const QString& senderName, const QString& childName)
{
    // Both names go in with one arg call, so a name that itself contains %2 is not replaced again,
    // as it would be with two chained calls.
    return QStringLiteral("%1奖励了%2一朵小红花。").arg(senderName, childName);
}

QString sentFlowerText(const QStringList& childNames)
{
    return QStringLiteral("你奖励了%1一朵小红花。").arg(childNames.join(QStringLiteral("、")));
}

QEVChatMessageLayoutCache::Layout
QEVChatMessageLayoutCache::layout(const std::shared_ptr<QEVMessage>& message, bool isMulTopic,
                                  bool isShowTime,
                                  const QEVChatMessageLayoutEnvironment& environment)
{
    if (!message)
        return nullptr;
    // A change of font, measurer, user or child name makes all kept rows wrong, so they are
    // dropped together. A change of width alone keeps the entries, because their loaded picture
    // sizes are still of use below.
    if (!m_environment || !m_environment->sameButWidth(environment))
        m_entries.clear();
    // This must come before find, which compares the environment it is given with the one stored
    // here.
    m_environment = environment;
    if (Layout kept = find(message.get(), isMulTopic, isShowTime, environment))
        return kept;
    std::optional<QSizeF> loadedPicture;
    const auto it = m_entries.constFind(message.get());
    // The keys are raw addresses, and a new message may get the address of a destroyed one; the
    // weak pointer has then expired and the old picture size is not taken over. A failed load is
    // carried over too, as size (0, 0), when the width or a flag changes.
    if (it != m_entries.cend() && it->message.lock() == message && it->layout->pictureLoaded)
        loadedPicture = it->layout->loadedPictureSize;
    auto made = std::make_shared<const QEVChatMessageLayout>(
        layoutChatMessage(*message, isMulTopic, isShowTime, environment, loadedPicture));
    // The insert replaces the message's old entry, so a message has one kept row at a time, for
    // the last width and flags asked.
    m_entries.insert(message.get(), {message, isMulTopic, made});
    return made;
}

QEVChatMessageLayoutCache::Layout
QEVChatMessageLayoutCache::find(const QEVMessage* message, bool isMulTopic, bool isShowTime,
                                const QEVChatMessageLayoutEnvironment& environment) const
{
    const auto it = m_entries.constFind(message);
    // An expired weak pointer locks to null and so never equals the message looked up. The width
    // and the pill are compared with what the layout itself records, isMulTopic with the entry.
    if (it == m_entries.cend() || it->message.lock().get() != message
        || it->isMulTopic != isMulTopic || it->layout->showTime != isShowTime
        || it->layout->screenWidth != environment.screenWidth || !m_environment
        || !m_environment->sameButWidth(environment))
        return nullptr;
    return it->layout;
}

// The environment is left alone here: a stored row is found only once layout() has set one, and
// only if its own width and pill flag fit the ask.
void QEVChatMessageLayoutCache::store(const std::shared_ptr<QEVMessage>& message, bool isMulTopic,
                                      Layout layout)
{
    // Refusing null here keeps every entry's layout non-null, which layout() and find() rely on
    // when they read through it.
    if (message && layout)
        m_entries.insert(message.get(), {message, isMulTopic, std::move(layout)});
}

// The cache compares the message's identity and flags, not its contents, so a message whose reply,
// receivers or text changed keeps its old row until this is called. The known picture size is
// forgotten with it.
void QEVChatMessageLayoutCache::invalidate(const QEVMessage* message)
{
    m_entries.remove(message);
}

// Entries of destroyed messages are not removed on their own; they count in size() until they are
// replaced, invalidated or cleared.
void QEVChatMessageLayoutCache::clear()
{
    m_entries.clear();
}
