/*
 * Turns a message into runs of plain and link text, lays them out as one QTextLayout per
 * newline-separated paragraph, and paints and hit-tests those same lines. New text goes through
 * showText() to rebuild(), which makes the paragraphs, then to relayout(), which wraps them to the
 * current width; the other setters enter at the step their value affects. Line positions are in
 * label coordinates. A press remembers the link under it, and the release reports that link if it
 * ends as a tap there.
 */
#include "ui/QEVMessageLable.h"

#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVTapRule.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {

const QColor kLinkColor(16, 94, 196);
constexpr QLatin1StringView kOpenTag("<a href=");
constexpr QLatin1StringView kCloseTag("</a>");

// Drops empty runs and joins neighbouring plain ones, so "a" and "b" become "ab". Links are never
// joined, which keeps two adjacent links separate even with the same address.
void append(QList<QEVMessageLable::Segment>& segments, const QString& text, const QString& link)
{
    if (text.isEmpty())
        return;
    if (!segments.isEmpty() && segments.last().link.isEmpty() && link.isEmpty())
        segments.last().text += text;
    else
        segments.append({text, link});
}

} // namespace

struct QEVMessageLable::Paragraph {
    // Start and length count characters within this paragraph, not in the whole text.
    struct Link {
        int start = 0;
        int length = 0;
        QString link;
    };
    QTextLayout layout;
    QList<Link> links;
    //! The width its lines were last wrapped to: a long text is not wrapped again for a resize
    //! that keeps it (the first showing of a label sized before its text was set).
    int wrappedWidth = -1;
};

QEVMessageLable::QEVMessageLable(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_linkColor(kLinkColor)
    , m_longPress(new QEVLongPressRecognizer(this))
{
    setGeometry(frame);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_longPress, &QEVLongPressRecognizer::pressBegan, this,
            [this] { Q_EMIT didLongPressLabel(this); });
}

QEVMessageLable::~QEVMessageLable() = default;

// Tags are located before any placeholder is turned back, so a "<" typed in a message cannot
// become a tag. For "see ", a link tag to URL:x around "x", then "!", open is 4, hrefEnd 17 and
// close 19, and the next round starts at 23 with the "!".
QList<QEVMessageLable::Segment> QEVMessageLable::parseMarkup(const QString& marked)
{
    QList<Segment> segments;
    qsizetype p = 0;
    while (p < marked.size()) {
        const qsizetype open = marked.indexOf(kOpenTag, p);
        const qsizetype hrefEnd = open < 0 ? -1 : marked.indexOf(QLatin1Char('>'), open);
        const qsizetype close = hrefEnd < 0 ? -1 : marked.indexOf(kCloseTag, hrefEnd);
        // A tag with any part missing ends the parse: the whole rest shows as plain text.
        if (close < 0) {
            append(segments, Utils::stringWithEscapeString(marked.mid(p)), {});
            break;
        }
        append(segments, Utils::stringWithEscapeString(marked.mid(p, open - p)), {});
        const qsizetype hrefStart = open + kOpenTag.size();
        const QString link = Utils::stringWithEscapeString(marked.mid(hrefStart, hrefEnd - hrefStart));
        append(segments, Utils::stringWithEscapeString(marked.mid(hrefEnd + 1, close - hrefEnd - 1)),
               link);
        p = close + kCloseTag.size();
    }
    return segments;
}

QList<QEVMessageLable::Segment> QEVMessageLable::segmentsForText(const QString& text)
{
    return parseMarkup(Utils::markedLinkText(text));
}

QString QEVMessageLable::shownTextForText(const QString& text)
{
    return Utils::stringWithEscapeString(text);
}

QString QEVMessageLable::shownText() const
{
    QString shown;
    for (const Segment& segment : m_segments)
        shown += segment.text;
    return shown;
}

void QEVMessageLable::setText(const QString& text)
{
    showText(text, false);
}

void QEVMessageLable::setMarkedText(const QString& marked)
{
    showText(marked, true);
}

void QEVMessageLable::showText(const QString& text, bool isMarked)
{
    // m_paragraphs is empty only before the first rebuild(), which makes at least one paragraph
    // even for no text, so the first call is never skipped.
    if (isMarked == m_isMarked && text == m_text && !m_paragraphs.empty())
        return;
    m_isMarked = isMarked;
    m_text = text;
    m_segments = isMarked ? parseMarkup(text) : segmentsForText(text);
    rebuild();
}

void QEVMessageLable::setLinkColor(const QColor& color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    // The link colour sits in the layouts' format ranges, unlike the text colour, which is the
    // painter's pen and needs just a repaint.
    rebuild();
}

void QEVMessageLable::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void QEVMessageLable::setNumberOfLines(int lines)
{
    // Negative counts become 0, no limit. All lines stay laid out; painting and linkAt() stop at
    // the limit, so no new wrapping is needed.
    m_numberOfLines = qMax(0, lines);
    update();
}

void QEVMessageLable::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    rebuild();
}

void QEVMessageLable::setLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    relayout();
}

QSizeF QEVMessageLable::sizeForText(const QString& shownText, const QFont& font, qreal lineSpacing,
                                    const QSizeF& constrained, const QEVTextMeasurer& metrics,
                                    int* lineCount)
{
    const QEVTextBlockSize block =
        metrics.textBlockSize(shownText, font, lineSpacing, constrained);
    if (lineCount)
        *lineCount = block.lineCount;
    return block.size;
}

QSizeF QEVMessageLable::getSize(int* lineCount, const QSizeF& constrained) const
{
    return sizeForText(shownText(), font(), m_lineSpacing, constrained,
                       QEVTextMeasurer::instance(), lineCount);
}

QSizeF QEVMessageLable::optimumSize() const
{
    return getSize(nullptr, QSizeF(width(), std::numeric_limits<qreal>::max()));
}

void QEVMessageLable::rebuild()
{
    m_paragraphs.clear();
    auto paragraph = std::make_unique<Paragraph>();
    QString paragraphText;
    // Ends the current paragraph and starts an empty one. Two lines of text close once at the
    // newline and once after the loop. A link spanning a newline gets an entry in both paragraphs,
    // the second starting at 0.
    const auto close = [&] {
        paragraph->layout.setText(paragraphText);
        m_paragraphs.push_back(std::move(paragraph));
        paragraph = std::make_unique<Paragraph>();
        paragraphText.clear();
    };
    for (const Segment& segment : m_segments) {
        const QStringList pieces = segment.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                close();
            if (!segment.link.isEmpty() && !pieces.at(i).isEmpty())
                paragraph->links.append(
                    {int(paragraphText.size()), int(pieces.at(i).size()), segment.link});
            paragraphText += pieces.at(i);
        }
    }
    close();
    QTextCharFormat linkFormat;
    linkFormat.setForeground(m_linkColor);
    linkFormat.setFontUnderline(true);
    QTextOption option;
    option.setAlignment(m_alignment);
    for (const auto& each : m_paragraphs) {
        QList<QTextLayout::FormatRange> formats;
        for (const Paragraph::Link& link : each->links)
            formats.append({link.start, link.length, linkFormat});
        each->layout.setFont(font());
        each->layout.setTextOption(option);
        each->layout.setFormats(formats);
        each->layout.setCacheEnabled(true);
    }
    relayout();
}

void QEVMessageLable::relayout()
{
    // Lines are counted across paragraphs so that each starts below the last: with a line height
    // of 17 and a spacing of 3, a first paragraph of two lines puts the second at 40.
    const qreal advance = QEVTextMeasurer::instance().lineHeight(font()) + m_lineSpacing;
    int lines = 0;
    for (const auto& paragraph : m_paragraphs) {
        lines += qev_wrapParagraph(paragraph->layout, width(), lines * advance, advance).count;
        paragraph->wrappedWidth = width();
    }
    update();
}

QString QEVMessageLable::linkAt(const QPointF& point) const
{
    int shown = 0;
    for (const auto& paragraph : m_paragraphs) {
        const QTextLayout& layout = paragraph->layout;
        for (int i = 0; i < layout.lineCount(); ++i, ++shown) {
            if (m_numberOfLines > 0 && shown >= m_numberOfLines)
                return {};
            const QTextLine line = layout.lineAt(i);
            // The natural rectangle ends with the text, so the empty space beside a short line is
            // no link.
            if (!line.naturalTextRect().contains(point))
                continue;
            // CursorOnCharacter gives the character under the point rather than the nearest gap,
            // so the right half of a link's last letter still counts. A link at 4 of length 5
            // covers 4 to 8.
            const int at = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
            for (const Paragraph::Link& link : paragraph->links) {
                if (at >= link.start && at < link.start + link.length)
                    return link.link;
            }
            return {};
        }
    }
    return {};
}

void QEVMessageLable::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_textColor);
    int shown = 0;
    for (const auto& paragraph : m_paragraphs) {
        const QTextLayout& layout = paragraph->layout;
        for (int i = 0; i < layout.lineCount(); ++i, ++shown) {
            if (m_numberOfLines > 0 && shown >= m_numberOfLines)
                return;
            layout.lineAt(i).draw(&painter, QPointF(0, 0));
        }
    }
}

void QEVMessageLable::resizeEvent(QResizeEvent*)
{
    // relayout() wraps all paragraphs together, so the first one's width speaks for all; a change
    // of height alone keeps the lines.
    if (m_paragraphs.empty() || m_paragraphs.front()->wrappedWidth != width())
        relayout();
}

void QEVMessageLable::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        rebuild();
}

void QEVMessageLable::mousePressEvent(QMouseEvent* event)
{
    // Set on every press, so a link left by a press whose release never arrived is dropped.
    // Ignored events go on to the parent.
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position()) : QString();
    if (m_pressedLink.isEmpty())
        event->ignore();
}

QString QEVMessageLable::linkSelectedBy(const QMouseEvent* release) const
{
    if (m_pressedLink.isEmpty() || !QEVTapRule::isTap(this, release)
        || linkAt(release->position()) != m_pressedLink)
        return QString();
    return m_pressedLink;
}

void QEVMessageLable::mouseReleaseEvent(QMouseEvent* event)
{
    // Asked before the exchange, which clears the link it depends on. A press on a link that ends
    // elsewhere is still consumed, but sends no signal.
    const QString selected = linkSelectedBy(event);
    if (std::exchange(m_pressedLink, QString()).isEmpty()) {
        event->ignore();
        return;
    }
    if (!selected.isEmpty())
        Q_EMIT didSelectLinkWithURL(this, selected);
}
