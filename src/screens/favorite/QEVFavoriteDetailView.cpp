/*
 * Turns one favourite into a chat-like bubble by computing a layout first and then building and
 * placing widgets from it. The constructor chooses the content widgets by the layout's type,
 * applyLayout copies the frames to them, and only a picture goes on to loadPicture, whose result
 * may bring a second layout through relayoutPicture. The computed m_layout is shared by all these
 * steps and by the tap handlers, which turn clicks into signals for the owner or toggle the voice.
 * A favourite laid out with height 0 gets no child widgets at all, so their pointers stay null.
 */
#include "screens/favorite/QEVFavoriteDetailView.h"

#include "entity/QEVFavorite.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVVoiceView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVMessageTimeLabel.h"
#include "ui/QEVStretchImageView.h"

#include <QLabel>
#include <QPointer>

using namespace QEVFavoriteDetailMetrics;

namespace {

// The frame number goes into the file name after a fixed 0, so i = 1 to 3 gives names ending in
// 01, 02 and 03. The list therefore has three entries, which lets the constructor call last() on
// it.
QList<QPixmap> voiceFrames(bool own)
{
    const QString pattern = own ? QStringLiteral("MessageVoiceOutPlayFrame0%1.png")
                                : QStringLiteral("MessageVoiceInPlayFrame0%1.png");
    QList<QPixmap> frames;
    for (int i = 1; i <= 3; ++i)
        frames << QEVImages::named(pattern.arg(i));
    return frames;
}

} // namespace

// The favourite is copied to the heap and kept, because a thumbnail can arrive long after the
// caller's object is gone and relayoutPicture needs the whole favourite again.
QEVFavoriteDetailView::QEVFavoriteDetailView(const QEVFavorite& favorite, QWidget* parent)
    : QWidget(parent)
    , m_favorite(std::make_shared<const QEVFavorite>(favorite))
{
    setAttribute(Qt::WA_NoSystemBackground);
    const QEVChatMessageLayoutEnvironment environment = QEVChatMessageLayoutEnvironment::current();
    // The width is fixed here from the screen. applyLayout later passes width() back to resize()
    // and changes only the height.
    setGeometry(0, 0, int(environment.screenWidth), 0);
    m_layout = layoutFavoriteDetail(favorite, environment, QEVMessageTimeLabel::kHeight);
    // Nothing to show: the view keeps height 0. The return must come before applyLayout, which
    // uses the avatar and the bubble without a null check.
    if (m_layout.height <= 0)
        return;

    // Made in the order they lie: the pill, the avatar, the bubble, then what it holds.
    m_timeLabel = new QEVMessageTimeLabel(QRect(132, 8, 20, 20), this);
    m_avatarImageView = new QEVImageView(this);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_avatarImageView->setCornerRadius(4);
    const QEVFavoriteAvatar avatar =
        favoriteAvatar(favorite, environment, QEVSetting::sharedSetting()->avatarURL());
    QEVImageLoader::shared()->setImage(m_avatarImageView, avatar.url,
                                       QEVImages::named(avatar.placeholder));
    m_bgBubbleImageView = new QEVStretchImageView(this);
    if (m_layout.own)
        m_bgBubbleImageView->setImage(QEVImages::named(QStringLiteral("MessageBubbleOutBg")), 7, 10);
    else
        m_bgBubbleImageView->setImage(QEVImages::named(QStringLiteral("MessageBubbleInBg")), 17, 10);

    // The default branch takes each kind with a positive height that is neither a picture nor a
    // voice, so plain text and links share one label and differ only in who takes the taps.
    switch (FavoriteType(m_layout.type)) {
    case FavoriteType::Image:
        m_contentImageView = new QEVImageView(this);
        m_contentImageView->setContentMode(QEVImageView::ContentMode::ScaleToFill);
        m_contentImageView->setCornerRadius(5);
        break;
    case FavoriteType::Voice: {
        m_contentVoiceView = new QEVVoiceView(this);
        const QList<QPixmap> frames = voiceFrames(m_layout.own);
        m_contentVoiceView->setAnimationImages(frames);
        // The still image is the last of the three frames, the one numbered 03.
        m_contentVoiceView->setNormalImage(frames.last());
        m_voiceLengthLabel = new QLabel(this);
        m_voiceLengthLabel->setFont(QEVAppStyle::systemFont(kVoiceLengthFontSize));
        m_voiceLengthLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        m_voiceLengthLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    default:
        m_contentLabel = new QEVMessageLable(QRect(0, 0, 20, 0), this);
        m_contentLabel->setFont(QEVAppStyle::systemFont(kTextFontSize));
        m_contentLabel->setTextColor(Qt::black);
        // A link bubble acts as one link: the text takes no touches of its own.
        if (m_layout.isLink())
            m_contentLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        else
            connect(m_contentLabel, &QEVMessageLable::didSelectLinkWithURL, this,
                    [this](QEVMessageLable*, const QString& url) {
                        messageLabelDidSelectLinkWithURL(url);
                    });
    }
    // Plain text gets no button, since one lying over the label would swallow the clicks meant for
    // the links inside the text.
    if (m_contentImageView || m_contentVoiceView || m_layout.isLink()) {
        m_tapButton = new QEVButton(this);
        connect(m_tapButton, &QEVButton::clicked, this, [this] {
            if (m_contentImageView)
                tapImageView();
            else if (m_contentVoiceView)
                tapVoiceView();
            else
                tapLink();
        });
    }

    // Only y is set here, to 16; x is read back from the label after the date is set, so its
    // horizontal place stays as the label has it.
    m_timeLabel->setDate(favorite.time);
    m_timeLabel->move(m_timeLabel->x(), int(kPillTop));
    m_timeLabel->show();
    applyLayout();
    // Runs after applyLayout, so the picture view has its loading frame before an image is put
    // into it.
    if (m_contentImageView)
        loadPicture();
    if (m_contentVoiceView && !m_layout.url.isEmpty())
        m_contentVoiceView->setSoundURL(QUrl(m_layout.url));
}

QEVFavoriteDetailView::~QEVFavoriteDetailView() = default;

// Puts m_layout on the widgets and can be repeated after each new layout. Positions are rounded by
// toRect, while the view's height is cut to a whole number, so 120.6 becomes 120.
void QEVFavoriteDetailView::applyLayout()
{
    resize(width(), int(m_layout.height));
    m_avatarImageView->setGeometry(m_layout.avatar.toRect());
    m_bgBubbleImageView->setGeometry(m_layout.bubble.toRect());
    if (m_contentLabel) {
        m_contentLabel->setGeometry(m_layout.textFrame.toRect());
        m_contentLabel->setText(m_layout.text);
    }
    if (m_contentImageView)
        m_contentImageView->setGeometry(m_layout.pictureFrame.toRect());
    if (m_contentVoiceView) {
        // The voice view is only moved and keeps its own size; the length label takes its full
        // frame.
        m_contentVoiceView->move(m_layout.voiceFrame.topLeft().toPoint());
        m_voiceLengthLabel->setText(m_layout.voiceLengthText);
        m_voiceLengthLabel->setGeometry(m_layout.voiceLengthFrame.toRect());
    }
    // For a picture the button covers just the picture frame, for a voice or a link the whole
    // bubble. It is raised so that it lies above the content and gets the click first.
    if (m_tapButton) {
        m_tapButton->setGeometry(m_contentImageView ? m_layout.pictureFrame.toRect()
                                                    : m_layout.bubble.toRect());
        m_tapButton->raise();
    }
}

// Shows the placeholder and asks for the thumbnail. The outcome comes back as a size, which
// relayoutPicture compares with the one the current layout was made for.
void QEVFavoriteDetailView::loadPicture()
{
    const QPixmap placeholder = QEVImages::named(QStringLiteral("Thumb_Placeholder"));
    // A thumbnail that gave nothing lately is not asked for again.
    if (m_layout.pictureLoaded && m_layout.loadedPictureSize.isEmpty()) {
        // The layout was already made for a failed load, so the placeholder fits its frames and no
        // new layout is needed.
        m_contentImageView->setImage(placeholder);
        return;
    }
    QPointer<QEVFavoriteDetailView> self = this;
    QEVImageLoader::Request request;
    // The view may be destroyed while the load runs, hence the guarded pointer, tested both here
    // and when the queued call runs. Queuing also keeps the new layout out of the constructor:
    // even a completion called at once emits didRelayoutView only after the owner had time to
    // connect to it.
    request.completed = [self](const QPixmap& loaded) {
        // The size is in layout units, not pixels: a 200 by 100 pixmap with ratio 2 counts as 100
        // by 50. A null pixmap becomes (0, 0), the layout's value for a load that gave nothing.
        const QSizeF size = loaded.isNull() ? QSizeF(0, 0) : loaded.deviceIndependentSize();
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, size] { if (self) self->relayoutPicture(size); },
                Qt::QueuedConnection);
    };
    QEVImageLoader::shared()->setImage(m_contentImageView, QUrl(m_layout.pictureAddress),
                                       placeholder, request);
}

void QEVFavoriteDetailView::relayoutPicture(const QSizeF& loaded)
{
    // Laid out for this size already (the thumbnail was at hand): nothing moves.
    if (m_layout.pictureLoaded && m_layout.loadedPictureSize == loaded)
        return;
    // The environment is read afresh, but the pill height is the constructor's, so the top of the
    // bubble does not shift for that reason.
    m_layout = layoutFavoriteDetail(*m_favorite, QEVChatMessageLayoutEnvironment::current(),
                                    QEVMessageTimeLabel::kHeight, loaded);
    applyLayout();
    // Emitted last, so that a listener reading height() already gets the new one.
    Q_EMIT didRelayoutView(this);
}

// The label hands over raw link text, and the parsed kind decides which signal carries the value
// on.
void QEVFavoriteDetailView::messageLabelDidSelectLinkWithURL(const QString& url)
{
    const QEVLinkTarget target = Utils::linkTargetFromText(url);
    if (target.kind == QEVLinkTarget::Kind::Url)
        Q_EMIT didSelectLinkWithURL(this, target.value);
    else if (target.kind == QEVLinkTarget::Kind::Tel)
        Q_EMIT didSelectNumberWithTel(this, target.value);
}

void QEVFavoriteDetailView::tapImageView()
{
    if (m_contentImageView && m_layout.type == qint8(FavoriteType::Image))
        Q_EMIT didSelectImageView(this, m_contentImageView);
}

void QEVFavoriteDetailView::tapVoiceView()
{
    if (m_contentVoiceView)
        m_contentVoiceView->togglePlayOrStop();
}

// The last argument is true only for the Link type. Another type that counts as a link sends
// false.
void QEVFavoriteDetailView::tapLink()
{
    if (m_layout.isLink())
        Q_EMIT didSelectShareURL(this, m_layout.url, m_layout.type == qint8(FavoriteType::Link));
}
