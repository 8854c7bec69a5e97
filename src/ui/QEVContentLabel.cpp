/*
 * Shows a text through an inner label that lies over a highlight view and under a mask button, all
 * three kept at the widget's full size. A new text passes through Utils::markedLinkText on its way
 * to the inner label, while colour, alignment, line limit and spacing are kept by that label
 * alone. Its long presses and link taps come back as signals of this widget. While the mask is on,
 * it takes the touches before they reach the label.
 */
#include "ui/QEVContentLabel.h"

#include "foundation/Utils.h"
#include "ui/QEVButton.h"
#include "ui/QEVHighlightView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"

#include <QMouseEvent>

// Siblings stack in the order they are created, so the grey lies behind the text and the mask in
// front of it.
QEVContentLabel::QEVContentLabel(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_bgView(new QEVHighlightView(this))
    , m_label(new QEVMessageLable(QRect(QPoint(0, 0), frame.size()), this))
    , m_maskButton(new QEVButton(this))
{
    setGeometry(frame);
    m_label->setLineSpacing(kDefaultLineSpacing);
    m_label->setLinkColor(linkColor());
    m_label->installEventFilter(this);
    setEnableMaskButton(false);
    connect(m_label, &QEVMessageLable::didLongPressLabel, this, [this] {
        m_bgView->setHighlighted(true);
        Q_EMIT didLongPressLabel(this);
    });
    connect(m_label, &QEVMessageLable::didSelectLinkWithURL, this,
            [this](QEVMessageLable*, const QString& url) { Q_EMIT didSelectLinkWithURL(this, url); });
    connect(m_maskButton, &QEVButton::clicked, this, [this] { Q_EMIT didClickedLabel(this); });
    // The menu controller is shared, so the highlight also drops when a menu opened from elsewhere
    // hides.
    connect(QEVMenuController::sharedMenuController(), &QEVMenuController::didHideMenu, this,
            [this] { m_bgView->setHighlighted(false); });
}

QEVContentLabel::~QEVContentLabel() = default;

bool QEVContentLabel::isHighlighted() const
{
    return m_bgView->isHighlighted();
}

void QEVContentLabel::setText(const QString& text)
{
    // The comparison uses the text before markup, so repeated calls skip both marking up and
    // laying out.
    if (text == m_text)
        return;
    m_text = text;
    m_label->setMarkedText(Utils::markedLinkText(text));
}

QColor QEVContentLabel::textColor() const
{
    return m_label->textColor();
}

void QEVContentLabel::setTextColor(const QColor& color)
{
    m_label->setTextColor(color);
}

Qt::Alignment QEVContentLabel::textAlignment() const
{
    return m_label->textAlignment();
}

void QEVContentLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_label->setTextAlignment(alignment);
}

int QEVContentLabel::numberOfLines() const
{
    return m_label->numberOfLines();
}

void QEVContentLabel::setNumberOfLines(int lines)
{
    m_label->setNumberOfLines(lines);
}

qreal QEVContentLabel::lineSpacing() const
{
    return m_label->lineSpacing();
}

void QEVContentLabel::setLineSpacing(qreal spacing)
{
    m_label->setLineSpacing(spacing);
}

// No field keeps the switch: the button's own enabled state is its only record.
bool QEVContentLabel::enableMaskButton() const
{
    return m_maskButton->isEnabled();
}

void QEVContentLabel::setEnableMaskButton(bool enabled)
{
    m_maskButton->setEnabled(enabled);
    // A disabled button would still swallow the touches meant for the links below it.
    m_maskButton->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

// Text, font and spacing come from the inner label, so a size measured before a new text or
// setLineSpacing() is out of date.
QEVTextBlockSize QEVContentLabel::getSize(const QSizeF& constrained) const
{
    const QString shown = m_label->shownText();
    if (shown.isEmpty())
        return {QSizeF(0, 0), 1};
    return QEVTextMeasurer::instance().textBlockSize(shown, m_label->font(), m_label->lineSpacing(),
                                                     constrained);
}

void QEVContentLabel::resizeEvent(QResizeEvent*)
{
    const QRect bounds = rect();
    m_bgView->setGeometry(bounds);
    m_label->setGeometry(bounds);
    m_maskButton->setGeometry(bounds);
}

void QEVContentLabel::mousePressEvent(QMouseEvent* event)
{
    m_bgView->setHighlighted(false);
    // An ignored press travels on to the parent widget, so a host can still handle touches that
    // begin on the text.
    event->ignore();
}

bool QEVContentLabel::eventFilter(QObject* watched, QEvent* event)
{
    // The inner label keeps presses on links to itself; a new touch clears the highlight all
    // the same.
    if (watched == m_label && event->type() == QEvent::MouseButtonPress)
        m_bgView->setHighlighted(false);
    // The filter only watches: the press still reaches the inner label, which needs it for links
    // and long presses.
    return QWidget::eventFilter(watched, event);
}
