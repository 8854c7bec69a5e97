#pragma once

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QEVContactUser;
class QEVMessage;
struct QEVNewsCardLayout;
class QEVTextMeasurer;

//! Style of a message row: odd values are received messages, even ones the user's own.
namespace MessageViewStyle {
enum : qint64 {
    None = 0,
    TextIn = 1,
    TextOut = 2,
    PictureIn = 3,
    PictureOut = 4,
    VoiceIn = 5,
    VoiceOut = 6,
    FlowerIn = 7,
    FlowerOut = 8,
    NewsSingle1 = 1001,
    NewsSingle2 = 1002,
    NewsSingle3 = 1003,
    NewsMulti1 = 1004,
    NewsMulti2 = 1005,
    NewsMulti3 = 1006,
};
inline bool isBubble(qint64 style)
{
    return style >= TextIn && style <= FlowerOut;
}
inline bool isNews(qint64 style)
{
    return style >= NewsSingle1 && style <= NewsMulti3;
}
inline bool isReceived(qint64 style)
{
    return isBubble(style) && style % 2 == 1;
}
inline bool isOwn(qint64 style)
{
    return isBubble(style) && style % 2 == 0;
}
} // namespace MessageViewStyle

//! The send-state mark beside the user's own messages; 0 before it is first set.
namespace SendStatusType {
enum : qint64 { Hidden = 1, Failed = 2, GroupSent = 3 };
}

//! The quick-reply mark beside received messages; 0 before it is first set.
namespace QuickReplyState {
enum : qint64 {
    Hidden = 1,
    CanReply = 2,
    RepliedReceived = 3,
    RepliedThanksForCare = 4,
    RepliedThanksForHardWork = 5,
};
}

// Sizes of a row, functions of the screen width W.
//! W × 0.5 + 20: the widest text in a bubble and the reference width of voice bubbles.
qreal kQEVChatMessageViewContentMaxWidth(qreal screenWidth);
//! W − 220: the longest picture side in a bubble.
qreal kQEVChatMessageViewImageMaxSize(qreal screenWidth);
//! W − 30: the width of a news card.
qreal kQEVChatMessageViewNewsWidth(qreal screenWidth);
//! W − 50: the width of a news card's inner lines.
qreal kQEVChatMessageViewNewsLineWidth(qreal screenWidth);

//! What a row's layout reads besides the message: everything it would otherwise take from the
//! settings record, the address book and the screen, so that it runs without widgets.
struct QEVChatMessageLayoutEnvironment {
    qreal screenWidth = 320;
    //! contentFontSize: the text size in points.
    qreal fontSize = 14;
    //! Null: the installed measurer.
    const QEVTextMeasurer* metrics = nullptr;
    //! The address-book record of a user id, null when there is none.
    std::function<std::shared_ptr<QEVContactUser>(qint64 userId)> contact;
    //! The signed-in user.
    qint64 ownUserId = 0;
    //! The signed-in parent's child (the received flower text names it).
    QString childName;
    //! The size of a picture the loader holds already for an address ((0, 0) for one that gives
    //! no picture now), else none: a picture at hand is laid out at once, not after its load.
    std::function<std::optional<QSizeF>(const QString& address)> pictureAtHand;

    //! The signed-in user's environment on the phone's screen.
    static QEVChatMessageLayoutEnvironment current();
    bool sameLayoutAs(const QEVChatMessageLayoutEnvironment& other) const;
    //! The same but for the screen width: rows differ only in what the width places.
    bool sameButWidth(const QEVChatMessageLayoutEnvironment& other) const;
};

//! Everything a row shows where, computed once per message. Frames are in row coordinates,
//! unrounded; an empty frame is a view the style does not use.
struct QEVChatMessageLayout {
    qint64 style = MessageViewStyle::None;
    qreal height = 0;
    //! The screen width the row was laid out for.
    qreal screenWidth = 0;
    //! T: the top of the avatar and the bubble (16, or 44 under the time pill).
    qreal top = 16;
    bool showTime = false;
    QRectF avatar;
    QRectF bubble;
    QRectF textFrame;
    QRectF pictureFrame;
    QRectF voiceFrame;
    QRectF voiceLengthFrame;
    QRectF replyBadge;
    QRectF quickReplyButton;
    QRectF statusMark;
    //! The text label's text: the message text (its start when it is longer than a row draws) or
    //! the flower text.
    QString text;
    //! The message text is longer than `text`: a tap on the bubble opens the whole.
    bool textIsCut = false;
    //! The voice length as shown: whole seconds and a double quote.
    QString voiceLengthText;
    //! The marks the layout sets (0: not set).
    qint64 sendStatus = 0;
    qint64 quickReply = 0;
    QUrl avatarURL;
    QString avatarPlaceholder;
    //! A picture row's address (the thumbnail's), and whether the frames are those after its load.
    QString pictureAddress;
    bool pictureLoaded = false;
    //! The loaded picture's own size, (0, 0) when loading gave nothing; with pictureLoaded.
    QSizeF loadedPictureSize;
    //! A news row's card: `newsCard` is its frame in the row, `news` what it holds.
    QRectF newsCard;
    std::shared_ptr<const QEVNewsCardLayout> news;
};

//! The most of a message text a row draws and measures, so that one long text costs the list
//! no more than any other row.
constexpr qsizetype kMaxRowTextLength = 3000;
//! The text a row draws for a message text: the whole text when it is at most
//! kMaxRowTextLength long, otherwise its start up to a character boundary within that length and
//! "…".
QString rowTextForText(const QString& text);

//! The style of a message: by its kind, own when the sender is `ownUserId`; news by its
//! template (1-6 → 1001-1006); 0 for anything else.
qint64 messageViewStyle(const QEVMessage& message, qint64 ownUserId);
//! The text size of a font-size setting: 14, 16 or 18 points (14 for an unknown value).
qreal contentFontSizeForType(qint64 fontSizeType);
//! The row of a message. `loadedPicture` is the size of a picture row's loaded picture, (0, 0)
//! when loading gave nothing; without it the environment's picture at hand counts, and without
//! that the picture frames are those while loading.
QEVChatMessageLayout layoutChatMessage(const QEVMessage& message, bool isMulTopic, bool isShowTime,
                                       const QEVChatMessageLayoutEnvironment& environment,
                                       const std::optional<QSizeF>& loadedPicture = std::nullopt);

//! The mark of an own message: unchanged without receivers; Failed when the first receiver is
//! offline or timed out (the server never took the message); else GroupSent in a conversation
//! with several receivers, Hidden in a one-contact one.
qint64 sendStatusForMessage(const QEVMessage& message, bool isMulTopic, qint64 current);
//! The quick-reply mark of a reply state and the reply sent; unchanged for an unknown state.
qint64 quickReplyStateFor(qint64 reply, const QString& replyContent, qint64 current);
//! The three quick replies, in the sheet's order.
QStringList quickReplyTexts();
//! A picture's size in a bubble: scaled down to `maxSide` on its longer side, never enlarged;
//! 21 × 21 for no picture.
QSizeF chatPictureSize(const QSizeF& loaded, qreal maxSide);
//! "%@奖励了%@一朵小红花。" with the sender's name and the child's.
QString receivedFlowerText(const QString& senderName, const QString& childName);
//! "你奖励了%@一朵小红花。" with the receivers' children's names joined by "、".
QString sentFlowerText(const QStringList& childNames);

//! Layouts kept per message for a list of rows: the first ask lays the row out, later asks
//! answer from memory while the message, its flags and the environment stay the same. A layout
//! is kept for the width it was made for: an ask at another width lays the row out again (with
//! its picture's loaded size, so the row does not wait for the picture once more).
class QEVChatMessageLayoutCache {
public:
    using Layout = std::shared_ptr<const QEVChatMessageLayout>;

    Layout layout(const std::shared_ptr<QEVMessage>& message, bool isMulTopic, bool isShowTime,
                  const QEVChatMessageLayoutEnvironment& environment);
    //! Keeps a layout a row made anew (a picture row after its load).
    void store(const std::shared_ptr<QEVMessage>& message, bool isMulTopic, Layout layout);
    //! The kept layout of the message at the environment's width, else null.
    Layout find(const QEVMessage* message, bool isMulTopic, bool isShowTime,
                const QEVChatMessageLayoutEnvironment& environment) const;
    void invalidate(const QEVMessage* message);
    void clear();
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        std::weak_ptr<QEVMessage> message;
        bool isMulTopic = false;
        Layout layout;
    };
    QHash<const QEVMessage*, Entry> m_entries;
    std::optional<QEVChatMessageLayoutEnvironment> m_environment;
};
