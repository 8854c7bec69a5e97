/*
 * Draws the topic cards and turns mouse input on them into taps and long presses. A topic enters
 * through setTopic, which drops types other than the card's own and leaves icon and text to the
 * subclass's showTopic. The label wraps its text itself: shownLines breaks and cuts it afresh on
 * each paint, so width, font and text changes need no cache. A press, the long-press recognizer
 * and the release share two flags, so one gesture never counts as both a long press and a tap.
 */
#include "screens/forum/QEVTopicCardView.h"

#include "entity/QEVForumTopic.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// The platform's grey.
const QColor kCardTextColor(128, 128, 128);

} // namespace

// ---- The card's text

QEVTopicCardLabel::QEVTopicCardLabel(QWidget* parent)
    : QLabel(parent)
{
    // Mouse events pass through to the card, which handles the gestures for its whole area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(QEVAppStyle::systemFont(15));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, kCardTextColor);
    setPalette(palette);
}

void QEVTopicCardLabel::setMaximumLines(int lines)
{
    // Negative limits become 0, which means no limit.
    m_maximumLines = qMax(0, lines);
    update();
}

QStringList QEVTopicCardLabel::shownLines() const
{
    QStringList lines;
    const QString whole = text();
    // At least 1, so that a label not yet laid out still has a usable line width.
    const qreal width = qMax(1, this->width());
    const QFontMetricsF metrics(font());
    const QStringList paragraphs = whole.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs.at(p), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString part = paragraphs.at(p).mid(line.textStart(), line.textLength());
            // True on the last line the limit permits: with a limit of 2 and one line stored, 1 +
            // 1 == 2.
            const bool lastAllowed = m_maximumLines > 0 && lines.size() + 1 == m_maximumLines;
            const bool more = line.textStart() + line.textLength() < paragraphs.at(p).size()
                              || p + 1 < paragraphs.size();
            if (lastAllowed && more) {
                // The rest of the text on one line, cut at its tail.
                QString rest = paragraphs.at(p).mid(line.textStart());
                // Later paragraphs join with spaces because the last line cannot break again. With
                // a limit of 1, "a\nb" becomes "a b", and the ellipsis appears only if that is
                // wider than the label.
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs.at(q);
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                layout.endLayout();
                return lines;
            }
            lines.append(part.endsWith(QLatin1Char(' ')) ? part.trimmed() : part);
        }
        layout.endLayout();
    }
    return lines;
}

void QEVTopicCardLabel::paintEvent(QPaintEvent*)
{
    const QStringList lines = shownLines();
    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.height();
    const qreal textHeight = lines.size() * lineHeight;
    // As a label does, the text block is centred in the label's height.
    qreal y = qMax<qreal>(0, (height() - textHeight) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    for (const QString& line : lines) {
        // Lines starting below the label's bottom are skipped; one that starts inside it is still
        // drawn.
        if (y >= height())
            break;
        painter.drawText(QPointF(0, y + metrics.ascent()), line);
        y += lineHeight;
    }
}

// ---- The card

QSizeF QEVTopicCardView::linkCardSize(qreal screenWidth)
{
    return QSizeF(screenWidth - 70, 52);
}

QEVTopicCardView::QEVTopicCardView(const QRect& frame, QWidget* parent, bool tappable)
    : QWidget(parent)
    , m_icon(new QEVImageView(this))
    , m_label(new QEVTopicCardLabel(this))
    , m_tappable(tappable)
{
    setGeometry(frame);
    m_icon->setContentMode(QEVImageView::ContentMode::AspectFit);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* press = new QEVLongPressRecognizer(this);
    connect(press, &QEVLongPressRecognizer::pressBegan, this, [this] {
        // Set before reporting, so the release that ends this press is not taken for a tap.
        m_longPressed = true;
        reportLongPress();
    });
}

QEVTopicCardView::~QEVTopicCardView() = default;

void QEVTopicCardView::setTopic(const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!topic || topic->type != cardType())
        return;
    showTopic(*topic);
}

void QEVTopicCardView::setIconName(const QString& name)
{
    m_iconName = name;
    m_icon->setImage(QEVImages::named(name));
}

void QEVTopicCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void QEVTopicCardView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_longPressed = false;
    // Accepting keeps the press from going on to the parent widget and brings the matching release
    // here.
    event->accept();
}

void QEVTopicCardView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tapped = m_pressed && !m_longPressed && QEVTapRule::isTap(this, event);
    m_pressed = false;
    // The action runs last, after the press state is cleared, and no member is touched once it
    // returns.
    if (tapped && m_tappable && actionBlock)
        actionBlock();
}

QEVTopicLinkCardView::QEVTopicLinkCardView(const QRect& frame, QWidget* parent)
    : QEVTopicCardView(frame, parent, true)
{
    // On a screen 375 wide the card is 305 by 52 and the label 248 wide, spanning 52 to 300, which
    // leaves the same margin of 5 on the right as the icon has on the left.
    const QSizeF size = linkCardSize(QEVWindow::screenSize().width());
    resize(int(std::round(size.width())), int(size.height()));
    iconView()->setGeometry(5, 5, 42, 42);
    label()->setGeometry(52, 5, int(std::round(QEVWindow::screenSize().width() - 127.0)), 42);
    label()->setMaximumLines(2);
}
