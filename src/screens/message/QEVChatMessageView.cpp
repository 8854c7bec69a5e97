/*
 * Shows one chat message as a row widget and turns what the user does on it into signals for the
 * owner. The constructor takes a ready layout or computes one, and applyLayout() then places the
 * child views, which getters make on first use, from that shared read-only layout. Pictures arrive
 * later: if the loaded size differs from what the layout assumed, a new layout replaces the old
 * one, applyLayout() runs again and the owner is told. Send-state and quick-reply marks are kept
 * as numbers beside the views, and their setters change the views only when the number changes.
 * The row's setup relies on this order: layout first, then content loading, then index and
 * notifications.
 */
#include "screens/message/QEVChatMessageView.h"

#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "screens/message/QEVNewsCardLayout.h"
#include "screens/message/QEVNewsCardView.h"
#include "screens/message/QEVVoiceView.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVMessageTimeLabel.h"
#include "ui/QEVStretchImageView.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {

QPixmap image(const char* name)
{
    return QEVImages::named(QString::fromLatin1(name));
}

// Gives the three playing frames in order, with names ending in 01.png, 02.png and 03.png. The
// caller uses the last one as the resting picture, so the order matters beyond the animation.
QList<QPixmap> voiceFrames(bool own)
{
    const char* pattern = own ? "MessageVoiceOutPlayFrame0%1.png" : "MessageVoiceInPlayFrame0%1.png";
    QList<QPixmap> frames;
    for (int i = 1; i <= 3; ++i)
        frames << QEVImages::named(QString::fromLatin1(pattern).arg(i));
    return frames;
}

// Rounds to whole pixels, since the layout computes in fractions while widgets are placed on
// integers.
QRect frameOf(const QRectF& frame)
{
    return frame.toRect();
}

} // namespace

// The environment is captured once here and reused for a later relayout, so a row keeps the screen
// width and font size it was made with even if the settings change meanwhile. A layout handed in
// is used unchecked against the message, so it must belong to the same message, flags and
// environment.
QEVChatMessageView::QEVChatMessageView(const std::shared_ptr<QEVMessage>& message, bool isMulTopic,
                                       bool isShowTime, qint64 index, QWidget* parent,
                                       std::shared_ptr<const QEVChatMessageLayout> layout)
    : QWidget(parent)
    , m_message(message)
    , m_environment(QEVChatMessageLayoutEnvironment::current())
    , m_isShowTimeLabel(isShowTime)
    , m_isMulTopic(isMulTopic)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, int(m_environment.screenWidth), 0);
    if (!layout && m_message)
        layout = std::make_shared<const QEVChatMessageLayout>(
            layoutChatMessage(*m_message, isMulTopic, isShowTime, m_environment));
    // With neither a layout nor a message, a default layout stands in, so m_layout is never null
    // and style() can be called at any time afterwards.
    m_layout = layout ? std::move(layout) : std::make_shared<const QEVChatMessageLayout>();
    applyLayout();
    if (MessageViewStyle::isBubble(style())) {
        // Flower rows own a content image view too, so the style is tested as well: their picture
        // is set in applyLayout() and must not go through the loader. The view exists by now
        // because applyLayout() has already run.
        if (m_contentImageView && (style() == MessageViewStyle::PictureIn
                                   || style() == MessageViewStyle::PictureOut))
            loadPicture();
        if (m_contentVoiceView)
            m_contentVoiceView->setSoundURL(QUrl(m_message->mContent));
        // applyLayout() makes the avatar view only for received messages, so this test leaves the
        // user's own rows without an avatar request.
        if (m_avatarImageView)
            QEVImageLoader::shared()->setImage(m_avatarImageView, m_layout->avatarURL,
                                               QEVImages::named(m_layout->avatarPlaceholder));
    }
    // Set after the layout, so laying out never reaches the owner.
    m_index = index;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySendMessageStatusChanged), this,
        [this](const QVariant& object) { sendMessageStatusChanged(object); });
    // The menu controller is shared, so this reaches the row whichever row's menu was hidden. The
    // slot therefore has to be harmless for a row that had nothing highlighted.
    connect(QEVMenuController::sharedMenuController(), &QEVMenuController::didHideMenu, this,
            &QEVChatMessageView::whenSharedMenuHiden);
}

// The views are made with this row as their parent, so Qt deletes them along with it and the raw
// pointers need no cleanup here.
QEVChatMessageView::~QEVChatMessageView() = default;

// Reads the setting as it is now, while an existing row draws with the size held in m_environment.
// After a settings change the two can differ until the row is made again.
qreal QEVChatMessageView::contentFontSize()
{
    return contentFontSizeForType(QEVSetting::sharedSetting()->fontSizeType());
}

// Views --------------------------------------------------------------------------------------

QEVMessageTimeLabel* QEVChatMessageView::timeLabel()
{
    if (!m_timeLabel) {
        m_timeLabel = new QEVMessageTimeLabel(QRect(130, 8, 20, 20), this);
        m_timeLabel->hide();
    }
    return m_timeLabel;
}

QEVImageView* QEVChatMessageView::avatarImageView()
{
    if (!m_avatarImageView) {
        m_avatarImageView = new QEVImageView(this);
        m_avatarImageView->setGeometry(0, 8, 40, 40);
        m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
        m_avatarImageView->setCornerRadius(4);
    }
    return m_avatarImageView;
}

QEVButton* QEVChatMessageView::avatarImageButton()
{
    if (!m_avatarImageButton) {
        m_avatarImageButton = new QEVButton(this);
        m_avatarImageButton->setGeometry(0, 8, 40, 40);
        connect(m_avatarImageButton, &QEVButton::clicked, this, &QEVChatMessageView::goUser);
    }
    return m_avatarImageButton;
}

QEVStretchImageView* QEVChatMessageView::bgBubbleImageView()
{
    if (!m_bgBubbleImageView) {
        m_bgBubbleImageView = new QEVStretchImageView(this);
        m_bgBubbleImageView->setGeometry(0, 8, 0, 0);
    }
    return m_bgBubbleImageView;
}

QEVButton* QEVChatMessageView::bgBubbleButton()
{
    if (!m_bgBubbleButton) {
        m_bgBubbleButton = new QEVButton(this);
        m_bgBubbleButton->setGeometry(0, 8, 0, 0);
        // A press highlights, dragging off the bubble only removes the highlight, and a release
        // inside also carries out the bubble's action.
        connect(m_bgBubbleButton, &QEVButton::touchDown, this,
                &QEVChatMessageView::bubbleTouchDown);
        connect(m_bgBubbleButton, &QEVButton::touchDragOutside, this,
                [this] { setBgBubbleImageViewHighlighted(false); });
        connect(m_bgBubbleButton, &QEVButton::clicked, this,
                &QEVChatMessageView::bubbleTouchUpInside);
        m_bubbleLongPress = new QEVLongPressRecognizer(m_bgBubbleButton);
        connect(m_bubbleLongPress, &QEVLongPressRecognizer::pressBegan, this,
                &QEVChatMessageView::showMenu);
    }
    return m_bgBubbleButton;
}

QEVMessageLable* QEVChatMessageView::contentLabel()
{
    if (!m_contentLabel) {
        m_contentLabel = new QEVMessageLable(QRect(0, 16, 20, 0), this);
        // The font comes from the same environment the layout was computed with, so the text fits
        // the frame measured for it.
        m_contentLabel->setFont(QEVAppStyle::systemFont(m_environment.fontSize));
        m_contentLabel->setTextColor(Qt::black);
        connect(m_contentLabel, &QEVMessageLable::didLongPressLabel, this,
                &QEVChatMessageView::showMenu);
        connect(m_contentLabel, &QEVMessageLable::didSelectLinkWithURL, this,
                [this](QEVMessageLable*, const QString& url) { linkSelected(url); });
    }
    return m_contentLabel;
}

QEVImageView* QEVChatMessageView::contentImageView()
{
    if (!m_contentImageView) {
        m_contentImageView = new QEVImageView(this);
        m_contentImageView->setGeometry(0, 16, 60, 60);
        // These are the settings for a picture message. A flower row replaces both the content
        // mode and the corner radius in applyLayout().
        m_contentImageView->setContentMode(QEVImageView::ContentMode::ScaleToFill);
        m_contentImageView->setCornerRadius(5);
    }
    return m_contentImageView;
}

QEVVoiceView* QEVChatMessageView::contentVoiceView()
{
    if (!m_contentVoiceView) {
        m_contentVoiceView = new QEVVoiceView(this);
        m_contentVoiceView->move(0, 16);
    }
    return m_contentVoiceView;
}

QLabel* QEVChatMessageView::voiceLengthLabel()
{
    if (!m_voiceLengthLabel) {
        m_voiceLengthLabel = new QLabel(this);
        m_voiceLengthLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_voiceLengthLabel->setFont(QEVAppStyle::systemFont(12));
        m_voiceLengthLabel->setStyleSheet(
            QStringLiteral("color: black; background: transparent;"));
        m_voiceLengthLabel->resize(0, 15);
        // The parent's own length sits inside her bubble: a tap on it is a tap on the bubble.
        m_voiceLengthLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return m_voiceLengthLabel;
}

QEVButton* QEVChatMessageView::msgStatusButton()
{
    if (!m_msgStatusButton) {
        m_msgStatusButton = new QEVButton(this);
        m_msgStatusButton->setGeometry(0, 0, 32, 32);
        connect(m_msgStatusButton, &QEVButton::clicked, this,
                &QEVChatMessageView::doCheckMsgStatus);
    }
    return m_msgStatusButton;
}

QEVButton* QEVChatMessageView::quickReplyButton()
{
    if (!m_quickReplyButton) {
        m_quickReplyButton = new QEVButton(this);
        // A starting place only: at a screen width of 375 it spans x 307 to 367, 8 short of the
        // right edge. applyLayout() then moves the button to the layout's frame.
        m_quickReplyButton->setGeometry(int(m_environment.screenWidth) - 68, 0, 60, 40);
        connect(m_quickReplyButton, &QEVButton::clicked, this,
                &QEVChatMessageView::doQuickReplyMessage);
        // The member is already assigned at this point, which setQReplyType() needs because it
        // uses the pointer directly.
        setQReplyType(QuickReplyState::Hidden);
    }
    return m_quickReplyButton;
}

QEVImageView* QEVChatMessageView::replyStatusImageView()
{
    if (!m_replyStatusImageView) {
        m_replyStatusImageView = new QEVImageView(this);
        m_replyStatusImageView->setGeometry(33, 0, 20, 20);
        m_replyStatusImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
        m_replyStatusImageView->hide();
    }
    return m_replyStatusImageView;
}

QWidget* QEVChatMessageView::newsMaskView()
{
    if (!m_newsMaskView) {
        m_newsMaskView = new QWidget(this);
        m_newsMaskView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_newsMaskView->setStyleSheet(
            QStringLiteral("background: rgba(110, 110, 110, 77);"));
        m_newsMaskView->hide();
    }
    return m_newsMaskView;
}

// Layout -------------------------------------------------------------------------------------

void QEVChatMessageView::placeHeader()
{
    // A row without the pill makes none: hundreds of hidden pills would each re-measure at every
    // tick for nothing.
    if (!m_layout->showTime)
        return;
    QEVMessageTimeLabel* pill = timeLabel();
    pill->raise();
    pill->show();
    pill->setDate(m_message->mRecvTime);
    // x is read after setDate(), so the pill keeps whatever horizontal place it has by then and
    // only its top is fixed at 16.
    pill->move(pill->x(), 16);
}

// Places the views from m_layout and can run again after a picture loads: the getters return the
// views already made, and the highlight and a chosen quick reply are carried over. Each view is
// raised as it is placed, so the order of the calls is the stacking order, with later views on
// top.
void QEVChatMessageView::applyLayout()
{
    const QEVChatMessageLayout& layout = *m_layout;
    // The height is rounded up, so a layout of 71.2 gives a row of 72 and its last fraction is not
    // cut off. This comes before the style tests, so rows that are neither news nor bubbles get
    // their size too.
    resize(int(m_environment.screenWidth), int(std::ceil(layout.height)));
    if (MessageViewStyle::isNews(layout.style)) {
        layoutNews();
        return;
    }
    if (!MessageViewStyle::isBubble(layout.style))
        return;
    const bool own = MessageViewStyle::isOwn(layout.style);
    placeHeader();
    if (!own) {
        avatarImageView()->setGeometry(frameOf(layout.avatar));
        avatarImageView()->raise();
        replyStatusImageView()->setGeometry(frameOf(layout.replyBadge));
        replyStatusImageView()->raise();
        avatarImageButton()->setGeometry(frameOf(layout.avatar));
        // Raised after the picture and the badge, so the button lies on top of both and a tap
        // there reaches goUser().
        avatarImageButton()->raise();
    }
    bgBubbleImageView()->setGeometry(frameOf(layout.bubble));
    bgBubbleImageView()->raise();
    setBgBubbleImageViewHighlighted(m_highlighted);
    // The button covers the same frame as the bubble picture and lies above it, while the content
    // placed below goes above the button.
    bgBubbleButton()->setGeometry(frameOf(layout.bubble));
    bgBubbleButton()->raise();
    switch (layout.style) {
    case MessageViewStyle::TextIn:
    case MessageViewStyle::TextOut:
        contentLabel()->setGeometry(frameOf(layout.textFrame));
        contentLabel()->setText(layout.text);
        // A cut text's links are followed in the whole text; the bubble under the label takes
        // its touches, as a folded topic text does.
        contentLabel()->setAttribute(Qt::WA_TransparentForMouseEvents, layout.textIsCut);
        contentLabel()->raise();
        break;
    case MessageViewStyle::PictureIn:
    case MessageViewStyle::PictureOut:
        contentImageView()->setGeometry(frameOf(layout.pictureFrame));
        contentImageView()->raise();
        break;
    case MessageViewStyle::VoiceIn:
    case MessageViewStyle::VoiceOut:
        // The test must come before the getter is called, since the getter makes the view. The
        // frames are set just once, so a later pass moves the control without resetting its
        // images.
        if (!m_contentVoiceView) {
            const QList<QPixmap> frames = voiceFrames(own);
            contentVoiceView()->setAnimationImages(frames);
            contentVoiceView()->setNormalImage(frames.last());
        }
        contentVoiceView()->move(frameOf(layout.voiceFrame).topLeft());
        contentVoiceView()->raise();
        voiceLengthLabel()->setText(layout.voiceLengthText);
        voiceLengthLabel()->setGeometry(frameOf(layout.voiceLengthFrame));
        voiceLengthLabel()->raise();
        break;
    default: // flowers
        contentLabel()->setGeometry(frameOf(layout.textFrame));
        contentLabel()->setText(layout.text);
        contentLabel()->raise();
        // Replaces the getter's picture defaults, so the flower keeps its proportions and has
        // square corners.
        contentImageView()->setContentMode(QEVImageView::ContentMode::AspectFit);
        contentImageView()->setCornerRadius(0);
        contentImageView()->setImage(image("MessageFlower"));
        contentImageView()->setGeometry(frameOf(layout.pictureFrame));
        contentImageView()->raise();
        break;
    }
    if (own) {
        msgStatusButton()->setGeometry(frameOf(layout.statusMark));
        msgStatusButton()->raise();
        checkMessageSendStatus();
    } else {
        quickReplyButton()->setGeometry(frameOf(layout.quickReplyButton));
        quickReplyButton()->raise();
        // The state is derived from the message's reply fields and the state now shown. If the
        // user has picked an answer but the message still yields CanReply, the test below keeps
        // the badge instead of bringing the button back. It relies on the replied states being
        // numbered from RepliedReceived upwards.
        const qint64 reply =
            quickReplyStateFor(m_message->reply, m_message->replyContent, m_qReplyType);
        // Within a row a reply once chosen stays.
        if (!(reply == QuickReplyState::CanReply
              && m_qReplyType >= QuickReplyState::RepliedReceived))
            setQReplyType(reply);
    }
}

// Passes only when a request would help: the row has an image view and an address, no load is
// under way for it, and the last failure was for lack of a connection. loadPicture() asks the
// loader the same question and so takes its retry path.
void QEVChatMessageView::retryPicture()
{
    if (!m_contentImageView || m_layout->pictureAddress.isEmpty()
        || QEVImageLoader::shared()->isWaiting(m_contentImageView)
        || !QEVImageLoader::shared()->hasFailedForWantOfConnection(
            QUrl(m_layout->pictureAddress)))
        return;
    loadPicture();
}

// Shows the held picture or the placeholder directly when the layout already knows the outcome,
// and otherwise asks the loader. The load has two results: the picture goes to the view, and its
// size goes to relayoutPicture().
void QEVChatMessageView::loadPicture()
{
    const QUrl url(m_layout->pictureAddress);
    const QPixmap placeholder = QEVImages::named(QStringLiteral("Thumb_Placeholder"));
    // A picture that failed for want of a connection is asked for again whenever its row shows.
    const bool retry = QEVImageLoader::shared()->hasFailedForWantOfConnection(url);
    if (m_layout->pictureLoaded && !retry) {
        // Laid out for its picture already (a row made again, or the picture was at hand): show
        // what memory holds, and nothing more for a picture that gave none.
        const QPixmap held = m_layout->loadedPictureSize.isEmpty()
                                 ? QPixmap()
                                 : QEVImageLoader::shared()->cachedPicture(url);
        // An empty recorded size means the load gave no picture, so the placeholder is final here.
        // A real size whose picture has left the cache falls through to a new load. If that gives
        // the same size, say 120 by 80 again, relayoutPicture() leaves the row as it is.
        if (!held.isNull() || m_layout->loadedPictureSize.isEmpty()) {
            m_contentImageView->setImage(held.isNull() ? placeholder : held);
            return;
        }
    }
    // The load can outlast the row, for instance when the chat closes, so the callbacks hold
    // guarded pointers and test them before use.
    QPointer<QEVImageView> view = m_contentImageView;
    QPointer<QEVChatMessageView> self = this;
    QEVImageLoader::Request request;
    if (retry)
        request.options = QEVImageLoader::RetryFailed;
    request.completed = [self](const QPixmap& loaded) {
        // A failed load is reported as size 0 by 0, so the row is laid out for having no picture
        // instead of waiting on. Queueing the call lets the constructor finish first; a
        // didRelayoutMessage sent from inside it would come before the owner could connect.
        const QSizeF size = loaded.isNull() ? QSizeF(0, 0) : loaded.deviceIndependentSize();
        // A step of its own, also when the picture was at hand during the layout.
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, size] { if (self) self->relayoutPicture(size); },
                Qt::QueuedConnection);
    };
    QEVImageLoader::shared()->load(
        m_contentImageView, url, placeholder,
        [view](const QPixmap& picture) {
            if (view)
                view->setImage(picture);
        },
        std::move(request));
}

void QEVChatMessageView::relayoutPicture(const QSizeF& loaded)
{
    // Only a picture of another size than the layout has moves anything.
    if (m_layout->pictureLoaded && m_layout->loadedPictureSize == loaded)
        return;
    // The layout is replaced and not changed in place, because it is shared and const: a list's
    // cache may still hold the old one.
    m_layout = std::make_shared<const QEVChatMessageLayout>(layoutChatMessage(
        *m_message, m_isMulTopic, m_isShowTimeLabel, m_environment, loaded));
    applyLayout();
    // Sent last, so an owner that reads layout() or the row's height in its slot gets the new
    // values.
    Q_EMIT didRelayoutMessage(this);
}

void QEVChatMessageView::layoutNews()
{
    // The card is built once. A second pass leaves the existing card and its connections alone,
    // where building another would stack two cards and send each article tap twice.
    if (!m_layout->news || m_newsCardView)
        return;
    placeHeader();
    m_newsCardView = new QEVNewsCardView(m_layout->news, this);
    m_newsCardView->move(frameOf(m_layout->newsCard).topLeft());
    connect(m_newsCardView, &QEVNewsCardView::articleClicked, this,
            [this](const QVariantMap& article) { Q_EMIT didClickdNewsURL(this, article); });
    connect(m_newsCardView, &QEVNewsCardView::longPressBegan, this,
            &QEVChatMessageView::longPressNewsBg);
    // The mask lies over the card in row coordinates, so a menu aimed at it points at the card.
    newsMaskView()->setGeometry(m_newsCardView->geometry());
    newsMaskView()->raise();
}

void QEVChatMessageView::longPressNewsBg()
{
    // The mask dims the card while its menu is open and stays until whenSharedMenuHiden() hides
    // it.
    newsMaskView()->show();
    newsMaskView()->raise();
    Q_EMIT showMenuFormView(this, newsMaskView(), style());
}

// Marks --------------------------------------------------------------------------------------

void QEVChatMessageView::checkMessageSendStatus()
{
    // Received rows are skipped because setStatusType() would make a status button for them
    // through its getter. The state now shown is passed in as well, so the new one can depend on
    // it.
    if (m_message && MessageViewStyle::isOwn(style()))
        setStatusType(sendStatusForMessage(*m_message, m_isMulTopic, m_statusType));
}

void QEVChatMessageView::sendMessageStatusChanged(const QVariant& object)
{
    // Compares pointers, not contents: another object with the same text does not match. A variant
    // of another type yields a null pointer, and checkMessageSendStatus() does nothing for a row
    // without a message.
    if (object.value<QEVMessagePtr>() == m_message)
        checkMessageSendStatus();
}

void QEVChatMessageView::setStatusType(qint64 statusType)
{
    if (statusType == m_statusType)
        return;
    m_statusType = statusType;
    QEVButton* mark = msgStatusButton();
    switch (statusType) {
    case SendStatusType::Failed:
        mark->setImage(image("Msg_send_status_failed.png"));
        break;
    case SendStatusType::GroupSent:
        mark->setImage(image("Msg_send_status_success.png"));
        break;
    default:
        // Clears the earlier picture, so a failed mark does not linger when the state moves on,
        // for example after a resend.
        mark->setImage(QPixmap());
        break;
    }
    mark->setVisible(statusType != SendStatusType::Hidden);
}

void QEVChatMessageView::setQReplyType(qint64 qReplyType)
{
    if (qReplyType == m_qReplyType)
        return;
    m_qReplyType = qReplyType;
    // Taken directly from the member, so quickReplyButton() must have run before the state first
    // changes. applyLayout() sees to that for received rows.
    QEVButton* button = m_quickReplyButton;
    QEVImageView* badge = replyStatusImageView();
    // Button and badge exclude each other: showing an answer always removes the means to give one.
    const auto showBadge = [&](const char* name) {
        badge->setImage(image(name));
        badge->show();
        button->hide();
    };
    switch (qReplyType) {
    case QuickReplyState::Hidden:
        button->hide();
        badge->hide();
        break;
    case QuickReplyState::CanReply:
        button->setImage(image("Msg_quick_reply_btn.png"));
        button->setImage(image("Msg_quick_reply_btn_pressed.png"), QEVButton::State::Highlighted);
        badge->hide();
        button->show();
        break;
    case QuickReplyState::RepliedReceived:
        // The picture numbers do not follow the order of the cases: RepliedReceived uses 3 and
        // RepliedThanksForHardWork uses 1.
        showBadge("Reply_type_3.png");
        break;
    case QuickReplyState::RepliedThanksForCare:
        showBadge("Reply_type_2.png");
        break;
    case QuickReplyState::RepliedThanksForHardWork:
        showBadge("Reply_type_1.png");
        break;
    default:
        break;
    }
}

// Touches ------------------------------------------------------------------------------------

void QEVChatMessageView::setBgBubbleImageViewHighlighted(bool highlighted)
{
    // whenSharedMenuHiden() also calls this on news rows, where the getter below would otherwise
    // make a bubble that does not belong there.
    if (!MessageViewStyle::isBubble(style()))
        return;
    m_highlighted = highlighted;
    if (MessageViewStyle::isReceived(style()))
        bgBubbleImageView()->setImage(
            image(highlighted ? "MessageBubbleInBgHL" : "MessageBubbleInBg"), 17, 10);
    else
        bgBubbleImageView()->setImage(
            image(highlighted ? "MessageBubbleOutBgHL" : "MessageBubbleOutBg"), 7, 10);
}

void QEVChatMessageView::bubbleTouchDown()
{
    // A range test on the style numbers, so it depends on PictureIn through VoiceOut staying
    // contiguous. Styles outside it show no highlight on a plain press, only when showMenu() sets
    // it.
    if (style() >= MessageViewStyle::PictureIn && style() <= MessageViewStyle::VoiceOut)
        setBgBubbleImageViewHighlighted(true);
}

void QEVChatMessageView::bubbleTouchUpInside()
{
    // Cleared before the action, so the bubble is already back to normal when the owner opens a
    // picture or the long text.
    setBgBubbleImageViewHighlighted(false);
    switch (style()) {
    case MessageViewStyle::VoiceIn:
    case MessageViewStyle::VoiceOut:
        contentVoiceView()->togglePlayOrStop();
        break;
    case MessageViewStyle::PictureIn:
    case MessageViewStyle::PictureOut:
        Q_EMIT didClicekWithImageView(this, contentImageView());
        break;
    case MessageViewStyle::TextIn:
    case MessageViewStyle::TextOut:
        // A tap on a text that is shown in full does nothing, as there is no more to open.
        if (m_layout->textIsCut)
            Q_EMIT didClickLongText(this);
        break;
    default:
        break;
    }
}

void QEVChatMessageView::showMenu()
{
    setBgBubbleImageViewHighlighted(true);
    // The release that ends the press is no tap of the bubble.
    bgBubbleButton()->setDown(false);
    // The menu is aimed at the bubble button even when the long press began on the text label, so
    // it points at the whole bubble. The highlight set above stays until the menu hides.
    Q_EMIT showMenuFormView(this, bgBubbleButton(), style());
}

void QEVChatMessageView::whenSharedMenuHiden()
{
    setBgBubbleImageViewHighlighted(false);
    // Tests the member instead of calling newsMaskView(), which would make a mask in each row that
    // has none.
    if (m_newsMaskView)
        m_newsMaskView->hide();
}

void QEVChatMessageView::goUser()
{
    Q_EMIT didGoUserPage(m_message->mSenderId);
}

void QEVChatMessageView::linkSelected(const QString& url)
{
    // The link text is sorted into a web address or a phone number, each with its own signal. Any
    // other kind is ignored.
    const QEVLinkTarget target = Utils::linkTargetFromText(url);
    if (target.kind == QEVLinkTarget::Kind::Url)
        Q_EMIT didclickedWithHttp(this, target.value);
    else if (target.kind == QEVLinkTarget::Kind::Tel)
        Q_EMIT didclickedWithTel(this, target.value);
}

// Sheets -------------------------------------------------------------------------------------

void QEVChatMessageView::doCheckMsgStatus()
{
    // The message as it is now: an acceptance that came late is never offered for sending again.
    checkMessageSendStatus();
    // Acts on the state just refreshed, not the one the user saw when tapping. If the message has
    // gone through in the meantime, the Failed branch is not taken and no resend sheet opens.
    switch (m_statusType) {
    case SendStatusType::GroupSent:
        Q_EMIT didCheckMessageStatusGroupMessage(this);
        break;
    case SendStatusType::Failed: {
        auto* sheet = new QEVActionSheet(QStringLiteral("重新发送"), QStringLiteral("取消"),
                                         QString(), {QStringLiteral("确定")});
        sheet->setTag(kResendSheetTag);
        // The sheet lives in the key window and not in the row, so the row may be deleted while it
        // is open. The guarded pointer then turns the answer into nothing.
        QPointer<QEVChatMessageView> self = this;
        sheet->showInView(QEVWindow::keyWindow(), [self, sheet](int index) {
            if (self)
                self->actionSheetDidDismiss(sheet, index);
        });
        break;
    }
    default:
        break;
    }
}

void QEVChatMessageView::doQuickReplyMessage()
{
    // The state may have changed since the button was drawn, and a message already answered must
    // not be answered again.
    if (m_qReplyType != QuickReplyState::CanReply)
        return;
    auto* sheet = new QEVActionSheet(QStringLiteral("快速回复"), QStringLiteral("取消"), QString(),
                                     quickReplyTexts());
    sheet->setTag(kQuickReplySheetTag);
    QPointer<QEVChatMessageView> self = this;
    sheet->showInView(QEVWindow::keyWindow(), [self, sheet](int index) {
        if (self)
            self->actionSheetDidDismiss(sheet, index);
    });
}

// Both sheets end here and are told apart by their tag. Cancelling is sorted out first, so the
// indexes below stand for real choices.
void QEVChatMessageView::actionSheetDidDismiss(QEVActionSheet* sheet, int buttonIndex)
{
    if (buttonIndex == sheet->cancelButtonIndex())
        return;
    if (sheet->tag() == kResendSheetTag) {
        if (buttonIndex == 0)
            Q_EMIT didReSendMessage(this);
    } else if (sheet->tag() == kQuickReplySheetTag) {
        // The sheet was built from the same list, so the index finds the text the user tapped. An
        // index outside the list would give an empty text.
        const QString text = quickReplyTexts().value(buttonIndex);
        // Maps the choice to a state by offset: index 0 gives RepliedReceived, index 2 the state
        // two above it. The order of quickReplyTexts() must therefore match the order of the
        // replied states, or the badge would show a different answer from the one sent.
        setQReplyType(buttonIndex + QuickReplyState::RepliedReceived);
        Q_EMIT didQuickReplyMessageWithContent(this, text);
    }
}
