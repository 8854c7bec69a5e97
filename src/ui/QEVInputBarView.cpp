/*
 * Builds the children of an input bar for its type and moves them when the bar is resized. Every
 * child that should follow a resize has an entry in m_stretches with its frame at the base size,
 * which is the screen's width at construction by kHeight. resizeEvent computes from these entries
 * and not from the current geometry, so repeated resizes do not add up rounding errors. A new
 * child must be recorded there too, or it stays where it was put.
 */
#include "ui/QEVInputBarView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImages.h"
#include "ui/QEVStretchImageView.h"
#include "ui/QEVWindow.h"

namespace {

// The view lets mouse events through; an invalid colour leaves it without a fill of its own.
QWidget* plainView(QWidget* parent, const QColor& color)
{
    auto* view = new QWidget(parent);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (color.isValid()) {
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, color);
        view->setPalette(palette);
    }
    return view;
}

QEVButton* imageButton(QWidget* parent, const QString& imageName)
{
    auto* button = new QEVButton(parent);
    button->setImage(QEVImages::named(imageName));
    return button;
}

} // namespace

QEVInputBarView::QEVInputBarView(qint64 type, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
    , m_baseWidth(QEVWindow::screenSize().width())
{
    setGeometry(QRectF(0, 0, m_baseWidth, kHeight).toRect());
    if (type == Chat)
        loadChatInputType();
    else if (type == Comment)
        loadCommentType();
}

void QEVInputBarView::place(QWidget* view, const QRectF& frame, bool flexibleWidth,
                            bool flexibleHeight)
{
    view->setGeometry(frame.toRect());
    // The frame is kept unrounded, so half points such as 8.5 survive for later resizes.
    m_stretches.append({view, frame, flexibleWidth, flexibleHeight});
}

void QEVInputBarView::loadField(qreal left, const QColor& background)
{
    const qreal w = m_baseWidth;
    // The background is made first because later siblings are stacked above it.
    place(plainView(this, background), QRectF(0, 0, w, kHeight), true, true);
    m_entryImageView = new QEVStretchImageView(this);
    m_entryImageView->setImageStretchedFromMiddle(
        QEVImages::named(QStringLiteral("MessageEntryInputField")));
    // The right edge falls at w - 10 whatever the left is: with w = 320 and left = 90 the field is
    // 220 wide.
    place(m_entryImageView, QRectF(left, 8.5, w - left - 10, 35), true, true);
    // The text field scrolls inside a clipping box of one line's height.
    QWidget* container = plainView(this, QColor());
    // Mouse transparency also covers a widget's children, so it is taken back here or the text
    // field would get no presses.
    container->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    place(container, QRectF(left, 11, w - left - 10, 26), true, true);
    m_textView = new QEVGrowingTextView(container);
    m_textView->setFont(QEVAppStyle::systemFont(14));
    m_textView->setContentInset(QMarginsF(0, 0, 6, 0));
    m_textView->setReturnKeyType(QEVGrowingTextView::ReturnKeyType::Send);
    m_textView->setMaxNumberOfLines(kMaxLines);
    // These coordinates are relative to the container, not the bar. The width ends at the
    // container's right edge, 5 being lost on the left.
    m_textView->setGeometry(QRectF(5, -2, w - left - 15, 26).toRect());
    // The height is not flexible, as resizeEvent takes it from the field itself.
    m_stretches.append({m_textView, QRectF(m_textView->geometry()), true, false});
}

void QEVInputBarView::loadChatInputType()
{
    loadField(90, Qt::white);
    // These calls are made for their side effect: the first call of each creates its button.
    leftOperButton();
    voiceInputButton();
    rightOperButton();
}

void QEVInputBarView::loadCommentType()
{
    loadField(10, QColor(235, 235, 235));
}

QEVButton* QEVInputBarView::leftOperButton()
{
    if (!m_leftOperButton) {
        m_leftOperButton = imageButton(this, QStringLiteral("ToolViewInputVoice"));
        place(m_leftOperButton, QRectF(5, 7.5, 35, 35), false, false);
    }
    return m_leftOperButton;
}

QEVButton* QEVInputBarView::voiceInputButton()
{
    if (!m_voiceInputButton) {
        auto* button = new QEVButton(this);
        // It starts hidden since it covers the same stretch of the bar as the text field; the
        // owner shows it.
        button->hide();
        button->setText(QStringLiteral("按住 录音"));
        button->setFont(QEVAppStyle::boldSystemFont(15));
        button->setTitleColor(Qt::white);
        const QPixmap normal = QEVImages::named(QStringLiteral("VoiceButtonBg"));
        const QPixmap highlighted = QEVImages::named(QStringLiteral("VoiceButtonBgHL"));
        button->setBackgroundImage(normal, QEVButton::State::Normal, normal.width() / 2,
                                   normal.height() / 2);
        button->setBackgroundImage(highlighted, QEVButton::State::Highlighted,
                                   highlighted.width() / 2, highlighted.height() / 2);
        m_voiceInputButton = button;
        // The 110 is the left offset of 95 plus a right margin of 15.
        place(button, QRectF(95, 10, m_baseWidth - 110, 30), true, false);
    }
    return m_voiceInputButton;
}

QEVButton* QEVInputBarView::rightOperButton()
{
    if (!m_rightOperButton) {
        m_rightOperButton = imageButton(this, QStringLiteral("ToolViewInputOther"));
        place(m_rightOperButton, QRectF(50, 7.5, 35, 35), false, false);
    }
    return m_rightOperButton;
}

void QEVInputBarView::resizeEvent(QResizeEvent*)
{
    // Growth is measured from the base size: a bar 70 high gives dh = 20, so the 26-high text
    // container becomes 46, while the mode and more buttons keep their size and their distance
    // from the top.
    const qreal dw = width() - m_baseWidth;
    const qreal dh = height() - kHeight;
    for (const Stretch& stretch : std::as_const(m_stretches)) {
        QRectF frame = stretch.frame;
        if (stretch.flexibleWidth)
            frame.setWidth(frame.width() + dw);
        if (stretch.flexibleHeight)
            frame.setHeight(frame.height() + dh);
        if (stretch.view == m_textView)
            frame.setHeight(m_textView->height()); // the field keeps the height it grew to
        stretch.view->setGeometry(frame.toRect());
    }
}
