/*
 * Draws the voice recording overlay and switches its parts by state. The constructor builds every
 * part once at fixed places around a centred panel, and setState then decides which are visible
 * and what the control button says. The overlay neither records nor plays: its buttons only emit
 * signals, and the owner answers by calling setState again. Order matters for the texts:
 * setVoiceLength belongs before the state that shows a finished recording, setLength after the
 * state that counts seconds.
 */
#include "screens/message/QEVVoiceStatusView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr qreal kPanelWidth = 220;
constexpr qreal kPanelHeight = 150;
constexpr qreal kButtonHeight = 38.5;

// A style sheet without a selector also reaches child widgets, so the two plates made here stay
// without children and the labels and buttons are their siblings.
QWidget* plainView(QWidget* parent, const QRectF& frame, const QString& style)
{
    auto* view = new QWidget(parent);
    view->setGeometry(frame.toRect());
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(style);
    return view;
}

void addWhiteShadow(QWidget* view)
{
    // A widget has one graphics effect at a time and owns it; setting this one would replace an
    // earlier one. Blur radius 0 makes the shadow a sharp copy, one point right and down.
    auto* shadow = new QGraphicsDropShadowEffect(view);
    shadow->setColor(Qt::white);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    view->setGraphicsEffect(shadow);
}

QLabel* shadowLabel(QWidget* parent, const QRectF& frame, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setGeometry(frame.toRect());
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    addWhiteShadow(label);
    // Hidden explicitly, because Qt shows a parent's children along with it unless they were
    // hidden by name; without this each part would appear with the overlay whatever the state.
    label->hide();
    return label;
}

QEVButton* panelButton(QWidget* parent, const QRectF& frame, const QString& title,
                       const char* background, const char* highlighted)
{
    auto* button = new QEVButton(parent);
    button->setGeometry(frame.toRect());
    button->setBackgroundImage(QEVImages::named(QString::fromLatin1(background)));
    button->setBackgroundImage(QEVImages::named(QString::fromLatin1(highlighted)),
                               QEVButton::State::Highlighted);
    button->setText(title);
    button->setFont(QEVAppStyle::systemFont(17));
    button->setTitleColor(Qt::black);
    button->setTitleShadow(Qt::white, QPointF(1, 1));
    button->hide();
    return button;
}

QEVImageView* pictureView(QWidget* parent, const QRectF& frame, const char* name)
{
    auto* view = new QEVImageView(parent);
    view->setGeometry(frame.toRect());
    view->setContentMode(QEVImageView::ContentMode::ScaleToFill);
    // A null name leaves the view without a picture, as for the meter, whose picture comes from
    // setMeters.
    if (name)
        view->setImage(QEVImages::named(QString::fromLatin1(name)));
    view->hide();
    return view;
}

} // namespace

QEVVoiceStatusView::QEVVoiceStatusView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // In a 320 by 480 frame the panel starts at (50, 165) and its buttons at 165 + 150 - 38.5 =
    // 276.5. The places are worked out once here, so a later resize of the overlay does not move
    // them.
    const qreal px = (frame.width() - kPanelWidth) / 2;
    const qreal py = (frame.height() - kPanelHeight) / 2;
    // Later siblings are drawn over earlier ones, so the dimmed background comes first, the panel
    // second and the parts after them.
    plainView(this, QRectF(0, 0, frame.width(), frame.height()),
              QStringLiteral("background: rgba(0, 0, 0, 178);"));
    plainView(this, QRectF(px, py, kPanelWidth, kPanelHeight),
              QStringLiteral("background: rgb(211, 211, 211); border-radius: 10px;"));
    m_timeLabel = shadowLabel(this, QRectF(px, py + 5, kPanelWidth, 15), QEVAppStyle::systemFont(13));
    m_controlButton = new QEVButton(this);
    m_controlButton->setGeometry(QRectF(px + 90, py + 30, 40, 40).toRect());
    m_controlButton->hide();
    connect(m_controlButton, &QEVButton::clicked, this, &QEVVoiceStatusView::toggleAction);
    m_controlLabel =
        shadowLabel(this, QRectF(px + 90, py + 80, 40, 20), QEVAppStyle::boldSystemFont(14));
    const qreal buttonTop = py + kPanelHeight - kButtonHeight;
    m_cancelButton = panelButton(this, QRectF(px, buttonTop, 110, kButtonHeight),
                                 QStringLiteral("取消"), "record_view_left_bt.png",
                                 "record_view_left_bt_HL.png");
    // Signal joined to signal: cancel and send are passed on in whatever state the overlay is,
    // with no change of state here.
    connect(m_cancelButton, &QEVButton::clicked, this, &QEVVoiceStatusView::doCancel);
    m_sendButton = panelButton(this, QRectF(px + 110, buttonTop, 110, kButtonHeight),
                               QStringLiteral("发送"), "record_view_right_bt.png",
                               "record_view_right_bt_HL.png");
    connect(m_sendButton, &QEVButton::clicked, this, &QEVVoiceStatusView::doSend);
    m_modelView = pictureView(this, QRectF(px + 85, py + 25, 36, 99), "RecordingBkg.png");
    m_cancelView = pictureView(this, QRectF(px + 60, py + 25, 100, 100), "RecordCancel.png");
    m_metersView = pictureView(this, QRectF(px + 131, py + 63, 18, 61), nullptr);
    m_statusLabel =
        shadowLabel(this, QRectF(px, py + 130, kPanelWidth, 15), QEVAppStyle::systemFont(13));
    QWidget::hide();
}

// Each known state hides what the others may have left visible and shows its own parts, so states
// can follow each other in any order. A value outside the list is stored, but the parts and the
// overlay's visibility stay as they were.
void QEVVoiceStatusView::setState(qint64 state)
{
    m_state = state;
    const auto show = [](std::initializer_list<QWidget*> views, bool shown) {
        for (QWidget* view : views)
            view->setVisible(shown);
    };
    const auto control = [this](const char* normal, const char* highlighted, const char* title) {
        m_controlButton->setImage(QEVImages::named(QString::fromLatin1(normal)));
        m_controlButton->setImage(QEVImages::named(QString::fromLatin1(highlighted)),
                                  QEVButton::State::Highlighted);
        // The title is Chinese text in a plain char literal and needs UTF-8 decoding; the file
        // names are ASCII, for which Latin-1 is enough.
        m_controlLabel->setText(QString::fromUtf8(title));
    };
    switch (state) {
    case VoiceStatusViewState::Hidden:
        show({m_timeLabel, m_controlButton, m_controlLabel, m_cancelButton, m_sendButton,
              m_modelView, m_metersView, m_cancelView, m_statusLabel},
             false);
        m_statusLabel->setText(QString());
        break;
    case VoiceStatusViewState::Recording:
        // The cancel picture is in this list because a finger sliding back down returns here from
        // CancelArmed.
        show({m_controlButton, m_controlLabel, m_cancelButton, m_sendButton, m_cancelView}, false);
        show({m_timeLabel, m_modelView, m_metersView, m_statusLabel}, true);
        m_statusLabel->setText(QStringLiteral("手指上滑，取消发送"));
        break;
    case VoiceStatusViewState::Recorded:
    case VoiceStatusViewState::PlayStopped:
    case VoiceStatusViewState::ReachedMax:
        // The length is read only at this moment: with 12 stored the label says "录音时长:12秒", and a
        // later setVoiceLength shows only after the next setState. PlayStopped comes here too, so
        // the total replaces the playing seconds.
        m_timeLabel->setText(QStringLiteral("录音时长:%1秒").arg(m_voiceLength));
        control("record_view_play_bt.png", "record_view_play_bt_HL.png", "试听");
        show({m_modelView, m_metersView, m_cancelView, m_statusLabel}, false);
        show({m_timeLabel, m_controlButton, m_controlLabel, m_cancelButton, m_sendButton}, true);
        break;
    case VoiceStatusViewState::Playing:
        // The time label keeps its last text until setLength is called in this state.
        control("record_view_stop_bt.png", "record_view_stop_bt_HL.png", "停止");
        show({m_modelView, m_metersView, m_cancelView, m_statusLabel}, false);
        show({m_timeLabel, m_controlButton, m_controlLabel, m_cancelButton, m_sendButton}, true);
        break;
    case VoiceStatusViewState::CancelArmed:
        show({m_timeLabel, m_controlButton, m_controlLabel, m_cancelButton, m_sendButton,
              m_modelView, m_metersView},
             false);
        show({m_cancelView, m_statusLabel}, true);
        m_statusLabel->setText(QStringLiteral("松开手指，取消发送"));
        break;
    default:
        return;
    }
    // Done after the parts are set, so the overlay appears with its new contents already in place.
    setVisible(state != VoiceStatusViewState::Hidden);
    if (isVisible())
        raise();
}

// The state picks the wording, so a call before setState, or in any other state, changes nothing.
void QEVVoiceStatusView::setLength(qint64 seconds)
{
    if (m_state == VoiceStatusViewState::Playing)
        m_timeLabel->setText(QStringLiteral("正在播放:%1秒").arg(seconds));
    else if (m_state == VoiceStatusViewState::Recording)
        m_timeLabel->setText(QStringLiteral("正在录音:%1秒").arg(seconds));
}

// 0.5 gives 3.5 and so level 3; 0.1 gives 0.7 and is lifted to 1; 1.5 gives 10.5 and is held at 7.
// The negated test also catches not-a-number, for which every comparison is false, before it could
// reach the cast to int.
int QEVVoiceStatusView::meterLevel(float meters)
{
    const float scaled = meters * kMeterLevels;
    // A level the picture list cannot show (below 0, past 1, not a number) takes its nearest end.
    if (!(scaled >= 1))
        return 1;
    return scaled > kMeterLevels ? kMeterLevels : int(scaled);
}

void QEVVoiceStatusView::setMeters(float meters)
{
    m_meterShown = meterLevel(meters);
    // Level 3 names "RecordingSignal003.png"; the two fixed zeros fit one-digit levels only.
    m_metersView->setImage(
        QEVImages::named(QStringLiteral("RecordingSignal00%1.png").arg(m_meterShown)));
}

// One button serves for play and stop, and the state decides which is meant. The state does not
// change here: the owner moves it on once playing has really begun or ended.
void QEVVoiceStatusView::toggleAction()
{
    switch (m_state) {
    case VoiceStatusViewState::Recorded:
    case VoiceStatusViewState::PlayStopped:
    case VoiceStatusViewState::ReachedMax:
        Q_EMIT doPlay();
        break;
    case VoiceStatusViewState::Playing:
        Q_EMIT doStopPlay();
        break;
    default:
        break;
    }
}

void QEVVoiceStatusView::mousePressEvent(QMouseEvent* event)
{
    // An ignored press would go on to the parent widget, so accepting it is what keeps it here.
    event->accept();
}
