#pragma once

#include "screens/message/QEVChatMessageLayout.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QEVActionSheet;
class QEVButton;
class QEVImageView;
class QEVLongPressRecognizer;
class QEVMessage;
class QEVMessageLable;
class QEVMessageTimeLabel;
class QEVNewsCardView;
class QEVStretchImageView;
class QEVVoiceView;
class QLabel;

//! One message of a conversation as one row of the chat: the time pill, the sender's avatar for
//! received messages, the bubble with its text, picture, voice control or flower card, the
//! send-state mark beside the user's own messages and the quick-reply button or reply badge
//! beside received ones. The row lays itself out once when it is made (a picture row once more
//! when its picture loads at a size its layout did not know) and tells its owner what the user
//! did through its signals.
class QEVChatMessageView : public QWidget {
    Q_OBJECT
public:
    //! Tags of the row's two action sheets.
    static constexpr int kQuickReplySheetTag = 1002;
    static constexpr int kResendSheetTag = 1003;

    //! The only way rows are made. `index` is the message's place in the open conversation's
    //! messages; `layout` may hand in a layout made earlier for the same message and flags
    //! (a list's cache), else the row lays itself out.
    QEVChatMessageView(const std::shared_ptr<QEVMessage>& message, bool isMulTopic, bool isShowTime,
                       qint64 index, QWidget* parent = nullptr,
                       std::shared_ptr<const QEVChatMessageLayout> layout = nullptr);
    ~QEVChatMessageView() override;

    std::shared_ptr<QEVMessage> message() const { return m_message; }
    qint64 index() const { return m_index; }
    //! The row moved in the conversation (older messages were put before it).
    void setIndex(qint64 index) { m_index = index; }
    bool isShowTimeLabel() const { return m_isShowTimeLabel; }
    bool isMulTopic() const { return m_isMulTopic; }
    qint64 style() const { return m_layout->style; }
    //! A picture row whose picture failed for want of a connection asks for it again (the
    //! connection is back); any other row does nothing.
    void retryPicture();
    //! The layout now shown (the chat keeps it for the row's height).
    std::shared_ptr<const QEVChatMessageLayout> layout() const { return m_layout; }
    //! contentFontSize: the text size the settings choose.
    static qreal contentFontSize();

    qint64 statusType() const { return m_statusType; }
    //! Shows a send-state mark; the same value again does nothing.
    void setStatusType(qint64 statusType);
    qint64 qReplyType() const { return m_qReplyType; }
    //! Shows a quick-reply mark; the same value again does nothing.
    void setQReplyType(qint64 qReplyType);
    //! The bubble's highlighted or normal picture (bubble styles only).
    void setBgBubbleImageViewHighlighted(bool highlighted);
    bool isBubbleHighlighted() const { return m_highlighted; }

    // The row's views (made on first use; a style adds only those it needs).
    QEVMessageTimeLabel* timeLabel();
    QEVImageView* avatarImageView();
    QEVButton* avatarImageButton();
    QEVStretchImageView* bgBubbleImageView();
    QEVButton* bgBubbleButton();
    QEVMessageLable* contentLabel();
    QEVImageView* contentImageView();
    QEVVoiceView* contentVoiceView();
    QLabel* voiceLengthLabel();
    QEVButton* msgStatusButton();
    QEVButton* quickReplyButton();
    QEVImageView* replyStatusImageView();
    QWidget* newsMaskView();
    //! The card of a news row; null in other rows.
    QEVNewsCardView* newsCardView() const { return m_newsCardView; }

Q_SIGNALS:
    void didGoUserPage(qint64 userId);
    //! A picture row resized itself after its picture loaded at a size its layout did not know:
    //! the owner re-reads its height. Never sent by a row made with its picture's layout.
    void didRelayoutMessage(QEVChatMessageView* view);
    //! The user picked a quick reply; the badge already shows it.
    void didQuickReplyMessageWithContent(QEVChatMessageView* view, const QString& content);
    void didCheckMessageStatusGroupMessage(QEVChatMessageView* view);
    void didReSendMessage(QEVChatMessageView* view);
    //! A news article ({"title", "url"}) was tapped.
    void didClickdNewsURL(QEVChatMessageView* view, const QVariantMap& article);
    //! A long press began on the bubble or the text: the owner shows the message menu at `view`.
    void showMenuFormView(QEVChatMessageView* row, QWidget* view, qint64 style);
    void didclickedWithHttp(QEVChatMessageView* view, const QString& url);
    void didclickedWithTel(QEVChatMessageView* view, const QString& number);
    void didClicekWithImageView(QEVChatMessageView* view, QEVImageView* imageView);
    //! The bubble of a text longer than the row draws was tapped: the owner shows the whole.
    void didClickLongText(QEVChatMessageView* view);

private:
    void applyLayout();
    void placeHeader();
    void loadPicture();
    void relayoutPicture(const QSizeF& loaded);
    void checkMessageSendStatus();
    void sendMessageStatusChanged(const QVariant& object);
    void whenSharedMenuHiden();
    void bubbleTouchDown();
    void bubbleTouchUpInside();
    void showMenu();
    void goUser();
    void doCheckMsgStatus();
    void doQuickReplyMessage();
    void actionSheetDidDismiss(QEVActionSheet* sheet, int buttonIndex);
    void linkSelected(const QString& url);
    void layoutNews();
    void longPressNewsBg();

    std::shared_ptr<QEVMessage> m_message;
    std::shared_ptr<const QEVChatMessageLayout> m_layout;
    QEVChatMessageLayoutEnvironment m_environment;
    qint64 m_index = 0;
    bool m_isShowTimeLabel = false;
    bool m_isMulTopic = false;
    qint64 m_statusType = 0;
    qint64 m_qReplyType = 0;
    bool m_highlighted = false;

    QEVMessageTimeLabel* m_timeLabel = nullptr;
    QEVImageView* m_avatarImageView = nullptr;
    QEVButton* m_avatarImageButton = nullptr;
    QEVStretchImageView* m_bgBubbleImageView = nullptr;
    QEVButton* m_bgBubbleButton = nullptr;
    QEVLongPressRecognizer* m_bubbleLongPress = nullptr;
    QEVMessageLable* m_contentLabel = nullptr;
    QEVImageView* m_contentImageView = nullptr;
    QEVVoiceView* m_contentVoiceView = nullptr;
    QLabel* m_voiceLengthLabel = nullptr;
    QEVButton* m_msgStatusButton = nullptr;
    QEVButton* m_quickReplyButton = nullptr;
    QEVImageView* m_replyStatusImageView = nullptr;
    QWidget* m_newsMaskView = nullptr;
    QEVNewsCardView* m_newsCardView = nullptr;
};
