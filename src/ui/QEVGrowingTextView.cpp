/*
 * Wraps a text edit that grows with its text from one line to a set maximum, then scrolls. Changes
 * of text, font, inset or size lead to refreshHeight(), which counts the laid-out lines, turns
 * them into a height and resizes the widget. The one-line height comes from the frame the owner
 * gives, not from the font. Signals before and after each such resize let the owner move what lies
 * around it.
 */
#include "ui/QEVGrowingTextView.h"

#include "ui/QEVViewFactory.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr qreal kDocumentMargin = 2;
}

QEVGrowingTextView::QEVGrowingTextView(QWidget* parent)
    : QWidget(parent)
    , m_textView(QEVViewFactory::autoLayoutTextView(this))
{
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wraps at a pixel width that placeTextView() must keep equal to the space inside the insets.
    m_textView->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_textView->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->document()->setDocumentMargin(kDocumentMargin);
    m_textView->installEventFilter(this);
    // The height is settled first, so listeners of textChanged() already see the new size.
    connect(m_textView, &QTextEdit::textChanged, this, [this] {
        refreshHeight();
        Q_EMIT textChanged();
    });
}

QString QEVGrowingTextView::text() const
{
    return m_textView->toPlainText();
}

void QEVGrowingTextView::setText(const QString& text)
{
    m_textView->setPlainText(text);
}

void QEVGrowingTextView::setFont(const QFont& font)
{
    // heightForLines() measures with this widget's own font, so it has to match the text edit's.
    // The one-line height stays as it was.
    QWidget::setFont(font);
    m_textView->setFont(font);
    m_textView->document()->setDefaultFont(font);
    refreshHeight();
}

void QEVGrowingTextView::setContentInset(const QMarginsF& inset)
{
    m_inset = inset;
    placeTextView();
}

void QEVGrowingTextView::setMaxNumberOfLines(int lines)
{
    // At least 1, because heightForLines() uses it as the upper limit of a range that starts at 1.
    m_maxLines = qMax(1, lines);
    refreshHeight();
}

// Counts lines as wrapped, not paragraphs: a short paragraph and one wrapped over three lines make
// 4. A block without lines counts as one.
int QEVGrowingTextView::lineCount() const
{
    QTextDocument* document = m_textView->document();
    document->documentLayout()->documentSize(); // lays out what is pending
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? qMax(1, block.layout()->lineCount()) : 1;
    return qMax(1, lines);
}

// With a one-line height of 36 and a line spacing of 17.2, each further line adds 18: three lines
// need 72, and nine lines under a maximum of 4 need 90.
qreal QEVGrowingTextView::heightForLines(int lines) const
{
    const int shown = qBound(1, lines, m_maxLines);
    return m_oneLineHeight + (shown - 1) * std::ceil(QFontMetricsF(font()).lineSpacing());
}

bool QEVGrowingTextView::isFirstResponder() const
{
    return m_textView->hasFocus();
}

void QEVGrowingTextView::becomeFirstResponder()
{
    m_textView->setFocus(Qt::OtherFocusReason);
}

void QEVGrowingTextView::resignFirstResponder()
{
    m_textView->clearFocus();
}

void QEVGrowingTextView::resizeEvent(QResizeEvent*)
{
    // A size given from outside while the text fits on one line becomes the new one-line height.
    // It is taken before placeTextView(), whose refreshHeight() would otherwise work with the old
    // one.
    if (!m_resizingItself && lineCount() <= 1)
        m_oneLineHeight = height();
    placeTextView();
}

void QEVGrowingTextView::placeTextView()
{
    const QRectF inner = QRectF(rect()).marginsRemoved(m_inset);
    m_textView->setGeometry(inner.toRect());
    // Line counts depend on this width, so it is set before the height is refreshed. The minimum
    // of 1 covers insets wider than the frame.
    m_textView->setLineWrapColumnOrWidth(qMax(1, int(inner.width())));
    refreshHeight();
}

void QEVGrowingTextView::refreshHeight()
{
    if (m_oneLineHeight <= 0) {
        // Given its frame before it was shown: that frame is the one-line height.
        if (height() <= 0 || lineCount() > 1)
            return;
        m_oneLineHeight = height();
    }
    const int lines = lineCount();
    const qreal wanted = heightForLines(lines);
    if (!qFuzzyCompare(wanted, qreal(height()))) {
        // Sent while the widget still has its old height, so a listener can work out the
        // difference.
        Q_EMIT willChangeHeight(wanted);
        // Marks the resize as the view's own, so that resizeEvent() does not take it for a frame
        // from the owner.
        m_resizingItself = true;
        resize(width(), int(wanted));
        m_resizingItself = false;
        Q_EMIT heightChanged(wanted);
    }
    // Past the last line the view keeps its height and the text scrolls to the caret.
    m_textView->ensureCursorVisible();
}

bool QEVGrowingTextView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textView) {
        if (event->type() == QEvent::KeyPress && m_returnKeyType == ReturnKeyType::Send) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Q_EMIT returnKeyPressed();
                // Consuming the key keeps a line break out of the text. Modifiers are not looked
                // at, so Shift with Return sends too; focus events are reported and passed on.
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            Q_EMIT didBeginEditing();
        } else if (event->type() == QEvent::FocusOut) {
            Q_EMIT didEndEditing();
        }
    }
    return QWidget::eventFilter(watched, event);
}
